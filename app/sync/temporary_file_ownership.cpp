#include "sync/temporary_file_ownership.h"

#ifdef Q_OS_WIN
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#else
#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace dovetrail {

#ifdef Q_OS_WIN

namespace {

// An open file cannot be removed there; the age covers the moment between closing a temporary
// file and renaming it into place.
constexpr qint64 leftoverAgeSeconds = 10 * 60;

}

TemporaryFileOwnership::~TemporaryFileOwnership() = default;

bool TemporaryFileOwnership::claim(int, const QString&)
{
    return true;
}

void TemporaryFileOwnership::release() {}

bool removeUnownedTemporaryFile(const QString& path)
{
    const QDateTime untouchedSince = QDateTime::currentDateTimeUtc().addSecs(-leftoverAgeSeconds);
    return QFileInfo(path).lastModified() < untouchedSince && QFile::remove(path);
}

#else

namespace {

bool sameFile(int handle, const QByteArray& path)
{
    struct stat held {};
    struct stat named {};
    return ::fstat(handle, &held) == 0 && ::lstat(path.constData(), &named) == 0 && S_ISREG(named.st_mode)
           && held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

}

TemporaryFileOwnership::~TemporaryFileOwnership()
{
    release();
}

bool TemporaryFileOwnership::claim(int handle, const QString& path)
{
    release();
    // A lock of its own description: it stays when the file's handle is closed.
    const int lock = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    // Gone: cleared away. A file that cannot be opened to lock it cannot be opened to clear it
    // either, and stays unclaimed.
    if (lock < 0)
        return errno != ENOENT;
    if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(lock);
        // A file system without locks (some network ones) leaves the file unclaimed, and the
        // clearing then cannot take it either.
        return error != EWOULDBLOCK;
    }
    // Cleared away between its creation and the lock: the name is no longer this file's.
    if (!sameFile(lock, QFile::encodeName(path)) || !sameFile(handle, QFile::encodeName(path))) {
        ::close(lock);
        return false;
    }
    lock_ = lock;
    return true;
}

void TemporaryFileOwnership::release()
{
    if (lock_ >= 0)
        ::close(lock_);
    lock_ = -1;
}

bool removeUnownedTemporaryFile(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    const int handle = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (handle < 0)
        return false;
    // Removed under the lock, so no transfer can claim it meanwhile; a transfer that created it
    // and has not yet locked it finds it gone and makes another.
    const bool removed
        = ::flock(handle, LOCK_EX | LOCK_NB) == 0 && sameFile(handle, name) && ::unlink(name.constData()) == 0;
    ::close(handle);
    return removed;
}

#endif

}
