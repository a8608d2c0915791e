/*
 * Turns vertical left-button drags on a scroll area's viewport into scroll bar movement, using an
 * event filter. A press only records where it began and passes through; moves are swallowed once a
 * drag is under way, and so is the release that ends it.
 */
#include "screens/desktop_drag_scroll_behavior.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>
#include <cstdlib>

namespace dovetrail {

DesktopDragScrollBehavior::DesktopDragScrollBehavior(QAbstractScrollArea* area)
    : QObject(area), area_(area), viewport_(area->viewport())
{
    viewport_->installEventFilter(this);
}

bool DesktopDragScrollBehavior::eventFilter(QObject* watched, QEvent* event)
{
    // The kept viewport, not area_->viewport(): the viewport still sends events while the area,
    // half destroyed, deletes it.
    if (watched != viewport_)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            pressAt_ = mouse->position().toPoint();
            startValue_ = area_->verticalScrollBar()->value();
            dragging_ = false;
        }
        return false;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // No recorded press means the gesture turned sideways earlier or began elsewhere.
        if (!pressAt_ || !(mouse->buttons() & Qt::LeftButton))
            return false;
        const QPoint moved = mouse->position().toPoint() - *pressAt_;
        const int dy = moved.y();
        if (!dragging_) {
            if (std::max(std::abs(moved.x()), std::abs(dy)) < QApplication::startDragDistance())
                return false;
            // An exact diagonal counts as vertical and scrolls.
            if (std::abs(moved.x()) > std::abs(dy)) {
                // Sideways: the rest of this press belongs to the list.
                pressAt_.reset();
                return false;
            }
        }
        dragging_ = true;
        // Measured from the press, not the last move, so rounding can't add up. From value 200,
        // dragging 30 pixels up gives dy = -30 and sets 230; the scroll bar clamps to its range.
        area_->verticalScrollBar()->setValue(startValue_ - dy);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        const bool wasDragging = dragging_;
        pressAt_.reset();
        dragging_ = false;
        return wasDragging;
    }
    default:
        return false;
    }
}

}
