#pragma once

#include "core/worker.h"

#include <QThreadPool>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <optional>

namespace dovetrail::test {

// Root opens every file whatever its mode. Dropping the override from the calling thread's
// effective set (restored on destruction) lets a test see a refused file as a user would.
class WithoutFileOverride {
public:
    WithoutFileOverride()
    {
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        syscall(SYS_capget, &header_, saved_);
        __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        syscall(SYS_capset, &header_, reduced);
    }
    ~WithoutFileOverride() { syscall(SYS_capset, &header_, saved_); }
    WithoutFileOverride(const WithoutFileOverride&) = delete;
    WithoutFileOverride& operator=(const WithoutFileOverride&) = delete;

private:
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
};

// Root's file override dropped on this thread and on the worker threads, which are started
// afresh from this thread and so inherit its capabilities.
class AsUserEverywhere {
public:
    AsUserEverywhere()
    {
        asUser_.emplace();
        waitForPools();
    }
    ~AsUserEverywhere()
    {
        asUser_.reset();
        waitForPools();
    }

private:
    // A pool that is done drops its threads, so its next ones start from this thread.
    static void waitForPools()
    {
        QThreadPool::globalInstance()->waitForDone();
        diskWaitPool()->waitForDone();
    }

    std::optional<WithoutFileOverride> asUser_;
};

}
