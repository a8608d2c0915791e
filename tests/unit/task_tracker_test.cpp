#include "core/operation_stop.h"
#include "core/task_tracker.h"
#include "core/worker.h"

#include <QSemaphore>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <memory>

namespace dovetrail::test {
namespace {

using namespace std::chrono_literals;

QCoro::Task<> waitForWork(std::shared_ptr<QSemaphore> gate, std::shared_ptr<bool> resumed)
{
    co_await onWorker([gate] { gate->acquire(); });
    *resumed = true;
}

// An owner going away while its task waits for work the kernel holds (a hung network folder)
// stops waiting at the deadline rather than ending the program; the work goes on alone, and
// its end reaches nobody.
TEST(TaskTracker, DrainPastItsDeadlineStopsWaitingForHeldWork)
{
    auto gate = std::make_shared<QSemaphore>();
    auto resumed = std::make_shared<bool>(false);
    std::exception_ptr failure;
    {
        TaskTracker tasks;
        tasks.start(waitForWork(gate, resumed), [&](std::exception_ptr error) { failure = error; });
        tasks.drain(200ms);
        EXPECT_EQ(tasks.running(), 0);
    }
    ASSERT_TRUE(failure);
    EXPECT_THROW(std::rethrow_exception(failure), OperationCancelled);

    gate->release();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_FALSE(*resumed);
}

}
}
