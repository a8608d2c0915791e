#include "screens/ending_control_guard.h"

#include <QApplication>
#include <QFocusEvent>

namespace dovetrail {

EndingControlGuard::EndingControlGuard(QWidget* holder) : QObject(holder), holder_(holder)
{
    // The toolkit reports the focus's new owner after the FocusIn event, when the move is complete
    // and the focus can be moved on again.
    connect(qApp, &QApplication::focusChanged, this, &EndingControlGuard::focusChanged);
}

void EndingControlGuard::guard(QWidget* control)
{
    control->installEventFilter(this);
}

bool EndingControlGuard::eventFilter(QObject* watched, QEvent* event)
{
    auto* control = qobject_cast<QWidget*>(watched);
    if (control && event->type() == QEvent::FocusIn) {
        arriving_ = control;
        reason_ = static_cast<QFocusEvent*>(event)->reason();
    } else if (control && event->type() == QEvent::FocusOut && control == placed_) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Leaving the window keeps the member's place; moving within it gives it up.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            placed_ = nullptr;
    }
    return false;
}

void EndingControlGuard::focusChanged(QWidget* old, QWidget* now)
{
    if (!now || now != arriving_)
        return;
    arriving_ = nullptr;
    if (memberPutItThere(reason_, now, old)) {
        placed_ = now;
        return;
    }
    holder_->setFocus(Qt::OtherFocusReason);
}

bool EndingControlGuard::memberPutItThere(Qt::FocusReason reason, QWidget* control, QWidget* old) const
{
    switch (reason) {
    case Qt::MouseFocusReason:
    case Qt::ShortcutFocusReason:
        return true;
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
        // Otherwise the control that had the focus was disabled or hidden and handed it on.
        return old && old->isVisible() && old->isEnabled();
    case Qt::ActiveWindowFocusReason:
    case Qt::PopupFocusReason:
        return control == placed_;
    default:
        return false;
    }
}

}
