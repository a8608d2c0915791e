#pragma once

#include <QString>

#include <deque>
#include <optional>

namespace dovetrail {

class HomeView;

// Shows notices one at a time in the order requested. A new request dismisses the notice
// on screen early; notices still waiting keep their turn and their full display time.
class NoticeQueue {
public:
    void setView(HomeView* view) { view_ = view; }
    void post(const QString& message);
    // The notice on screen has gone (its time ran out or its early exit ended).
    void noticeClosed();

    const std::optional<QString>& current() const { return current_; }
    const std::deque<QString>& waiting() const { return waiting_; }

private:
    void showNext();

    HomeView* view_ = nullptr;
    std::optional<QString> current_;
    std::deque<QString> waiting_;
    bool dismissing_ = false;
};

}
