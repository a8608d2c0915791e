#pragma once

#include "core/session_store.h"
#include "service/service_client.h"
#include "sync/propagator.h"
#include "sync/reconcile.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace dovetrail {

// The steps that plans carry out one file at a time (see Propagator). Each takes what it needs
// by value. A stop, and any failure not named here, ends the plan.

// What each plan's item is to the propagator: its file and the bytes its transfer moves (the
// listing's word for a download; a deletion moves none).
inline const QString& plannedPath(const PlannedUpload& planned) { return planned.entry.relPath; }
inline qint64 plannedBytes(const PlannedUpload& planned) { return planned.entry.sizeBytes; }
inline const QString& plannedPath(const PlannedDownload& planned) { return planned.file.relPath; }
inline qint64 plannedBytes(const PlannedDownload& planned) { return planned.file.sizeBytes; }
inline const QString& plannedPath(const ListedFile& file) { return file.relPath; }
inline qint64 plannedBytes(const ListedFile&) { return 0; }

// Uploads one planned file into the server folder and records the upload. Skipped when the
// file is gone by now; refused when it cannot be read or the service refuses it.
QCoro::Task<FileOutcome> uploadStep(ServiceClient client, std::shared_ptr<SessionStore> records, qint64 memberId,
                                    qint64 folderId, PlannedUpload planned, TransferProgress progress);

// Fetches one planned file into the folder and moves it over its target. Refused when another
// listed file takes its place, when the service refuses it, or when the way to the target
// leads out of the folder.
QCoro::Task<FileOutcome> downloadStep(ServiceClient client, qint64 memberId, QString folder, PlannedDownload planned,
                                      TransferProgress progress);

// What a lost connection or a time-out does to a deletion: the clean-up ends, while a
// selective delete goes on with the next file.
enum class TransportFailure { endsPlan, refusesFile };
// Removes one file from the server folder on the member's behalf. Refused when the service
// answers with a failure.
QCoro::Task<FileOutcome> deleteStep(ServiceClient client, qint64 memberId, ListedFile file, TransportFailure policy);

}
