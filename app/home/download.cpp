#include "core/app_locale.h"
#include "core/operation_stop.h"
#include "core/worker.h"
#include "home/desktop_home_state.h"
#include "service/error_text.h"
#include "sync/closing_manifest.h"
#include "sync/conflict_copy.h"
#include "sync/download_prefetch.h"
#include "sync/download_settler.h"
#include "sync/file_steps.h"
#include "sync/file_system.h"
#include "sync/listing_readers.h"
#include "sync/manifest_store.h"
#include "sync/path_rules.h"
#include "sync/propagator.h"
#include "sync/reconcile.h"

namespace dovetrail {

namespace {

// The manifest with each file the download placed recorded as it left it, so that an edit made
// since counts as one, and with the server path and version it came from.
LocalSyncManifest withPlacedFiles(LocalSyncManifest manifest, const LocalSyncManifest& placed)
{
    for (const auto& [path, signature] : placed.entries()) {
        manifest.set(path, signature);
        manifest.setServerPath(path, placed.serverPathOf(path));
        if (const QString* version = placed.serverVersion(path))
            manifest.setServerVersion(path, *version);
    }
    return manifest;
}

}

QCoro::Task<> DesktopHomeState::downloadRemoteFilesToLocal()
{
    const auto hold = holdTask();
    SyncContext context = syncContext();
    StoppableOperation operation(*this, MemberOperation::download, context);
    context = operation.stoppable(std::move(context));
    const Clock clock = services_.clock;
    if (!context.memberId) {
        logFailure(QStringLiteral("서버 기준 내려받기 불가: 로그인 정보가 없습니다."));
        co_return;
    }
    const qint64 member = *context.memberId;
    context.localFolder = co_await ensureSharedFolder(context);
    context.folderId = co_await ensureRemoteSyncFolder(context);
    const QString& folder = context.localFolder;
    if (!context.folderId) {
        logFailure(QStringLiteral("서버 기준 내려받기 불가: 그룹 공유폴더 ID가 없습니다."));
        co_return;
    }
    log(QStringLiteral("서버 기준 내려받기 시작: ") + folder);
    co_await onWorker([directory = localSyncMetaDirectory(folder)] { removeLeftoverPartFiles(directory); });
    std::shared_ptr<const LocalSyncManifest> lastSync;
    const auto placed = std::make_shared<LocalSyncManifest>();
    std::exception_ptr error;
    try {
        enterPhase(OperationProgress::Phase::listing);
        const FileListing listing = co_await context.service.listFiles(member, context.folderId);
        enterPhase(OperationProgress::Phase::comparing);
        // On a worker: a name the platform keeps as given is looked for in the folder.
        const std::vector<PlannedDownload> plan = co_await onWorker([files = fetchableFiles(listing), folder] {
            return planDownloads(files, folder, platformNameComparison,
                                 [](const QString& path) { return fileSignatureOnDisk(path).has_value(); });
        });
        // Local files that changed since the last sync are kept as conflict copies, not lost.
        lastSync = std::make_shared<const LocalSyncManifest>(co_await loadLocalSyncManifest(folder));
        const LocalEditGuard editGuard{lastSync, member, currentAppStrings().conflictCopy(), clock,
                                        std::make_shared<int>(0), placed};
        enterPhase(OperationProgress::Phase::downloading);
        const auto prefetch = std::make_shared<DownloadPrefetch>(context.service, member, plan);
        const auto settler = DownloadSettler::create();
        const auto download = [&](const PlannedDownload& planned, const TransferProgress& progress) {
            return downloadStep(context.service, prefetch, settler, folder, planned, editGuard, progress);
        };
        const int count = co_await Propagator(*this).run(plan, download);
        enterPhase(OperationProgress::Phase::scanning);
        const std::vector<LocalFileEntry> entries = co_await scanFolder(folder);
        co_await saveLocalSyncManifest(folder, closingManifest(entries, *lastSync, *placed));
        enterPhase(OperationProgress::Phase::listing);
        co_await refreshRemoteFiles(context, true);
        co_await refreshStorageUsage(context);
        QString closing = QStringLiteral("서버 기준 내려받기 완료: ") + QString::number(count) + QStringLiteral("개");
        if (*editGuard.copiesKept > 0)
            closing += QStringLiteral(", 충돌 사본 ") + QString::number(*editGuard.copiesKept) + QStringLiteral("개");
        log(closing);
    } catch (...) {
        error = std::current_exception();
    }
    if (!error)
        co_return;
    // What was placed stays the server's files, not the member's new ones; should the record fail
    // too, the journal of placed files keeps them.
    if (lastSync && !placed->empty()) {
        try {
            co_await ManifestStore(folder, clock).save(withPlacedFiles(*lastSync, *placed));
        } catch (...) {
        }
    }
    rethrowIfStopped(error);
    logFailure(QStringLiteral("서버 기준 내려받기 실패: ") + diagnosticErrorMessage(error));
    if (isPermissionError(error))
        log(permissionHintMessage());
}

}
