#include "sync/sync_now_run.h"

#include "core/fixed_texts.h"
#include "core/session_store.h"
#include "core/worker.h"
#include "sync/file_steps.h"
#include "sync/manifest_store.h"
#include "sync/path_rules.h"
#include "sync/propagator.h"
#include "sync/reconcile.h"
#include "sync/replaced_file_edits.h"

namespace dovetrail {

QCoro::Task<SyncNowSummary> runSyncNow(SyncRunSetup setup, SyncRunSink& sink)
{
    const SyncContext& context = setup.context;
    const QString& folder = context.localFolder;
    sink.log(fixedTexts::syncStarted + folder);
    // The service lists its files and the manifest is read while the folder is scanned.
    sink.enterPhase(SyncPhase::scanning);
    QCoro::Task<RunListing> listing = fetchRunListing(context, sink);
    const ManifestStore store(folder, setup.clock);
    QCoro::Task<StoredManifest> reading = store.read();
    std::vector<LocalFileEntry> local = (co_await sink.scanForRun(folder)).entries;
    StoredManifest read = co_await storedManifestOf(std::move(reading), sink);
    auto stored = std::make_shared<const LocalSyncManifest>(std::move(read.manifest));
    sink.enterPhase(SyncPhase::listing);
    RunListing listed = co_await std::move(listing);
    const QHash<QString, QString>& versions = listed.versions;
    sink.enterPhase(SyncPhase::comparing);
    const auto current = std::make_shared<LocalSyncManifest>(buildLocalSyncManifest(local));
    current->adoptServerRecords(*stored);
    const ListedPaths onServer(versions, *current);
    std::vector<LocalFileEntry> changed = changedEntries(local, *stored, *current, onServer);
    SyncNowSummary summary{.localFiles = local.size(), .changedFiles = changed.size()};

    // Files the run renamed: the closing scan must read the folder anew.
    bool movedFiles = false;
    if (context.folderId) {
        // A file the server does not list is a candidate.
        QSet<QString> missing = missingPaths(changed, onServer);
        if (context.memberId) {
            KeptAsideEdits kept = co_await onWorker([changed = std::move(changed), stored, versions,
                                                     member = *context.memberId, label = setup.conflictCopyLabel,
                                                     time = setup.clock()]() mutable {
                return keepEditsOfReplacedFiles(std::move(changed), *stored, versions, member, label, time);
            });
            for (const QString& line : std::as_const(kept.lines))
                sink.log(line);
            movedFiles = !kept.renamed.empty();
            if (movedFiles) {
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
        const bool sendsNothing = changed.empty();
        sink.enterPhase(SyncPhase::uploading);
        summary.uploaded = co_await uploadChangedFiles(setup, std::move(changed), std::move(missing), current, sink);
        // Written again, a file that already says this would differ in its time stamp alone.
        if (!read.asWritten || *current != *stored)
            co_await store.save(std::move(*current));
        sink.enterPhase(SyncPhase::listing);
        if (sendsNothing && listed.listed) {
            sink.showRunListing(context, listed);
            co_await sink.closingScanForRun(folder, movedFiles);
        } else {
            // The closing scan runs while the service lists its files again.
            QCoro::Task<> closingScan = sink.closingScanForRun(folder, movedFiles);
            co_await sink.showListing(context, true);
            co_await std::move(closingScan);
        }
    } else {
        co_await sink.closingScanForRun(folder, false);
    }
    const QString outcome = summary.uploaded ? fixedTexts::uploadedCount.arg(*summary.uploaded)
                                             : fixedTexts::uploadSkippedNoRegistration;
    sink.log(fixedTexts::syncDone.arg(summary.localFiles).arg(summary.changedFiles)
             + outcome);
    releaseOnWorker(std::move(local), std::move(stored), std::move(listed));
    co_return summary;
}

QCoro::Task<int> uploadChangedFiles(SyncRunSetup setup, std::vector<LocalFileEntry> changed, QSet<QString> missing,
                                    std::shared_ptr<LocalSyncManifest> manifest, SyncRunSink& sink)
{
    const SyncContext& context = setup.context;
    if (!context.memberId || !context.folderId) {
        sink.log(fixedTexts::uploadNoSignIn);
        co_return 0;
    }
    if (context.localFolder.isEmpty()) {
        sink.log(fixedTexts::uploadNoFolder);
        co_return 0;
    }
    const qint64 member = *context.memberId;
    const qint64 folderId = *context.folderId;
    // Read with one query, and only when a file is to be checked against them: a large folder
    // holds a hundred thousand records.
    const QHash<QString, QString> records =
        changed.empty() ? QHash<QString, QString>() : setup.sessionStore->uploadRecords(folderId);
    std::vector<PlannedUpload> plan = planUploads(changed, missing, records, manifest ? *manifest : LocalSyncManifest());
    if (manifest) {
        for (const PlannedUpload& left : takeUploadsToHeldPaths(plan, *manifest))
            sink.log(fixedTexts::sameServerFileTaken
                     + loggedPath(left.entry.relPath) + QStringLiteral(" -> ") + loggedPath(left.serverPath));
    }
    const auto upload = [&](const PlannedUpload& planned, const TransferProgress& progress) {
        return uploadStep(context.service, setup.sessionStore, member, folderId, planned, manifest, progress);
    };
    const int count = co_await Propagator(sink).run(plan, upload);
    if (count > 0) {
        sink.log(fixedTexts::watchUploadDone.arg(count));
        // Only an upload changes the server's list; Sync now lists it again when it ends anyway.
        co_await sink.showListingAfterUploads(context, manifest);
    }
    co_await sink.showStorageUsage(context);
    co_return count;
}

}
