#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace dovetrail::test {

namespace detail {

// What a task left behind. Shared with the frame that runs the task: a task that outlives
// runTask's time-out still has somewhere to write.
template <typename T>
struct Outcome {
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    std::exception_ptr error;
    bool done = false;
};

template <typename T>
QCoro::Task<> capture(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> outcome)
{
    try {
        if constexpr (std::is_void_v<T>)
            co_await std::move(task);
        else
            outcome->value.emplace(co_await std::move(task));
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
}

inline void spinUntil(const bool& done, std::chrono::milliseconds timeout)
{
    QDeadlineTimer deadline(timeout);
    while (!done) {
        if (deadline.hasExpired())
            throw std::runtime_error("task did not finish in time");
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
}

}

// A task started now and left to run while the test acts; it goes as far as its first wait at once.
template <typename T>
class StartedTask {
public:
    explicit StartedTask(QCoro::Task<T> task) : outcome_(std::make_shared<detail::Outcome<T>>())
    {
        detail::capture(std::move(task), outcome_);
    }
    bool done() const { return outcome_->done; }
    // Turns the event loop until the task finishes; returns its value or rethrows its error.
    T result(std::chrono::milliseconds timeout = std::chrono::seconds(60))
    {
        detail::spinUntil(outcome_->done, timeout);
        if (outcome_->error)
            std::rethrow_exception(outcome_->error);
        if constexpr (!std::is_void_v<T>)
            return std::move(*outcome_->value);
    }

private:
    std::shared_ptr<detail::Outcome<T>> outcome_;
};

// Runs the task on the event loop until it finishes; returns its value or rethrows its error.
template <typename T>
T runTask(QCoro::Task<T> task, std::chrono::milliseconds timeout = std::chrono::seconds(60))
{
    return StartedTask<T>(std::move(task)).result(timeout);
}

// Turns the event loop until the condition holds.
template <typename Condition>
bool waitUntil(Condition condition, std::chrono::milliseconds timeout = std::chrono::seconds(30))
{
    QDeadlineTimer deadline(timeout);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

}
