/*
 * Hands waiting notices to the view one by one. The view must answer each with noticeClosed, which
 * clears the current notice and brings up the next. dismissing_ marks that the early exit was
 * already requested, so several posts during one exit ask for it only once.
 */
#include "home/notice_queue.h"

#include "home/home_view.h"

namespace dovetrail {

void NoticeQueue::post(const QString& message, bool lasting)
{
    waiting_.push_back(message);
    waitingLasting_.push_back(lasting);
    if (!current_) {
        showNext();
    } else if (!dismissing_) {
        dismissing_ = true;
        if (view_)
            view_->dismissNotice();
    }
}

void NoticeQueue::dismissLasting()
{
    if (!current_ || !currentLasting_ || dismissing_)
        return;
    dismissing_ = true;
    if (view_)
        view_->dismissNotice();
}

void NoticeQueue::noticeClosed()
{
    current_.reset();
    dismissing_ = false;
    showNext();
}

void NoticeQueue::showNext()
{
    if (waiting_.empty())
        return;
    current_ = waiting_.front();
    currentLasting_ = waitingLasting_.front();
    waiting_.pop_front();
    waitingLasting_.pop_front();
    if (!view_)
        return;
    if (currentLasting_)
        view_->presentLastingNotice(*current_);
    else
        view_->presentNotice(*current_);
}

}
