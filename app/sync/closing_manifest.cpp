#include "sync/closing_manifest.h"

namespace dovetrail {

LocalSyncManifest closingManifest(const std::vector<LocalFileEntry>& scanned, const LocalSyncManifest& lastSync,
                                  const LocalSyncManifest& placed)
{
    LocalSyncManifest manifest;
    manifest.reserve(scanned.size());
    for (const LocalFileEntry& entry : scanned) {
        const LocalSyncManifest& record = placed.find(entry.relPath) ? placed : lastSync;
        if (const QString* signature = record.find(entry.relPath)) {
            manifest.set(entry.relPath, *signature);
            manifest.setServerPath(entry.relPath, record.serverPathOf(entry.relPath));
            if (const QString* version = record.serverVersion(entry.relPath))
                manifest.setServerVersion(entry.relPath, *version);
        }
    }
    return manifest;
}

}
