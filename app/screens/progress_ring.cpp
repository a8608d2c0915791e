/*
 * Draws three quarters of a circle and turns it by repainting on a timer that the show and hide
 * events start and stop.
 */
#include "screens/progress_ring.h"

#include <QPainter>

namespace dovetrail {

namespace {

constexpr int frameMs = 16;
constexpr int degreesPerFrame = 6;

}

ProgressRing::ProgressRing(int size, qreal stroke, QColor color, QWidget* parent)
    : QWidget(parent), stroke_(stroke), color_(std::move(color))
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    timer_.setInterval(frameMs);
    connect(&timer_, &QTimer::timeout, this, [this] {
        angle_ = (angle_ + degreesPerFrame) % 360;
        update();
    });
}

void ProgressRing::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color_, stroke_);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // The pen straddles its path, so half the stroke is kept inside the widget: a stroke of 3
    // insets by 1.5.
    const qreal inset = stroke_ / 2.0;
    // Qt counts arc angles in sixteenths of a degree, counterclockwise, so the minus turns the
    // ring clockwise. At 6 degrees every 16 ms a full turn takes 60 ticks, about 0.96 s.
    painter.drawArc(QRectF(rect()).adjusted(inset, inset, -inset, -inset), -angle_ * 16, 270 * 16);
}

void ProgressRing::showEvent(QShowEvent*)
{
    timer_.start();
}

void ProgressRing::hideEvent(QHideEvent*)
{
    timer_.stop();
}

}
