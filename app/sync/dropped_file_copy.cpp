#include "sync/dropped_file_copy.h"

#include "core/app_error.h"
#include "core/fixed_texts.h"
#include "core/last_file_error.h"
#include "sync/default_folders.h"
#include "sync/file_system.h"
#include "sync/path_rules.h"
#include "sync/safe_local_path.h"
#include "sync/temporary_file_ownership.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <system_error>

namespace dovetrail {

namespace {

// Enough names for every file of one drop; a drop never comes near it.
constexpr int maxNameAttempts = 10000;

[[noreturn]] void throwCopyError(const QString& action, const QString& path, const std::error_code& error)
{
    throw FileSystemError(fileErrorText(action, path, error), errorCodeOf(error));
}

// The last segment of a dropped path. Drops report paths with either separator (forward slashes
// on every platform through URLs), so both end a segment.
QString droppedFileName(const QString& path)
{
    const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(cut + 1);
}

// The names a dropped file may take, in order: its own name, then the time of the drop in
// milliseconds and "-" before it, then a running number after the time.
QString candidatePath(const QString& folder, const QString& name, qint64 dropMsecs, int attempt)
{
    QString fileName = name;
    if (attempt == 1)
        fileName = QString::number(dropMsecs) + u'-' + name;
    else if (attempt > 1)
        fileName = QStringLiteral("%1-%2-").arg(dropMsecs).arg(attempt) + name;
    return folder + nativePathSeparator + fileName;
}

// Writes the source's bytes to a new temporary file in the staging directory, claimed by
// ownership; its path. The file is closed when this returns: QTemporaryFile keeps its handle until
// it is destroyed, and Windows renames no file held open without shared deletion.
QString writeTemporaryCopy(const QString& source, const QString& staging, TemporaryFileOwnership& ownership)
{
    QFile input(source);
    clearLastFileError();
    if (!input.open(QIODevice::ReadOnly))
        throwCopyError(fixedTexts::cannotOpenFile, source, lastFileError());
    createDirectories(staging);
    QTemporaryFile output(staging + nativePathSeparator + QStringLiteral("drop-XXXXXX.part"));
    clearLastFileError();
    if (!output.open())
        throwCopyError(fixedTexts::cannotCreateFile, output.fileTemplate(), lastFileError());
    // Cleared away as a leftover in the moment before the claim: the copy fails, the original stays.
    if (!ownership.claim(output.handle(), output.fileName()))
        throwCopyError(fixedTexts::cannotCreateFile, output.fileName(),
                       std::make_error_code(std::errc::no_such_file_or_directory));
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (;;) {
        clearLastFileError();
        const qint64 read = input.read(chunk.data(), chunk.size());
        if (read < 0)
            throwCopyError(fixedTexts::cannotReadFile, source, lastFileError());
        if (read == 0)
            break;
        clearLastFileError();
        if (output.write(chunk.constData(), read) != read) {
            // Read before fileName(), which may make calls of its own.
            const std::error_code error = lastFileError();
            throwCopyError(fixedTexts::cannotWriteFile, output.fileName(), error);
        }
    }
    clearLastFileError();
    if (!output.flush()) {
        const std::error_code error = lastFileError();
        throwCopyError(fixedTexts::cannotWriteFile, output.fileName(), error);
    }
    // A copy keeps the original's modification time, as the platform's own copy does.
    output.setFileTime(QFileInfo(source).lastModified(), QFileDevice::FileModificationTime);
    output.close();
    output.setAutoRemove(false);
    return output.fileName();
}

// Copies the file into the folder under a name no file has yet; the path it got. The bytes go
// to a temporary file in the metadata directory (which scans skip) and are renamed into place
// without replacing anything, so a failed copy leaves no partial file behind and an existing
// file is never overwritten.
QString copyDroppedFile(const QString& source, const QString& folder, const QString& name, qint64 dropMsecs)
{
    TemporaryFileOwnership ownership;
    const QString temporary = writeTemporaryCopy(source, localSyncMetaDirectory(folder), ownership);
    for (int attempt = 0; attempt < maxNameAttempts; ++attempt) {
        const QString target = candidatePath(folder, name, dropMsecs, attempt);
        const std::error_code error = renameWithoutReplacing(temporary, target);
        if (!error)
            return target;
        // Taken: try the next name; any other failure ends the copy.
        if (!isNameTaken(error)) {
            QFile::remove(temporary);
            throwCopyError(fixedTexts::cannotCopyFile, target, error);
        }
    }
    QFile::remove(temporary);
    throwCopyError(fixedTexts::cannotCopyFile, candidatePath(folder, name, dropMsecs, 0),
                   std::make_error_code(std::errc::file_exists));
}

}

bool copyDroppedFileInto(const QString& path, const QString& folder, qint64 dropMsecs)
{
    // Directories and vanished files are skipped; links to files count as files.
    if (!QFileInfo(path).isFile())
        return false;
    copyDroppedFile(path, folder, sanitizeFileName(droppedFileName(path)), dropMsecs);
    return true;
}

}
