#include "core/worker.h"

namespace dovetrail {

QThreadPool* diskWaitPool()
{
    struct DiskWaitPool : QThreadPool {
        DiskWaitPool() { setMaxThreadCount(4); }
    };
    static DiskWaitPool pool;
    return &pool;
}

}
