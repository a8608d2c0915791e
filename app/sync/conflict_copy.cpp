#include "sync/conflict_copy.h"

#include "core/app_error.h"
#include "core/fixed_texts.h"
#include "core/last_file_error.h"
#include "sync/default_folders.h"
#include "sync/file_signature.h"
#include "sync/file_system.h"

#include <QFile>

#include <cerrno>
#include <chrono>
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

constexpr qint64 compareChunkBytes = 1 << 20;

// Names taken by this many copies already end the search: the folder is not being used by a person.
constexpr int maxCopyNumber = 10000;

qsizetype utf8Length(const QString& text)
{
    return text.toUtf8().size();
}

// The text without its last characters, so that it fits into the byte budget; a surrogate pair
// is one character.
QString cutToBytes(const QString& text, qsizetype budget)
{
    qsizetype end = text.size();
    while (end > 0 && utf8Length(text.left(end)) > budget) {
        --end;
        if (end > 0 && text.at(end).isLowSurrogate() && text.at(end - 1).isHighSurrogate())
            --end;
    }
    return text.left(end);
}

}

std::optional<QString> fileSignatureOnDisk(const QString& path)
{
    namespace fs = std::filesystem;
    const fs::path file(path.toStdU16String());
    std::error_code error;
    if (!fs::is_regular_file(fs::symlink_status(file, error)))
        return std::nullopt;
    const auto size = fs::file_size(file, error);
    const auto written = error ? fs::file_time_type() : fs::last_write_time(file, error);
    if (error)
        return std::nullopt;
    // The same reading of the time as the folder's scan, so that an untouched file matches.
    const LocalFileEntry entry{
        .sizeBytes = qint64(size),
        .lastModified = std::chrono::floor<std::chrono::microseconds>(std::chrono::file_clock::to_sys(written)),
    };
    return localFileSignature(entry);
}

bool mayHoldUnsyncedEdits(const QString& path, const std::optional<QString>& recorded)
{
    namespace fs = std::filesystem;
    std::error_code error;
    if (!fs::is_regular_file(fs::symlink_status(fs::path(path.toStdU16String()), error)))
        return false;
    if (!recorded)
        return true;
    // A file whose signature cannot be read is taken as changed: keeping it costs a copy at most.
    const std::optional<QString> signature = fileSignatureOnDisk(path);
    return !signature || *signature != *recorded;
}

bool haveSameContent(const QString& path, const QString& otherPath)
{
    QFile file(path);
    QFile other(otherPath);
    if (!file.open(QIODevice::ReadOnly) || !other.open(QIODevice::ReadOnly) || file.size() != other.size())
        return false;
    for (;;) {
        const QByteArray chunk = file.read(compareChunkBytes);
        if (chunk != other.read(compareChunkBytes))
            return false;
        if (chunk.isEmpty())
            return file.error() == QFileDevice::NoError && other.error() == QFileDevice::NoError;
    }
}

QString conflictCopyName(const QString& fileName, const QString& label, const QDateTime& time, int number)
{
    QString suffix = QStringLiteral(" (") + label + u' ' + time.toString(QStringLiteral("yyyy-MM-dd HHmmss"));
    if (number > 1)
        suffix += u' ' + QString::number(number);
    suffix += u')';
    const qsizetype dot = fileName.lastIndexOf(u'.');
    QString stem = dot > 0 ? fileName.left(dot) : fileName;
    QString extension = dot > 0 ? fileName.mid(dot) : QString();
    // At least one character of the stem stays, so the copy never starts with the suffix.
    if (!extension.isEmpty() && utf8Length(stem.left(1) + suffix + extension) > maxFileNameBytes) {
        stem = fileName;
        extension.clear();
    }
    const qsizetype budget = maxFileNameBytes - utf8Length(suffix) - utf8Length(extension);
    return cutToBytes(stem, budget) + suffix + extension;
}

QString keepConflictCopy(const QString& path, const QString& label, const QDateTime& time)
{
    return keepConflictCopy(path, path, label, time);
}

QString keepConflictCopy(const QString& file, const QString& path, const QString& label, const QDateTime& time)
{
    const qsizetype nameStart = path.lastIndexOf(nativePathSeparator) + 1;
    const QString name = path.mid(nameStart);
    std::error_code error;
    for (int number = 1; number <= maxCopyNumber; ++number) {
        const QString copyName = conflictCopyName(name, label, time, number);
        error = renameWithoutReplacing(file, path.left(nameStart) + copyName);
        if (!error)
            return copyName;
        if (!isNameTaken(error))
            break;
    }
    if (!error)
        error = std::make_error_code(std::errc::file_exists);
    throw FileSystemError(fileErrorText(fixedTexts::cannotRenameFile, file, error), errorCodeOf(error));
}

void restoreConflictCopy(const QString& copyPath, const QString& path)
{
    renameWithoutReplacing(copyPath, path);
}

}
