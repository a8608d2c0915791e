#include "sync/download_run.h"

#include "core/fixed_texts.h"
#include "core/operation_stop.h"
#include "core/worker.h"
#include "service/error_text.h"
#include "sync/closing_manifest.h"
#include "sync/conflict_copy.h"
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

QCoro::Task<DownloadSummary> runDownload(SyncRunSetup setup, SyncRunSink& sink)
{
    const SyncContext& context = setup.context;
    const qint64 member = context.memberId.value_or(0);
    const QString& folder = context.localFolder;
    sink.log(fixedTexts::downloadStarted + folder);
    co_await onWorker([directory = localSyncMetaDirectory(folder)] { removeLeftoverPartFiles(directory); });
    std::shared_ptr<const LocalSyncManifest> lastSync;
    const auto placed = std::make_shared<LocalSyncManifest>();
    std::exception_ptr error;
    try {
        sink.enterPhase(SyncPhase::listing);
        const FileListing listing = co_await context.service.listFiles(member, context.folderId);
        sink.enterPhase(SyncPhase::comparing);
        // On a worker: a name the platform keeps as given is looked for in the folder.
        const std::vector<PlannedDownload> plan = co_await onWorker([files = fetchableFiles(listing), folder] {
            return planDownloads(files, folder, platformNameComparison,
                                 [](const QString& path) { return fileSignatureOnDisk(path).has_value(); });
        });
        // Local files that changed since the last sync are kept as conflict copies, not lost.
        lastSync = std::make_shared<const LocalSyncManifest>(co_await loadStoredManifest(folder, setup.clock, sink));
        const LocalEditGuard editGuard{lastSync, member, setup.conflictCopyLabel, setup.clock,
                                        std::make_shared<int>(0), placed};
        sink.enterPhase(SyncPhase::downloading);
        const auto settler = DownloadSettler::create();
        const auto download = [&](const PlannedDownload& planned, const TransferProgress& progress) {
            return downloadStep(context.service, settler, folder, planned, editGuard, progress);
        };
        const int count = co_await Propagator(sink).run(plan, download);
        sink.enterPhase(SyncPhase::scanning);
        const std::vector<LocalFileEntry> entries = (co_await sink.scanForRun(folder)).entries;
        co_await ManifestStore(folder, setup.clock).save(closingManifest(entries, *lastSync, *placed));
        sink.enterPhase(SyncPhase::listing);
        co_await sink.showListing(context, true);
        co_await sink.showStorageUsage(context);
        QString closing = fixedTexts::downloadDone + QString::number(count) + fixedTexts::countSuffix;
        if (*editGuard.copiesKept > 0)
            closing += fixedTexts::downloadCopiesKept + QString::number(*editGuard.copiesKept) + fixedTexts::countSuffix;
        sink.log(closing);
        co_return DownloadSummary{count, *editGuard.copiesKept};
    } catch (...) {
        error = std::current_exception();
    }
    // What was placed stays the server's files, not the member's new ones; should the record fail
    // too, the journal of placed files keeps them.
    if (lastSync && !placed->empty()) {
        try {
            co_await ManifestStore(folder, setup.clock).save(withPlacedFiles(*lastSync, *placed));
        } catch (...) {
        }
    }
    rethrowIfStopped(error);
    sink.runFailed(fixedTexts::downloadFailed + diagnosticErrorMessage(error));
    if (isPermissionError(error))
        sink.log(permissionHintMessage());
    co_return DownloadSummary{};
}

}
