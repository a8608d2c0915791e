#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace dovetrail {

// Keeps the keyboard focus off the controls that end the session or delete files (sign out,
// Clean server, Delete selected) unless the member puts it there: a click, a shortcut, Tab pressed
// on a control that is still there, or the window coming back to the control the member left it
// on. Focus the toolkit hands on by itself (the focused control was disabled, hidden or made
// anew, the window was shown) goes to the holder instead, where Space and Enter do nothing.
class EndingControlGuard : public QObject {
    Q_OBJECT
public:
    explicit EndingControlGuard(QWidget* holder);

    void guard(QWidget* control);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void focusChanged(QWidget* old, QWidget* now);
    bool memberPutItThere(Qt::FocusReason reason, QWidget* control, QWidget* old) const;

    QWidget* holder_;
    // The guarded control that has just been given the focus, and why.
    QPointer<QWidget> arriving_;
    Qt::FocusReason reason_ = Qt::OtherFocusReason;
    // The guarded control the member left the focus on.
    QPointer<QWidget> placed_;
};

}
