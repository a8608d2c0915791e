#pragma once

#include "core/clock.h"
#include "core/session_store.h"
#include "service/service_client.h"
#include "sync/file_failure.h"
#include "sync/local_sync_manifest.h"
#include "sync/propagator.h"
#include "sync/reconcile.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace dovetrail {

class DownloadSettler;

// The steps that plans carry out one file at a time (see Propagator). Each takes what it needs
// by value. A stop, and any failure not named here, ends the plan; which failures refuse only
// their file is fileRefusalFor's rule (file_failure.h).

// What each plan's item is to the propagator: its file and the bytes its transfer moves (the
// listing's word for a download; a deletion moves none).
inline const QString& plannedPath(const PlannedUpload& planned) { return planned.entry.relPath; }
inline qint64 plannedBytes(const PlannedUpload& planned) { return planned.entry.sizeBytes; }
inline const QString& plannedPath(const PlannedDownload& planned) { return planned.file.relPath; }
inline qint64 plannedBytes(const PlannedDownload& planned) { return planned.file.sizeBytes; }
inline const QString& plannedPath(const ListedFile& file) { return file.relPath; }
inline qint64 plannedBytes(const ListedFile&) { return 0; }

// Uploads one planned file into the server folder and records the upload, and in versions (when
// given) the server version it made. Skipped when the file is gone by now; refused when it
// cannot be read or the service refuses it.
QCoro::Task<FileOutcome> uploadStep(ServiceClient client, std::shared_ptr<SessionStore> records, qint64 memberId,
                                    qint64 folderId, PlannedUpload planned, std::shared_ptr<LocalSyncManifest> versions,
                                    TransferProgress progress);

// What a download needs to keep local files whose edits the server may lack: the last sync's
// manifest, the conflict copy's label in the language in effect, the clock the copy's name takes
// its time from, and, shared by the steps of one download, the count of copies kept and the
// signature each file had as the download left it (by the path the scan gives it), so that an
// edit made after that still counts as one, with the server path and version it came from.
struct LocalEditGuard {
    std::shared_ptr<const LocalSyncManifest> manifest;
    qint64 memberId = 0;
    QString copyLabel;
    Clock clock;
    std::shared_ptr<int> copiesKept;
    std::shared_ptr<LocalSyncManifest> placed;
};

// Fetches one planned file and leaves its placement running: flushed to the disk and moved over
// its target while the next files transfer. A local file there with the same bytes stays as it
// is; one that may hold edits the server lacks (see mayHoldUnsyncedEdits) is first renamed to a
// conflict copy beside it, which the outcome's note names. Refused when another listed file takes its place,
// when the service refuses it, when the way to the target leads out of the folder, or when the
// local file cannot be kept aside. The settler, made for the plan, puts the file in place.
QCoro::Task<TransferResult> downloadStep(ServiceClient client, std::shared_ptr<DownloadSettler> settler, QString folder,
                                         PlannedDownload planned, LocalEditGuard guard, TransferProgress progress);

// Removes one file from the server folder on the member's behalf. Refused when the service
// answers with a failure, and when the connection is lost or times out if connectionLoss says so.
QCoro::Task<FileOutcome> deleteStep(ServiceClient client, qint64 memberId, ListedFile file,
                                    ConnectionLoss connectionLoss);

}
