#include "core/worker.h"

#include "core/operation_stop.h"

#include <algorithm>
#include <vector>

namespace dovetrail {

namespace detail {

namespace {

thread_local std::vector<AbandonableWait*> suspendedWaits;

}

void waitBegins(AbandonableWait* wait)
{
    suspendedWaits.push_back(wait);
}

void waitEnds(AbandonableWait* wait)
{
    std::erase(suspendedWaits, wait);
}

void throwAbandoned()
{
    throw OperationCancelled();
}

}

void abandonWorkerWaits()
{
    // A resumed caller may begin another wait, which is left for the next call.
    const std::vector<detail::AbandonableWait*> waits = std::exchange(detail::suspendedWaits, {});
    for (detail::AbandonableWait* wait : waits)
        wait->abandon();
}

QThreadPool* diskWaitPool()
{
    struct DiskWaitPool : QThreadPool {
        DiskWaitPool() { setMaxThreadCount(4); }
    };
    // Never destroyed: work the kernel holds (a hung network folder) must not hold the exit.
    static DiskWaitPool* pool = new DiskWaitPool;
    return pool;
}

}
