#pragma once

#include <QFutureWatcher>
#include <QThreadPool>
#include <QtConcurrent>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace dovetrail {

namespace detail {

template <typename Result>
struct WorkOutcome {
    std::conditional_t<std::is_void_v<Result>, bool, std::optional<Result>> value{};
    std::exception_ptr error;
};

// A caller suspended on this thread until its work has finished, which can stop waiting.
class AbandonableWait {
public:
    virtual void abandon() = 0;

protected:
    ~AbandonableWait() = default;
};

void waitBegins(AbandonableWait* wait);
void waitEnds(AbandonableWait* wait);
[[noreturn]] void throwAbandoned();

// Awaits work running on the pool. The caller is resumed exactly once, on its own thread,
// when the work has finished (awaiting a QFuture through QCoro 0.8 can resume a second time),
// and the work's exception is rethrown there as it was thrown (the pool would wrap it). Unless
// told to wait until done, the caller is resumed with OperationCancelled instead when
// abandonWorkerWaits() stops the wait, and the work goes on alone.
template <typename Result>
class WorkerAwaiter : AbandonableWait {
public:
    WorkerAwaiter(QFuture<WorkOutcome<Result>> future, bool abandonable)
        : future_(std::move(future)), abandonable_(abandonable)
    {
    }
    WorkerAwaiter(const WorkerAwaiter&) = delete;
    WorkerAwaiter& operator=(const WorkerAwaiter&) = delete;

    bool await_ready() const { return future_.isFinished(); }
    void await_suspend(std::coroutine_handle<> caller)
    {
        caller_ = caller;
        watcher_ = new QFutureWatcher<WorkOutcome<Result>>();
        QObject::connect(watcher_, &QFutureWatcherBase::finished, watcher_, [this] { resume(); });
        watcher_->setFuture(future_);
        if (abandonable_)
            waitBegins(this);
    }
    Result await_resume()
    {
        if (abandoned_)
            throwAbandoned();
        WorkOutcome<Result> outcome = future_.result();
        if (outcome.error)
            std::rethrow_exception(outcome.error);
        if constexpr (!std::is_void_v<Result>)
            return std::move(*outcome.value);
    }

private:
    void abandon() override
    {
        abandoned_ = true;
        resume();
    }
    void resume()
    {
        if (abandonable_)
            waitEnds(this);
        watcher_->disconnect();
        watcher_->deleteLater();
        caller_.resume();
    }

    QFuture<WorkOutcome<Result>> future_;
    bool abandonable_;
    bool abandoned_ = false;
    QFutureWatcher<WorkOutcome<Result>>* watcher_ = nullptr;
    std::coroutine_handle<> caller_;
};

}

// Whether the caller of onWorker may stop waiting before the work is done (abandonWorkerWaits):
// it may, unless the work's outcome must reach it, as a settling batch's must reach its files.
enum class WorkerWait { abandonable, untilDone };

// Resumes every caller on this thread that awaits onWorker's work, abandonable, with
// OperationCancelled; the work goes on alone and its outcome is dropped. For an owner that is
// about to go while its tasks wait for the kernel (a hung network folder), which is safe since
// work owns its inputs.
void abandonWorkerWaits();

// A pool for work that mostly waits for the disk, such as flushing files to it, so that the waits
// do not hold the threads that computing work runs on.
QThreadPool* diskWaitPool();

// Runs blocking work on a thread of the pool (Qt's global one unless given); co_await the result.
// The work must own its inputs (capture by value): it may outlive the caller. A plain function
// rather than a coroutine, so the work object is moved exactly once into the pool.
template <typename Work>
auto onWorker(Work work, QThreadPool* pool = QThreadPool::globalInstance(), WorkerWait wait = WorkerWait::abandonable)
{
    using Result = std::invoke_result_t<Work&>;
    return detail::WorkerAwaiter<Result>(QtConcurrent::run(pool,
                                                           [work = std::move(work)]() mutable {
                                                               detail::WorkOutcome<Result> outcome;
                                                               try {
                                                                   if constexpr (std::is_void_v<Result>)
                                                                       work();
                                                                   else
                                                                       outcome.value.emplace(work());
                                                               } catch (...) {
                                                                   outcome.error = std::current_exception();
                                                               }
                                                               return outcome;
                                                           }),
                                         wait == WorkerWait::abandonable);
}

// Frees what it is handed on a thread of Qt's global pool, which the application waits for as it
// ends: the structures of a 100,000-file folder take the event loop tens of milliseconds to free.
// The work holds nothing but what it was handed.
template <typename... Values>
void releaseOnWorker(Values... values)
{
    auto held = std::make_shared<std::tuple<Values...>>(std::move(values)...);
    QThreadPool::globalInstance()->start([held = std::move(held)]() mutable { held.reset(); });
}

}
