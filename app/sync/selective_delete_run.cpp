#include "sync/selective_delete_run.h"

#include "sync/closing_manifest.h"
#include "sync/file_steps.h"
#include "sync/manifest_store.h"
#include "sync/propagator.h"

namespace dovetrail {

QCoro::Task<int> runSelectiveDelete(SyncRunSetup setup, std::vector<ListedFile> deletable, LocalSyncManifest manifest,
                                    SyncRunSink& sink)
{
    SyncContext& context = setup.context;
    const qint64 member = context.memberId.value_or(0);
    sink.enterPhase(SyncPhase::deleting);
    // Each chosen file is tried on its own, a connection lost on one tried again on the next.
    context.service.unreachable.reset();
    const auto remove = [&](const ListedFile& file, const TransferProgress&) {
        return deleteStep(context.service, member, file, ConnectionLoss::refusesFile);
    };
    const int count = co_await Propagator(sink).run(deletable, remove);

    const QString folder = co_await sink.folderForRun(context);
    std::vector<LocalFileEntry> scanned = (co_await sink.scanForRun(folder)).entries;
    // A local file whose server copy was deleted is no synced copy of any server file: unrecorded,
    // it is kept as a conflict copy should another member's file later arrive under its name.
    QSet<QString> deletedPaths;
    for (const ListedFile& file : deletable)
        deletedPaths.insert(file.relPath);
    std::erase_if(scanned, [&](const LocalFileEntry& entry) {
        return deletedPaths.contains(manifest.serverPathOf(entry.relPath));
    });
    co_await ManifestStore(folder, setup.clock).save(closingManifest(scanned, manifest));
    co_await sink.showListing(context, true);
    co_await sink.showStorageUsage(context);
    co_return count;
}

}
