#include "sync/manifest_store.h"

#include "core/worker.h"
#include "sync/file_signature.h"
#include "sync/file_system.h"
#include "sync/path_rules.h"
#include "sync/placement_journal.h"

#include <chrono>
#include <memory>
#include <utility>

namespace dovetrail {

LocalSyncManifest buildLocalSyncManifest(const std::vector<LocalFileEntry>& entries)
{
    LocalSyncManifest manifest;
    manifest.reserve(entries.size());
    // Two entries whose paths compare equal share one slot: the later signature wins, the first
    // spelling stays.
    for (const LocalFileEntry& entry : entries)
        manifest.set(entry.relPath, localFileSignature(entry));
    return manifest;
}

ManifestStore::ManifestStore(QString folder, Clock clock)
    : folder_(std::move(folder)), file_(localSyncManifestFile(folder_)), clock_(std::move(clock))
{
}

QString ManifestStore::localSyncManifestFile(const QString& folder)
{
    return localSyncMetaDirectory(folder) + nativePathSeparator + QStringLiteral("manifest.json");
}

QCoro::Task<LocalSyncManifest> ManifestStore::load() const
{
    co_return (co_await read()).manifest;
}

QCoro::Task<StoredManifest> ManifestStore::read() const
{
    // Handed over by pointer: the worker's result is copied on its way back, and a copy of
    // 100,000 entries is not free.
    const auto stored = co_await onWorker([file = file_, folder = folder_] {
        const auto text = readFileIfPresent(file);
        auto read = std::make_shared<StoredManifest>();
        if (text)
            read->manifest = decodeLocalSyncManifest(*text);
        // A "/" is in a key of an earlier build's form, which a save writes in today's (or in a
        // server path that holds one, where writing again costs a save and nothing else).
        const bool todaysForm = text && !text->contains('/');
        read->asWritten = !applyPlacements(folder, read->manifest) && todaysForm;
        return read;
    });
    co_return std::move(*stored);
}

QCoro::Task<> ManifestStore::save(LocalSyncManifest manifest) const
{
    const auto now =
        std::chrono::sys_time<std::chrono::microseconds>(std::chrono::milliseconds(clock_().toMSecsSinceEpoch()));
    co_await onWorker([file = file_, folder = folder_, manifest = std::move(manifest), updatedAt = isoUtc(now)] {
        createDirectories(file.left(file.lastIndexOf(nativePathSeparator)));
        writeFileAtomically(file, encodeLocalSyncManifest(manifest, updatedAt));
        // Must come last: if the write throws, the journal survives and the next load still
        // applies it.
        removePlacements(folder);
    });
}

}
