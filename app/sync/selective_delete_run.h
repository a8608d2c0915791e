#pragma once

#include "sync/local_sync_manifest.h"
#include "sync/reconcile.h"
#include "sync/sync_engine.h"

#include <qcoro/qcorotask.h>

#include <vector>

namespace dovetrail {

// Deletes the signed-in member's chosen server files (each under the relative path of its local file), the
// local files staying; manifest is as read when they were chosen. Each file is tried on
// its own. The manifest then forgets the deleted files' server copies, and the folder and listing
// are read once more. The count of files deleted.
QCoro::Task<int> runSelectiveDelete(SyncRunSetup setup, std::vector<ListedFile> deletable, LocalSyncManifest manifest,
                                    SyncRunSink& sink);

}
