#include "core/disk_flush.h"

#include <QStringList>
#include <QThreadPool>
#include <QtConcurrent>
#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <iterator>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#ifdef Q_OS_LINUX
#include <sys/utsname.h>
#include <sys/vfs.h>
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
    // Never destroyed: a flush the kernel holds (a hung network folder) must not hold the exit.
    static FlushPool* pool = new FlushPool;
    QtConcurrent::blockingMap(pool, places, [&](std::size_t place) { errors[place] = flushFile(handles[place]); });
}

#ifdef Q_OS_LINUX
// Whether the file's file system takes one syncfs for all its files.
bool sharesSyncOfItsFileSystem(int handle)
{
    static const QString kernelRelease = [] {
        struct utsname system {};
        return ::uname(&system) == 0 ? QString::fromLatin1(system.release) : QString();
    }();
    struct statfs fileSystem {};
    return ::fstatfs(handle, &fileSystem) == 0 && syncFlushesWholeFileSystem(quint32(fileSystem.f_type), kernelRelease);
}
#endif

}

bool syncFlushesWholeFileSystem(quint32 fileSystemType, const QString& kernelRelease)
{
    // ext2/3/4, XFS, Btrfs, F2FS: their sync commits the journal and flushes the disk's cache.
    // tmpfs has no disk to reach.
    constexpr quint32 honouring[] = {0xEF53, 0x58465342, 0x9123683E, 0xF2F52010, 0x01021994};
    if (std::find(std::begin(honouring), std::end(honouring), fileSystemType) == std::end(honouring))
        return false;
    const QStringList version = kernelRelease.section(u'-', 0, 0).split(u'.');
    bool majorRead = false;
    bool minorRead = false;
    const int major = version.value(0).toInt(&majorRead);
    const int minor = version.value(1).toInt(&minorRead);
    return majorRead && minorRead && (major > 5 || (major == 5 && minor >= 8));
}

std::vector<int> flushToDisk(const std::vector<int>& handles)
{
    std::vector<int> errors(handles.size(), -1);
#ifdef Q_OS_LINUX
    std::vector<struct stat> files(handles.size());
    std::vector<bool> syncable(handles.size());
    for (std::size_t i = 0; i < handles.size(); ++i)
        syncable[i] = ::fstat(handles[i], &files[i]) == 0 && sharesSyncOfItsFileSystem(handles[i]);
    for (std::size_t i = 0; i < handles.size(); ++i) {
        if (!syncable[i])
            continue;
        // syncfs reports a failure anywhere on the file system; then each file's own flush tells
        // whether it was this one.
        const bool flushed = ::syncfs(handles[i]) == 0;
        for (std::size_t j = i; j < handles.size(); ++j) {
            if (syncable[j] && files[j].st_dev == files[i].st_dev) {
                syncable[j] = false;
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
