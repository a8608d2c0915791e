#include "home/notice_queue.h"

#include "home/home_view.h"

namespace dovetrail {

void NoticeQueue::post(const QString& message)
{
    waiting_.push_back(message);
    if (!current_) {
        showNext();
    } else if (!dismissing_) {
        dismissing_ = true;
        if (view_)
            view_->dismissNotice();
    }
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
    waiting_.pop_front();
    if (view_)
        view_->presentNotice(*current_);
}

}
