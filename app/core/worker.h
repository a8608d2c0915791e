#pragma once

#include <QFutureWatcher>
#include <QThreadPool>
#include <QtConcurrent>

#include <coroutine>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace dovetrail {

namespace detail {

template <typename Result>
struct WorkOutcome {
    std::conditional_t<std::is_void_v<Result>, bool, std::optional<Result>> value{};
    std::exception_ptr error;
};

// Awaits work running on the pool. The caller is resumed exactly once, on its own thread,
// when the work has finished (awaiting a QFuture through QCoro 0.8 can resume a second time),
// and the work's exception is rethrown there as it was thrown (the pool would wrap it).
template <typename Result>
class WorkerAwaiter {
public:
    explicit WorkerAwaiter(QFuture<WorkOutcome<Result>> future) : future_(std::move(future)) {}

    bool await_ready() const { return future_.isFinished(); }
    void await_suspend(std::coroutine_handle<> caller)
    {
        auto* watcher = new QFutureWatcher<WorkOutcome<Result>>();
        QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, caller] {
            watcher->disconnect();
            watcher->deleteLater();
            caller.resume();
        });
        watcher->setFuture(future_);
    }
    Result await_resume()
    {
        WorkOutcome<Result> outcome = future_.result();
        if (outcome.error)
            std::rethrow_exception(outcome.error);
        if constexpr (!std::is_void_v<Result>)
            return std::move(*outcome.value);
    }

private:
    QFuture<WorkOutcome<Result>> future_;
};

}

// A pool for work that mostly waits for the disk, such as flushing files to it, so that the waits
// do not hold the threads that computing work runs on.
QThreadPool* diskWaitPool();

// Runs blocking work on a thread of the pool (Qt's global one unless given); co_await the result.
// The work must own its inputs (capture by value): it may outlive the caller. A plain function
// rather than a coroutine, so the work object is moved exactly once into the pool.
template <typename Work>
auto onWorker(Work work, QThreadPool* pool = QThreadPool::globalInstance())
{
    using Result = std::invoke_result_t<Work&>;
    return detail::WorkerAwaiter<Result>(QtConcurrent::run(pool, [work = std::move(work)]() mutable {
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
    }));
}

}
