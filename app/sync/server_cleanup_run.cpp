#include "sync/server_cleanup_run.h"

#include "core/fixed_texts.h"
#include "core/operation_stop.h"
#include "service/error_text.h"
#include "sync/file_steps.h"
#include "sync/listing_readers.h"
#include "sync/propagator.h"
#include "sync/reconcile.h"

namespace dovetrail {

QCoro::Task<std::optional<int>> deleteRemoteFilesMissingLocally(SyncRunSetup setup, std::vector<LocalFileEntry> entries,
                                                                 SyncRunSink& sink)
{
    const SyncContext& context = setup.context;
    if (!context.memberId || !context.folderId) {
        sink.log(fixedTexts::cleanupNoSignIn);
        co_return 0;
    }
    if (context.localFolder.isEmpty()) {
        sink.log(fixedTexts::cleanupNoFolder);
        co_return 0;
    }
    const qint64 member = *context.memberId;
    // The scan's own relative paths (recomputed against a folder, a nested file would look
    // missing), and the server path of each file a download placed under another name.
    const QSet<QString> localPaths =
        serverPathsOfLocalFiles(entries, co_await loadStoredManifest(context.localFolder, setup.clock, sink));
    try {
        // The whole listing is read before anything is deleted: a listing found malformed part of
        // the way through deletes nothing.
        sink.enterPhase(SyncPhase::listing);
        const std::vector<ListedFile> listed =
            deletableFiles(co_await context.service.listFiles(member, context.folderId));
        const std::vector<ListedFile> missing = remoteFilesMissingLocally(listed, localPaths, context.localFolder);
        const auto remove = [&](const ListedFile& file, const TransferProgress&) {
            return deleteStep(context.service, member, file, ConnectionLoss::endsPlan);
        };
        sink.enterPhase(SyncPhase::deleting);
        const int count = co_await Propagator(sink).run(missing, remove);
        if (count > 0)
            sink.log(fixedTexts::cleanupDeleted.arg(count));
        co_await sink.showStorageUsage(context);
        co_return count;
    } catch (...) {
        rethrowIfStopped(std::current_exception());
        sink.runFailed(fixedTexts::cleanupFailed + userErrorMessage(std::current_exception()));
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<int>> runServerCleanup(SyncRunSetup setup, SyncRunSink& sink)
{
    const SyncContext& context = setup.context;
    sink.enterPhase(SyncPhase::scanning);
    // A file the scan could not see is not missing: with the folder gone (an unplugged drive, say)
    // or a directory unreadable, the clean-up would delete every member's server copies of it.
    ScannedFolder scan = co_await sink.scanForRun(context.localFolder);
    if (!scan.wholeFolderRead && !context.localFolder.isEmpty()) {
        sink.runFailed(fixedTexts::cleanupStoppedUnread);
        co_await sink.showStorageUsage(context);
        co_return std::nullopt;
    }
    const std::optional<int> deleted = co_await deleteRemoteFilesMissingLocally(setup, std::move(scan.entries), sink);
    // A failed clean-up has said so and ends there; it completed nothing.
    if (!deleted)
        co_return std::nullopt;
    co_await sink.showStorageUsage(context);
    sink.log(fixedTexts::cleanupDone.arg(*deleted));
    co_return deleted;
}

}
