#include "sync/temporary_file_ownership.h"

#ifdef Q_OS_WIN
#include <windows.h>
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

// The claim reads the file and lets any other handle do anything with it, its rename into place
// included; clearing opens the file for itself alone, which Windows refuses while any handle with
// access to the content is open: the claim's, or the transfer's before the claim is made.

namespace {

HANDLE openFile(const QString& path, DWORD access, DWORD share)
{
    return CreateFileW(reinterpret_cast<const wchar_t*>(path.utf16()), access, share, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

}

TemporaryFileOwnership::~TemporaryFileOwnership()
{
    release();
}

bool TemporaryFileOwnership::claim(int, const QString& path)
{
    release();
    const HANDLE lock = openFile(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    if (lock == INVALID_HANDLE_VALUE) {
        // Gone: cleared away. A file that cannot be opened to claim it cannot be opened to clear
        // it either, and stays unclaimed.
        const DWORD error = GetLastError();
        return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
    }
    lock_ = reinterpret_cast<qintptr>(lock);
    return true;
}

void TemporaryFileOwnership::release()
{
    if (lock_ != -1)
        CloseHandle(reinterpret_cast<HANDLE>(lock_));
    lock_ = -1;
}

bool removeUnownedTemporaryFile(const QString& path)
{
    const HANDLE handle = openFile(path, DELETE, 0);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    FILE_DISPOSITION_INFO disposition{TRUE};
    const bool removed = SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition);
    CloseHandle(handle);
    return removed;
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
        ::close(int(lock_));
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
