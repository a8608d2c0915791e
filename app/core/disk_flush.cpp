#include "core/disk_flush.h"

#include <QThreadPool>
#include <QtConcurrent>
#include <QtGlobal>

#include <cerrno>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace dovetrail {

namespace {

int flushFile(int handle)
{
    errno = 0;
#ifdef Q_OS_WIN
    if (::_commit(handle) == 0)
        return 0;
#else
    if (::fsync(handle) == 0)
        return 0;
#endif
    // A failed flush is never taken for a flushed file, even from a C library that leaves errno
    // unset (Wine's _commit of a bad descriptor).
    return errno != 0 ? errno : EIO;
}

// Flushes the files at the given places each by itself, all at the same time: a disk takes
// flushes that wait together faster than one after another.
void flushEach(const std::vector<int>& handles, const std::vector<std::size_t>& places, std::vector<int>& errors)
{
    struct FlushPool : QThreadPool {
        FlushPool() { setMaxThreadCount(16); }
    };
    static FlushPool pool;
    QtConcurrent::blockingMap(&pool, places, [&](std::size_t place) { errors[place] = flushFile(handles[place]); });
}

}

std::vector<int> flushToDisk(const std::vector<int>& handles)
{
    std::vector<int> errors(handles.size(), -1);
#ifdef Q_OS_LINUX
    std::vector<struct stat> files(handles.size());
    std::vector<bool> known(handles.size());
    for (std::size_t i = 0; i < handles.size(); ++i)
        known[i] = ::fstat(handles[i], &files[i]) == 0;
    for (std::size_t i = 0; i < handles.size(); ++i) {
        if (!known[i])
            continue;
        // syncfs reports a failure anywhere on the file system; then each file's own flush tells
        // whether it was this one.
        const bool flushed = ::syncfs(handles[i]) == 0;
        for (std::size_t j = i; j < handles.size(); ++j) {
            if (known[j] && files[j].st_dev == files[i].st_dev) {
                known[j] = false;
                if (flushed)
                    errors[j] = 0;
            }
        }
    }
#endif
    std::vector<std::size_t> unflushed;
    for (std::size_t i = 0; i < handles.size(); ++i) {
        if (errors[i] == -1)
            unflushed.push_back(i);
    }
    flushEach(handles, unflushed, errors);
    return errors;
}

}
