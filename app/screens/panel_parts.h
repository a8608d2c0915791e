#pragma once

#include "screens/icons.h"

#include <QFrame>

#include <vector>

class QHBoxLayout;
class QLabel;

namespace dovetrail {

class ElidedLabel;

// A note on a lightly tinted rounded background: an accent icon, a grey label and heavy text.
class InlineInfo : public QFrame {
    Q_OBJECT
public:
    InlineInfo(IconName icon, QWidget* parent = nullptr);

    void setContent(const QString& label, const QString& text);
    QLabel* label() const;
    QLabel* text() const;

private:
    ElidedLabel* label_;
    ElidedLabel* text_;
};

// A grey label in a column 88 wide and its value beside it as selectable text.
class InfoRow : public QWidget {
    Q_OBJECT
public:
    explicit InfoRow(QWidget* parent = nullptr);

    void setContent(const QString& label, const QString& value);
    QLabel* label() const { return label_; }
    QLabel* value() const { return value_; }

private:
    QLabel* label_;
    QLabel* value_;
};

struct StorageSummaryItem {
    QString label;
    QString value;
};

// One figure of the storage summary: its label small and grey over its value dark and heavy.
class StorageSummaryCell : public QWidget {
    Q_OBJECT
public:
    explicit StorageSummaryCell(QWidget* parent = nullptr);

    void setItem(const StorageSummaryItem& item);
    QLabel* label() const;
    QLabel* value() const;

private:
    ElidedLabel* label_;
    ElidedLabel* value_;
};

// The figures side by side in equal shares on a light rounded background, with a thin upright
// line between neighbours.
class StorageSummaryRow : public QFrame {
    Q_OBJECT
public:
    explicit StorageSummaryRow(QWidget* parent = nullptr);

    void setItems(const std::vector<StorageSummaryItem>& items);
    const std::vector<StorageSummaryCell*>& cells() const { return cells_; }

private:
    QHBoxLayout* layout_;
    std::vector<StorageSummaryCell*> cells_;
    std::vector<QWidget*> dividers_;
};

// A bar 8 high with round ends, filled in the accent colour to a ratio from 0 to 1.
class UsageBar : public QWidget {
    Q_OBJECT
public:
    explicit UsageBar(QWidget* parent = nullptr);

    void setRatio(double ratio);
    double ratio() const { return ratio_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double ratio_ = 0.0;
};

}
