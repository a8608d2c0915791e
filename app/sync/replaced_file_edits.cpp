#include "sync/replaced_file_edits.h"

#include "core/app_error.h"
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
        const auto version = listed.constFind(lastSync.serverPathOf(entry.relPath));
        if (version == listed.cend()
            && deletedUploadOfAnother(lastSync, entry.relPath, localFileSignature(entry), memberId)) {
            kept.lines << QStringLiteral("다른 멤버가 올렸고 서버에서 삭제된 파일이라 다시 올리지 않습니다: ")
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
            const QString copy = entry.relPath.left(entry.relPath.lastIndexOf(servicePathSeparator) + 1) + copyName;
            kept.lines << QStringLiteral("다른 멤버가 마지막 동기화 뒤에 바꾼 서버 파일이라 로컬 편집은 충돌 사본으로 "
                                         "올립니다: ")
                              + loggedPath(entry.relPath) + QStringLiteral(" -> ") + loggedPath(copy);
            kept.renamed.emplace_back(entry.relPath, copy);
            entry.relPath = copy;
            kept.changed.push_back(std::move(entry));
        } catch (const FileSystemError&) {
            kept.lines << QStringLiteral("파일 업로드 실패: ") + loggedPath(entry.relPath) + u' '
                              + diagnosticErrorMessage(std::current_exception());
        }
    }
    return kept;
}

}
