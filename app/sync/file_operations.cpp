#include "sync/file_operations.h"

#include "core/app_error.h"
#include "core/last_file_error.h"
#include "sync/temporary_file_ownership.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <filesystem>
#include <system_error>

namespace dovetrail {

namespace {

[[noreturn]] void throwFileError(const QString& action, const QString& path, const std::error_code& error)
{
    throw FileSystemError(action + QStringLiteral(", path = '") + path + QStringLiteral("' (OS Error: ")
                              + QString::fromLocal8Bit(error.message().c_str())
                              + QStringLiteral(", errno = %1)").arg(error.value()),
                          errorCodeOf(error));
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
        throwFileError(QStringLiteral("Cannot create directory"), path, error);
}

void writeFileAtomically(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    clearLastFileError();
    if (!file.open(QIODevice::WriteOnly))
        throwFileError(QStringLiteral("Cannot open file"), file);
    // The bytes wait in the file's buffer; commit() does not report a failed last write (a full
    // disk, say) and would put an empty or cut file in place of the old one, so flush first.
    if (file.write(bytes) != bytes.size() || !file.flush())
        throwFileError(QStringLiteral("Cannot write file"), file);
    if (!file.commit())
        throwFileError(QStringLiteral("Cannot write file"), file);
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
        throwFileError(QStringLiteral("Cannot open file"), path, error);
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throwFileError(QStringLiteral("Cannot read file"), file);
    return bytes;
}

void removeLeftoverPartFiles(const QString& metaDirectory)
{
    const QFileInfoList leftovers =
        QDir(metaDirectory).entryInfoList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& leftover : leftovers)
        removeUnownedTemporaryFile(leftover.filePath());
}

}
