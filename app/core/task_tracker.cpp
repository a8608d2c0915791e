/*
 * Keeps a shared count of running coroutines through Hold objects and lets the owner turn the
 * event loop until that count is zero.
 */
#include "core/task_tracker.h"

#include "core/worker.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>

#include <utility>

namespace dovetrail {

namespace {

// The hold is taken by value so that it lives in the coroutine's frame and still counts while
// onFailure runs.
QCoro::Task<> runHeld(QCoro::Task<> task, TaskTracker::Hold hold, std::function<void(std::exception_ptr)> onFailure)
{
    try {
        co_await std::move(task);
    } catch (...) {
        onFailure(std::current_exception());
    }
}

}

TaskTracker::Hold::Hold(std::shared_ptr<int> running) : running_(std::move(running))
{
    ++*running_;
}

TaskTracker::Hold::~Hold()
{
    // A moved-from hold has a null pointer and must not count down a second time.
    if (running_)
        --*running_;
}

void TaskTracker::start(QCoro::Task<> task, std::function<void(std::exception_ptr)> onFailure)
{
    runHeld(std::move(task), hold(), std::move(onFailure));
}

void TaskTracker::drain(std::chrono::milliseconds deadline) const
{
    const QDeadlineTimer timer(deadline);
    while (*running_ > 0) {
        // Repeated on every turn past the deadline, since a resumed task may begin another wait.
        if (timer.hasExpired())
            abandonWorkerWaits();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents, 50);
    }
}

}
