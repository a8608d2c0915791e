#include "core/disk_flush.h"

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
#ifdef Q_OS_WIN
    return ::_commit(handle) == 0 ? 0 : errno;
#else
    return ::fsync(handle) == 0 ? 0 : errno;
#endif
}

}

std::vector<int> flushToDisk(const std::vector<int>& handles)
{
    std::vector<int> errors(handles.size(), -1);
#ifdef Q_OS_LINUX
    for (std::size_t i = 0; i < handles.size(); ++i) {
        struct stat first {};
        if (errors[i] != -1 || ::fstat(handles[i], &first) != 0)
            continue;
        // syncfs reports a failure anywhere on the file system; then each file's own flush tells
        // whether it was this one.
        const bool flushed = ::syncfs(handles[i]) == 0;
        for (std::size_t j = i; j < handles.size(); ++j) {
            struct stat other {};
            if (errors[j] == -1 && ::fstat(handles[j], &other) == 0 && other.st_dev == first.st_dev)
                errors[j] = flushed ? 0 : flushFile(handles[j]);
        }
    }
#endif
    for (std::size_t i = 0; i < handles.size(); ++i) {
        if (errors[i] == -1)
            errors[i] = flushFile(handles[i]);
    }
    return errors;
}

}
