#pragma once

#include <QString>

namespace dovetrail {

// What the controller asks of the screens. The screens implement it; tests script it.
class HomeView {
public:
    virtual ~HomeView() = default;

    // Shows a transient notice with this text; the view reports its end through
    // NoticeQueue::noticeClosed once it has left the screen.
    virtual void presentNotice(const QString& message) = 0;
    // Starts the early exit of the notice on screen.
    virtual void dismissNotice() = 0;
};

}
