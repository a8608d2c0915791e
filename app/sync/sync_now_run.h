#pragma once

#include "sync/local_file_entry.h"
#include "sync/local_sync_manifest.h"
#include "sync/sync_engine.h"

#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

namespace dovetrail {

// What one Sync now found and did.
struct SyncNowSummary {
    std::size_t localFiles = 0;
    std::size_t changedFiles = 0;
    // None when the server folder could not be had: nothing was uploaded then.
    std::optional<int> uploaded;
};

// Sync now on the context's local folder and server folder, both ensured already: the folder is
// scanned while the service lists its files, the files changed since the last sync are uploaded
// (an edit of a file another member replaced kept aside first), the manifest saved and the
// folder and listing read once more. Its lines, from its first to its closing one, go to the sink.
QCoro::Task<SyncNowSummary> runSyncNow(SyncRunSetup setup, SyncRunSink& sink);

// Uploads each changed file the server lacks or whose upload record differs, under its server
// path (manifest: the manifest Sync now saves, whose server paths name files downloaded under other
// names, and which records the version each upload made); the count.
QCoro::Task<int> uploadChangedFiles(SyncRunSetup setup, std::vector<LocalFileEntry> changed, QSet<QString> missing,
                                    std::shared_ptr<LocalSyncManifest> manifest, SyncRunSink& sink);

}
