#include "sync/file_system.h"

#include "core/app_error.h"
#include "core/fixed_texts.h"
#include "core/last_file_error.h"
#include "sync/temporary_file_ownership.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <filesystem>
#include <system_error>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>
#endif

namespace dovetrail {

namespace {

[[noreturn]] void throwFileError(const QString& action, const QString& path, const std::error_code& error)
{
    throw FileSystemError(fileErrorText(action, path, error), errorCodeOf(error));
}

[[noreturn]] void throwFileError(const QString& action, const QFileDevice& file)
{
    // QFileDevice keeps no code of its own; the failed call left it behind.
    const std::error_code error = lastFileError();
    throwFileError(action, file.fileName(), error);
}

}

void createDirectories(const QString& path)
{
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path.toStdU16String()), error);
    if (error)
        throwFileError(fixedTexts::cannotCreateDirectory, path, error);
}

void writeFileAtomically(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    clearLastFileError();
    if (!file.open(QIODevice::WriteOnly))
        throwFileError(fixedTexts::cannotOpenFile, file);
    // The bytes wait in the file's buffer; commit() does not report a failed last write (a full
    // disk, say) and would put an empty or cut file in place of the old one, so flush first.
    if (file.write(bytes) != bytes.size() || !file.flush())
        throwFileError(fixedTexts::cannotWriteFile, file);
    if (!file.commit())
        throwFileError(fixedTexts::cannotWriteFile, file);
}

std::optional<QByteArray> readFileIfPresent(const QString& path)
{
    QFile file(path);
    clearLastFileError();
    if (!file.open(QIODevice::ReadOnly)) {
        // Taken before the test, which makes calls of its own.
        const std::error_code error = lastFileError();
        if (!file.exists())
            return std::nullopt;
        throwFileError(fixedTexts::cannotOpenFile, path, error);
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throwFileError(fixedTexts::cannotReadFile, file);
    return bytes;
}

std::error_code renameWithoutReplacing(const QString& from, const QString& to)
{
#ifdef Q_OS_WIN
    if (MoveFileExW(reinterpret_cast<const wchar_t*>(from.utf16()), reinterpret_cast<const wchar_t*>(to.utf16()), 0))
        return {};
    return lastFileError();
#else
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
#ifdef Q_OS_LINUX
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return {};
    if (errno != EINVAL && errno != ENOSYS)
        return std::error_code(errno, std::generic_category());
#endif
    // File systems without an exclusive rename: a second name, then the first one removed.
    if (::link(source.constData(), target.constData()) != 0)
        return std::error_code(errno, std::generic_category());
    ::unlink(source.constData());
    return {};
#endif
}

bool isNameTaken(const std::error_code& error)
{
#ifdef Q_OS_WIN
    return error.value() == ERROR_ALREADY_EXISTS || error.value() == ERROR_FILE_EXISTS;
#else
    return error.value() == EEXIST;
#endif
}

void removeLeftoverPartFiles(const QString& metaDirectory)
{
    const QFileInfoList leftovers =
        QDir(metaDirectory).entryInfoList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& leftover : leftovers)
        removeUnownedTemporaryFile(leftover.filePath());
}

}
