#include "sync/placement_journal.h"

#include "core/app_error.h"
#include "core/fixed_texts.h"
#include "core/last_file_error.h"
#include "sync/conflict_copy.h"
#include "sync/default_folders.h"
#include "sync/file_system.h"
#include "sync/path_rules.h"

#include <QFile>
#include <QUrl>

namespace dovetrail {

namespace {

// One line a file: the signature, the path and the server path, separated by tabs. Safe names
// hold neither tabs nor line breaks (white space becomes a space); the server path, which may,
// is percent-encoded. A line that a kill cut short has no line break.
QByteArray journalLine(const Placed& placed)
{
    return placed.signature.toUtf8() + '\t' + placed.relPath.toUtf8() + '\t'
           + QUrl::toPercentEncoding(placed.serverPath) + '\n';
}

}

QString placementJournalPath(const QString& folder)
{
    return localSyncMetaDirectory(folder) + nativePathSeparator + QStringLiteral("manifest.journal");
}

void appendPlacements(const QString& folder, const std::vector<Placed>& placed)
{
    if (placed.empty())
        return;
    QByteArray text;
    for (const Placed& file : placed)
        text += journalLine(file);
    createDirectories(localSyncMetaDirectory(folder));
    QFile journal(placementJournalPath(folder));
    clearLastFileError();
    if (!journal.open(QIODevice::WriteOnly | QIODevice::Append) || journal.write(text) != text.size()
        || !journal.flush()) {
        const std::error_code error = lastFileError();
        throw FileSystemError(
            fileErrorText(fixedTexts::cannotWriteFile, journal.fileName(), error, ErrorNumber::omitted),
            errorCodeOf(error));
    }
}

bool applyPlacements(const QString& folder, LocalSyncManifest& manifest)
{
    std::optional<QByteArray> text;
    try {
        text = readFileIfPresent(placementJournalPath(folder));
    } catch (const FileSystemError&) {
        // Unreadable now, it may be read later: a save is still to remove it.
        return true;
    }
    if (!text)
        return false;
    QList<QByteArray> lines = text->split('\n');
    // The last piece holds no line break: empty, or cut short by a kill.
    lines.removeLast();
    for (const QByteArray& line : lines) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() != 3)
            continue;
        const QString signature = QString::fromUtf8(fields[0]);
        const QString relPath = QString::fromUtf8(fields[1]);
        QString local = relPath;
        local.replace(servicePathSeparator, nativePathSeparator);
        if (fileSignatureOnDisk(folder + nativePathSeparator + local) != signature)
            continue;
        manifest.set(relPath, signature);
        manifest.setServerPath(relPath, QUrl::fromPercentEncoding(fields[2]));
    }
    return true;
}

void removePlacements(const QString& folder)
{
    QFile::remove(placementJournalPath(folder));
}

}
