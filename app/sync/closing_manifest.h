#pragma once

#include "sync/local_file_entry.h"
#include "sync/local_sync_manifest.h"

#include <vector>

namespace dovetrail {

// The manifest an operation that uploads nothing (a download, a selective delete) saves when it
// ends: for each file its closing scan found, the signature the operation placed it with, else
// the last sync's record, else none, each with its server path and version. A file made or edited since the
// last sync and not replaced stays unsynced, so Sync now still uploads it and a later download
// still keeps it as a conflict copy; recording its new signature would pass it off as the
// server's.
LocalSyncManifest closingManifest(const std::vector<LocalFileEntry>& scanned, const LocalSyncManifest& lastSync,
                                  const LocalSyncManifest& placed = LocalSyncManifest());

}
