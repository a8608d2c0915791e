#pragma once

#include "sync/local_file_entry.h"
#include "sync/sync_engine.h"

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace dovetrail {

// Deletes the server files whose relative path is not among these local entries (nor the server
// path a download placed one of them from); the count, none when the clean-up failed. Never
// throws but a stop: failures are the sink's failure line.
QCoro::Task<std::optional<int>> deleteRemoteFilesMissingLocally(SyncRunSetup setup, std::vector<LocalFileEntry> entries,
                                                                 SyncRunSink& sink);

// The clean-up of the context's server folder against its local folder: the folder is scanned
// and, only when every file and directory of it was read, the server files it lacks are deleted;
// the count, none when it stopped short or failed (said so). Its lines, to its closing one, go
// to the sink.
QCoro::Task<std::optional<int>> runServerCleanup(SyncRunSetup setup, SyncRunSink& sink);

}
