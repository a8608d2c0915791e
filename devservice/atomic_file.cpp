/*
 * Replaces files in one step by writing a neighbour with the suffix .tmp and renaming it over the
 * target, and offers the plain read and the private directory that go with it. The neighbour has
 * to be in the same directory, since rename works only within one file system. Whenever a write,
 * flush or rename fails, the temporary file is removed and the target stays as it was.
 */
#include "atomic_file.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace dovetrail::devservice {

namespace {

// The default takes errno at the call, so a caller that cleans up first must save the value and
// pass it, as close and unlink may change it.
[[noreturn]] void fail(const QString& what, const QString& path, int error = errno)
{
    throw std::system_error(error, std::generic_category(), (what + QLatin1Char(' ') + path).toStdString());
}

}

void writeFileAtomically(const QString& path, const QByteArray& bytes, mode_t mode)
{
    const QByteArray target = QFile::encodeName(path);
    const QByteArray temporary = target + ".tmp";
    // A left-over temporary file would keep its own mode through O_TRUNC.
    ::unlink(temporary.constData());
    // The mode applies only because the file is new, and the process's umask can still take bits
    // away.
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0)
        fail(QStringLiteral("cannot create"), QFile::decodeName(temporary));
    qsizetype written = 0;
    // A write may take only part of the bytes, so the loop continues from where it stopped.
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            ::unlink(temporary.constData());
            fail(QStringLiteral("cannot write"), QFile::decodeName(temporary), error);
        }
        written += n;
    }
    // The flush comes before the rename; otherwise a crash could leave the new name on contents
    // that never reached the disk.
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        fail(QStringLiteral("cannot write"), QFile::decodeName(temporary), error);
    }
    if (::rename(temporary.constData(), target.constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        fail(QStringLiteral("cannot replace"), path, error);
    }
}

QByteArray readWholeFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()).toStdString());
    return file.readAll();
}

void makePrivateDirectory(const QString& path)
{
    if (!QDir().mkpath(path))
        throw std::runtime_error(QStringLiteral("cannot create the directory %1").arg(path).toStdString());
    // Also restricts a directory that already existed, which mkpath leaves unchanged.
    if (::chmod(QFile::encodeName(path).constData(), S_IRWXU) != 0)
        fail(QStringLiteral("cannot restrict the directory"), path);
}

}
