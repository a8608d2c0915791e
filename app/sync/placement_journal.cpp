#include "sync/placement_journal.h"

#include "core/app_error.h"
#include "core/last_file_error.h"
#include "sync/conflict_copy.h"
#include "sync/default_folders.h"
#include "sync/file_operations.h"
#include "sync/path_rules.h"

#include <QFile>

namespace dovetrail {

namespace {

// One line a file: the signature, a tab, the path. Safe names hold neither tabs nor line breaks
// (white space becomes a space), and a line that a kill cut short has no line break.
QByteArray journalLine(const Placed& placed)
{
    return placed.second.toUtf8() + '\t' + placed.first.toUtf8() + '\n';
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
        throw FileSystemError(QStringLiteral("Cannot write file, path = '") + journal.fileName()
                                  + QStringLiteral("' (OS Error: ") + QString::fromLocal8Bit(error.message().c_str())
                                  + QStringLiteral(")"),
                              errorCodeOf(error));
    }
}

void applyPlacements(const QString& folder, LocalSyncManifest& manifest)
{
    std::optional<QByteArray> text;
    try {
        text = readFileIfPresent(placementJournalPath(folder));
    } catch (const FileSystemError&) {
        return;
    }
    if (!text)
        return;
    QList<QByteArray> lines = text->split('\n');
    // The last piece holds no line break: empty, or cut short by a kill.
    lines.removeLast();
    for (const QByteArray& line : lines) {
        const qsizetype tab = line.indexOf('\t');
        if (tab < 0)
            continue;
        const QString signature = QString::fromUtf8(line.left(tab));
        const QString relPath = QString::fromUtf8(line.mid(tab + 1));
        QString local = relPath;
        local.replace(servicePathSeparator, nativePathSeparator);
        if (fileSignatureOnDisk(folder + nativePathSeparator + local) == signature)
            manifest.set(relPath, signature);
    }
}

void removePlacements(const QString& folder)
{
    QFile::remove(placementJournalPath(folder));
}

}
