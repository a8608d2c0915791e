#include "core/app_locale.h"
#include "core/worker.h"
#include "home/desktop_home_state.h"
#include "sync/file_steps.h"
#include "sync/manifest_store.h"
#include "sync/path_rules.h"
#include "sync/propagator.h"
#include "sync/reconcile.h"
#include "sync/replaced_file_edits.h"

namespace dovetrail {

QCoro::Task<> DesktopHomeState::syncNow()
{
    const auto hold = holdTask();
    if (!selectedGroupId) {
        log(QStringLiteral("그룹을 먼저 선택해야 동기화할 수 있습니다."));
        co_return;
    }
    SyncContext context = syncContext();
    StoppableOperation operation(*this, MemberOperation::syncNow, context);
    context = operation.stoppable(std::move(context));
    context.localFolder = co_await ensureSharedFolder(context);
    context.folderId = co_await ensureRemoteSyncFolder(context);
    const QString& folder = context.localFolder;
    log(QStringLiteral("지금 동기화 시작: ") + folder);
    // The service lists its files while the folder is scanned.
    enterPhase(OperationProgress::Phase::scanning);
    QCoro::Task<QHash<QString, QString>> listing = fetchRemoteRelativePaths(context);
    const std::vector<LocalFileEntry> local = co_await scanFolder(folder);
    const auto stored = std::make_shared<const LocalSyncManifest>(co_await loadLocalSyncManifest(folder));
    enterPhase(OperationProgress::Phase::listing);
    const QHash<QString, QString> versions = co_await std::move(listing);
    enterPhase(OperationProgress::Phase::comparing);
    const auto current = std::make_shared<LocalSyncManifest>(buildLocalSyncManifest(local));
    current->adoptServerRecords(*stored);
    const QSet<QString> onServer =
        listedUnderLocalNames(QSet<QString>(versions.keyBegin(), versions.keyEnd()), *current);
    std::vector<LocalFileEntry> changed = changedEntries(local, *stored, *current, onServer);
    const std::size_t changedCount = changed.size();

    int uploaded = 0;
    if (context.folderId) {
        QSet<QString> missing = missingPaths(local, onServer);
        if (context.memberId) {
            KeptAsideEdits kept = co_await onWorker([changed = std::move(changed), stored, versions,
                                                     member = *context.memberId,
                                                     label = currentAppStrings().conflictCopy(),
                                                     time = services_.clock()]() mutable {
                return keepEditsOfReplacedFiles(std::move(changed), *stored, versions, member, label, time);
            });
            for (const QString& line : std::as_const(kept.lines))
                log(line);
            if (!kept.renamed.empty()) {
                // The manifest lists the copies, and nothing at the paths they left: a file put
                // there later is new to it, so it too waits for the other member's upload.
                const QHash<QString, QString> copyOf(kept.renamed.cbegin(), kept.renamed.cend());
                std::vector<LocalFileEntry> now = local;
                for (LocalFileEntry& entry : now)
                    entry.relPath = copyOf.value(entry.relPath, entry.relPath);
                *current = buildLocalSyncManifest(now);
                current->adoptServerRecords(*stored);
                for (const QString& copy : copyOf)
                    missing.insert(copy);
            }
            changed = std::move(kept.changed);
        }
        // Only a candidate can be a file the last sync did not record.
        if (context.memberId)
            current->adoptOwnListedVersions(changed, versions, *context.memberId);
        enterPhase(OperationProgress::Phase::uploading);
        uploaded = co_await uploadChangedFiles(context, std::move(changed), std::move(missing), current);
        co_await saveLocalSyncManifest(folder, *current);
        enterPhase(OperationProgress::Phase::listing);
        // The closing scan runs while the service lists its files again.
        QCoro::Task<std::vector<LocalFileEntry>> closingScan = scanFolder(folder);
        co_await refreshRemoteFiles(context, true);
        co_await std::move(closingScan);
    } else {
        co_await scanFolder(folder);
    }
    const QString outcome = context.folderId ? QStringLiteral("업로드 %1개").arg(uploaded)
                                             : QStringLiteral("서버 업로드는 폴더 등록 실패로 건너뜀");
    log(QStringLiteral("지금 동기화 완료: 로컬 파일 %1개, 변경 %2개, ").arg(local.size()).arg(changedCount) + outcome);
}

QCoro::Task<int> DesktopHomeState::uploadChangedFiles(SyncContext context, std::vector<LocalFileEntry> changed,
                                                      QSet<QString> missing, std::shared_ptr<LocalSyncManifest> names)
{
    const auto hold = holdTask();
    if (!context.memberId || !context.folderId) {
        log(QStringLiteral("업로드 불가: 로그인 또는 그룹 공유폴더 ID가 없습니다."));
        co_return 0;
    }
    if (context.localFolder.isEmpty()) {
        log(QStringLiteral("업로드 불가: 로컬 폴더가 지정되지 않았습니다."));
        co_return 0;
    }
    const qint64 member = *context.memberId;
    const qint64 folderId = *context.folderId;
    // Read with one query, and only when a file is to be checked against them: a large folder
    // holds a hundred thousand records.
    const QHash<QString, QString> records =
        changed.empty() ? QHash<QString, QString>() : sessionStore_->uploadRecords(folderId);
    std::vector<PlannedUpload> plan = planUploads(changed, missing, records, names ? *names : LocalSyncManifest());
    if (names) {
        for (const PlannedUpload& left : takeUploadsToHeldPaths(plan, *names))
            log(QStringLiteral("같은 서버 파일로 올라가는 다른 로컬 파일이 있어 건너뛰었습니다: ") + loggedPath(left.entry.relPath)
                + QStringLiteral(" -> ") + loggedPath(left.serverPath));
    }
    const auto upload = [&](const PlannedUpload& planned, const TransferProgress& progress) {
        return uploadStep(context.service, sessionStore_, member, folderId, planned, names, progress);
    };
    const int count = co_await Propagator(*this).run(plan, upload);
    if (count > 0) {
        log(QStringLiteral("비동기 업로드 완료: %1개").arg(count));
        // Only an upload changes the server's list; Sync now lists it again when it ends anyway.
        co_await refreshRemoteFilesAfterUploads(context, names);
    }
    co_await refreshStorageUsage(context);
    co_return count;
}

}
