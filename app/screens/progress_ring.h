#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

namespace dovetrail {

// A spinning arc that says "working"; it turns only while it is shown.
class ProgressRing : public QWidget {
    Q_OBJECT
public:
    ProgressRing(int size, qreal stroke, QColor color, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    qreal stroke_;
    QColor color_;
    QTimer timer_;
    int angle_ = 0;
};

}
