/*
 * Keeps a record of each file's signature by relative path, in manifest.json inside the folder's
 * meta directory. The overloads without a folder first ask ensureSharedFolder for one; the others
 * use the path they are given. Reads and writes run on the worker. A failed read is logged and
 * gives an empty manifest, while a failed write is not caught here.
 */
#include "core/worker.h"
#include "home/desktop_home_state.h"
#include "service/error_text.h"
#include "sync/file_operations.h"
#include "sync/file_signature.h"
#include "sync/path_rules.h"

#include <memory>

namespace dovetrail {

namespace {

void writeManifest(const QString& file, const LocalSyncManifest& manifest, const QString& updatedAt)
{
    // The text before the last separator is the meta directory, which may not exist before the
    // first save.
    createDirectories(file.left(file.lastIndexOf(nativePathSeparator)));
    writeFileAtomically(file, encodeLocalSyncManifest(manifest, updatedAt));
}

LocalSyncManifest readManifest(const QString& file)
{
    const auto text = readFileIfPresent(file);
    // A file that is not there yet gives an empty manifest without a log line.
    return text ? decodeLocalSyncManifest(*text) : LocalSyncManifest();
}

}

QCoro::Task<QString> DesktopHomeState::localSyncManifestFile()
{
    const auto hold = holdTask();
    co_return localSyncManifestFile(co_await ensureSharedFolder());
}

QString DesktopHomeState::localSyncManifestFile(const QString& folder)
{
    return localSyncMetaDirectory(folder) + nativePathSeparator + QStringLiteral("manifest.json");
}

LocalSyncManifest DesktopHomeState::buildLocalSyncManifest(const std::vector<LocalFileEntry>& entries)
{
    LocalSyncManifest manifest;
    manifest.reserve(entries.size());
    for (const LocalFileEntry& entry : entries)
        manifest.set(entry.relPath, localFileSignature(entry));
    return manifest;
}

QCoro::Task<> DesktopHomeState::saveLocalSyncManifest(LocalSyncManifest manifest)
{
    const auto hold = holdTask();
    co_await saveLocalSyncManifest(co_await ensureSharedFolder(), std::move(manifest));
}

QCoro::Task<> DesktopHomeState::saveLocalSyncManifest(QString folder, LocalSyncManifest manifest)
{
    const auto hold = holdTask();
    const QString file = localSyncManifestFile(folder);
    // The clock counts milliseconds, so the microsecond value ends in three zeros: 1,500 ms
    // becomes 1,500,000.
    const auto now = std::chrono::sys_time<std::chrono::microseconds>(
        std::chrono::milliseconds(services_.clock().toMSecsSinceEpoch()));
    // The time text is made before the hand-over, so the worker uses its own captured values and
    // does not touch this object.
    co_await onWorker([file, manifest = std::move(manifest), updatedAt = isoUtc(now)] {
        writeManifest(file, manifest, updatedAt);
    });
}

QCoro::Task<LocalSyncManifest> DesktopHomeState::loadLocalSyncManifest()
{
    const auto hold = holdTask();
    // The folder is settled outside the other overload's try block, so having no group selected
    // throws here instead of giving an empty manifest.
    co_return co_await loadLocalSyncManifest(co_await ensureSharedFolder());
}

QCoro::Task<LocalSyncManifest> DesktopHomeState::loadLocalSyncManifest(QString folder)
{
    const auto hold = holdTask();
    const QString file = localSyncManifestFile(folder);
    try {
        // Handed over by pointer: the worker's result is copied on its way back, and a copy of
        // 100,000 entries is not free.
        const auto read = co_await onWorker([file] { return std::make_shared<LocalSyncManifest>(readManifest(file)); });
        // The pointer is const but the manifest it points to is not, so this moves the entries
        // out.
        co_return std::move(*read);
    } catch (...) {
        log(QStringLiteral("로컬 동기화 기록 읽기 실패: ") + diagnosticErrorMessage(std::current_exception()));
    }
    co_return LocalSyncManifest();
}

}
