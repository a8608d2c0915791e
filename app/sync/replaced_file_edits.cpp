/*
 * Sorts upload candidates before Sync now sends them, by comparing the last sync's record with the
 * current listing. Each one passes through unchanged, is left out as a deleted upload of another
 * member, or is renamed to a conflict copy and goes on under that name.
 */
#include "sync/replaced_file_edits.h"

#include "core/app_error.h"
#include "core/fixed_texts.h"
#include "service/error_text.h"
#include "sync/conflict_copy.h"
#include "sync/file_signature.h"
#include "sync/path_rules.h"
#include "sync/reconcile.h"

namespace dovetrail {

KeptAsideEdits keepEditsOfReplacedFiles(std::vector<LocalFileEntry> changed, const LocalSyncManifest& lastSync,
                                        const QHash<QString, QString>& listed, qint64 memberId, const QString& label,
                                        const QDateTime& time)
{
    KeptAsideEdits kept;
    kept.changed.reserve(changed.size());
    for (LocalFileEntry& entry : changed) {
        // The listing is keyed by server path, which differs from the local one for a file that
        // was downloaded under another name.
        const auto version = listed.constFind(lastSync.serverPathOf(entry.relPath));
        if (version == listed.cend()
            && deletedUploadOfAnother(lastSync, entry.relPath, localFileSignature(entry), memberId)) {
            kept.lines << fixedTexts::deletedUploadOfAnother
                              + loggedPath(entry.relPath);
            continue;
        }
        if (!anotherMembersUnseenUpload(lastSync, entry.relPath, version == listed.cend() ? nullptr : &*version,
                                        memberId)) {
            kept.changed.push_back(std::move(entry));
            continue;
        }
        try {
            const QString copyName = keepConflictCopy(entry.fullPath(), label, time);
            // For a file at the top, lastIndexOf gives -1, so left(0) adds no directory before the
            // copy's name.
            const QString copy = entry.relPath.left(entry.relPath.lastIndexOf(servicePathSeparator) + 1) + copyName;
            kept.lines << fixedTexts::editOfChangedFile
                              + loggedPath(entry.relPath) + QStringLiteral(" -> ") + loggedPath(copy);
            // Must come before relPath is overwritten, as the pair needs the path the file left.
            kept.renamed.emplace_back(entry.relPath, copy);
            entry.relPath = copy;
            kept.changed.push_back(std::move(entry));
        } catch (const FileSystemError&) {
            // One file's failure does not stop the others; exceptions of other types leave the
            // function.
            kept.lines << fixedTexts::uploadFailed + loggedPath(entry.relPath) + u' '
                              + diagnosticErrorMessage(std::current_exception());
        }
    }
    return kept;
}

}
