#pragma once

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>

namespace dovetrail {

// Counts the coroutines of one owner that are still running, so that the owner waits for the
// last of them before its memory goes: a coroutine resumed after that would write to freed
// memory. Each coroutine takes a hold first thing and keeps it until it ends.
class TaskTracker {
public:
    class Hold {
    public:
        explicit Hold(std::shared_ptr<int> running);
        Hold(Hold&& other) noexcept = default;
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        Hold& operator=(Hold&&) = delete;
        ~Hold();

    private:
        std::shared_ptr<int> running_;
    };

    Hold hold() const { return Hold(running_); }
    int running() const { return *running_; }

    // Runs a task that nobody awaits, under a hold; whatever it throws goes to onFailure.
    void start(QCoro::Task<> task, std::function<void(std::exception_ptr)> onFailure);

    // Turns the event loop (user input left waiting) until no task runs. Past the deadline the
    // tasks stop waiting for work on the pool (abandonWorkerWaits), which the kernel may hold
    // for as long as a hung network folder does: the work goes on alone, owning its inputs,
    // while the tasks end now rather than resume into freed memory later.
    void drain(std::chrono::milliseconds deadline = std::chrono::seconds(5)) const;

private:
    std::shared_ptr<int> running_ = std::make_shared<int>(0);
};

}
