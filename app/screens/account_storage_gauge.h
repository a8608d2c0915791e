#pragma once

#include <QWidget>

class QLabel;

namespace dovetrail {

// A 48 by 48 ring (stroke 5) filled to the share of the quota in use, with the percentage inside.
class StorageRing : public QWidget {
    Q_OBJECT
public:
    explicit StorageRing(QWidget* parent = nullptr);

    void setRatio(double ratio);
    double ratio() const { return ratio_; }
    QString percentText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double ratio_ = 0.0;
};

// The account's storage at the top of the rail: the ring, and beside it the heading, used and
// quota, and the number of files.
class AccountStorageGauge : public QWidget {
    Q_OBJECT
public:
    explicit AccountStorageGauge(QWidget* parent = nullptr);

    void setFigures(qint64 usedBytes, qint64 quotaBytes, qint64 fileCount);

    StorageRing* ring() const { return ring_; }
    QLabel* headingLabel() const { return heading_; }
    QLabel* usageLabel() const { return usage_; }
    QLabel* countLabel() const { return count_; }

private:
    StorageRing* ring_;
    QLabel* heading_;
    QLabel* usage_;
    QLabel* count_;
};

}
