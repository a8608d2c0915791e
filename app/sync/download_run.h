#pragma once

#include "sync/sync_engine.h"

#include <qcoro/qcorotask.h>

#include <optional>

namespace dovetrail {

// What one download from the server did.
struct DownloadSummary {
    // None when it failed (logged as its failure); a stop is thrown instead.
    std::optional<int> downloaded;
    // The local files with edits the server lacked, kept as conflict copies.
    int conflictCopies = 0;
};

// Downloads the files the context's server folder lists into its local folder, both ensured
// already, for the signed-in member: local files changed since the last sync are kept as conflict copies first, the
// manifest then records what the download left. Its lines, from its first to its closing or
// failure line, go to the sink.
QCoro::Task<DownloadSummary> runDownload(SyncRunSetup setup, SyncRunSink& sink);

}
