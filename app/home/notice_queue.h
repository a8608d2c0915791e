#pragma once

#include <QString>

#include <deque>
#include <optional>

namespace dovetrail {

class HomeView;

// Shows notices one at a time in the order requested. A new request dismisses the notice
// on screen early; notices still waiting keep their turn and their full display time. A lasting
// notice (a failure) has no display time: it stays until dismissed.
class NoticeQueue {
public:
    void setView(HomeView* view) { view_ = view; }
    void post(const QString& message, bool lasting = false);
    // Dismisses the notice on screen when it is a lasting one: the member has moved on.
    void dismissLasting();
    // The notice on screen has gone (its time ran out or its early exit ended).
    void noticeClosed();

    const std::optional<QString>& current() const { return current_; }
    const std::deque<QString>& waiting() const { return waiting_; }

private:
    void showNext();

    HomeView* view_ = nullptr;
    std::optional<QString> current_;
    std::deque<QString> waiting_;
    // Whether each waiting notice is a lasting one, in the same order.
    std::deque<bool> waitingLasting_;
    bool currentLasting_ = false;
    bool dismissing_ = false;
};

}
