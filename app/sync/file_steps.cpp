/*
 * Runs one upload, download or deletion at a time as a coroutine and sorts its failures: those
 * that concern just the file become a refused outcome, the others leave as exceptions and end the
 * plan. A download has two halves. The first awaits the transfer and returns with a second task
 * still open, which has the settler put the content in place. Bookkeeping follows success alone,
 * in records and manifests shared through pointers with the caller and the plan's other steps.
 */
#include "sync/file_steps.h"

#include "core/app_error.h"
#include "core/fixed_texts.h"
#include "sync/conflict_copy.h"
#include "sync/download_settler.h"
#include "sync/download_transfer.h"
#include "sync/file_signature.h"
#include "sync/path_rules.h"
#include "sync/reconcile.h"
#include "sync/server_version.h"
#include "sync/upload_transfer.h"

#include <QFileInfo>

#include <exception>
#include <optional>
#include <utility>

namespace dovetrail {

namespace {

// Within a catch: the file refused for the failure it took in, or that failure rethrown when it
// ends the plan.
FileOutcome refusedOrRethrown(const QString& failure, const QString& relPath, ConnectionLoss connectionLoss)
{
    // Needs an exception in flight: outside a handler current_exception() is null, which
    // fileRefusalFor must not rethrow.
    const std::optional<FileRefusal> refusal = fileRefusalFor(std::current_exception(), connectionLoss);
    if (!refusal)
        throw;
    return FileOutcome::refused(failure, relPath, refusal->reason, refusal->permissionProblem);
}

// Puts fetched content in place; the file's outcome.
QCoro::Task<FileOutcome> placeDownload(std::shared_ptr<DownloadSettler> settler,
                                       std::shared_ptr<TemporaryDownload> content, QString folder, QString target,
                                       QString relPath, QString version, QString localPath,
                                       std::optional<QString> recorded, LocalEditGuard guard, QDateTime time,
                                       const Cancellation* cancellation)
{
    // Everything is held by value because downloadStep has usually returned by now; only the
    // cancellation is a bare pointer and must outlive this task. relPath is copied, not moved, as
    // the outcomes below still need it.
    const Placement placement = co_await settler->place(
        {std::move(content), relPath, std::move(folder), std::move(target), std::move(recorded), guard.copyLabel, time},
        cancellation);
    if (placement.refusal)
        co_return FileOutcome::refused(fixedTexts::downloadFileFailed, relPath, *placement.refusal, placement.permissionProblem);
    // Keyed by the local path, with the server's own spelling stored beside it, since the two can
    // differ.
    if (placement.signature) {
        guard.placed->set(localPath, *placement.signature);
        guard.placed->setServerPath(localPath, relPath);
        guard.placed->setServerVersion(localPath, version);
    }
    if (!placement.keptCopy)
        co_return FileOutcome::done();
    ++*guard.copiesKept;
    co_return FileOutcome::done(fixedTexts::copyKept + loggedPath(relPath) + QStringLiteral(" -> ")
                                + loggedPath(*placement.keptCopy));
}

}

QCoro::Task<FileOutcome> uploadStep(ServiceClient client, std::shared_ptr<SessionStore> records, qint64 memberId,
                                    qint64 folderId, PlannedUpload planned, std::shared_ptr<LocalSyncManifest> versions,
                                    TransferProgress progress)
{
    // Refers into the by-value parameter, which lives in the coroutine's frame, so it stays valid
    // across the co_await.
    const LocalFileEntry& entry = planned.entry;
    if (!QFileInfo::exists(entry.fullPath()))
        co_return FileOutcome::skipped();
    const QUrl url = client.fileUploadUrl(memberId, folderId, planned.serverPath, isoUtc(entry.lastModified));
    client.requireOpen();
    std::optional<ApiResponse> response;
    try {
        response = co_await uploadFile(client.network, url, client.binaryHeaders, entry.fullPath(),
                                       client.timeouts.transferStall, client.cancellation, std::move(progress));
    } catch (const FileReadError&) {
        // An unreadable file is refused whatever the last argument says. Lost connections and
        // time-outs aren't caught here, so they end the plan.
        co_return refusedOrRethrown(fixedTexts::readFailed, entry.relPath, ConnectionLoss::endsPlan);
    }
    // Comes before the status test, so that an exception from it leaves the step instead of the
    // answer counting as one file's refusal.
    client.requireAcceptedSession(*response);
    if (!response->succeeded())
        co_return FileOutcome::refused(fixedTexts::uploadFailed, entry.relPath, apiErrorMessage(*response));
    // The plan's signature, not one made now: a file edited during the upload then differs from it
    // in size or time and isn't taken for uploaded.
    records->recordUpload(folderId, entry.fullPath(), planned.signature);
    if (versions)
        versions->setServerVersion(entry.relPath, serverVersion(memberId, entry.sizeBytes));
    co_return FileOutcome::done();
}

QCoro::Task<TransferResult> downloadStep(ServiceClient client, std::shared_ptr<DownloadSettler> settler, QString folder,
                                         PlannedDownload planned, LocalEditGuard guard, TransferProgress progress)
{
    const ListedFile& file = planned.file;
    if (planned.takenBy)
        co_return TransferResult{FileOutcome::refused(
            fixedTexts::downloadFileFailed, file.relPath,
            fixedTexts::sameLocalFileTaken + loggedPath(*planned.takenBy)),
                                 std::nullopt};
    // Scans skip that directory and temporary files live there, so a listed file must not land in
    // it.
    if (planned.intoMetaDirectory)
        co_return TransferResult{
            FileOutcome::refused(fixedTexts::downloadFileFailed, file.relPath,
                                 fixedTexts::metaFolderPathHead + localSyncMetaDirectoryName
                                     + fixedTexts::metaFolderPathTail),
            std::nullopt};
    client.requireOpen();
    // The size test picks the small route up to and including 262144 bytes (256 << 10); a listed
    // size of 262145 goes the large way.
    DownloadResult result = co_await fetchDownload(
        {client.network, client.fileDownloadUrl(file.id, guard.memberId), client.jsonHeaders,
         client.timeouts.transferStall, client.cancellation},
        file.sizeBytes <= TemporaryDownload::heldLimit, localSyncMetaDirectory(folder), std::move(progress));
    client.requireAcceptedSession(result.response);
    if (!result.response.succeeded())
        co_return TransferResult{
            FileOutcome::refused(fixedTexts::downloadFileFailed, file.relPath, apiErrorMessage(result.response)), std::nullopt};
    // The manifest knows the file by the path the scan gives it, which the target is.
    QString localPath = serviceRelativePath(relativePath(folder, planned.target));
    const QString* recorded = guard.manifest->find(localPath);
    // Copied out of the manifest, because the placement outlives this step and the value may be
    // reset below.
    std::optional<QString> signature = recorded ? std::optional<QString>(*recorded) : std::nullopt;
    // Unchanged since the last sync, the file may still be the last copy of this member's upload.
    if (ownUploadGoneFromServer(*guard.manifest, localPath, file.id, guard.memberId))
        signature.reset();
    // Read before the call below, which moves guard away; arguments are evaluated in no fixed
    // order.
    const QDateTime time = guard.clock();
    // Not awaited: a QCoro task starts at once, so the placement is already under way while the
    // caller goes on to the next transfer.
    co_return TransferResult{{},
                             placeDownload(std::move(settler), std::move(result.content), folder, planned.target,
                                           file.relPath, file.version, std::move(localPath), std::move(signature),
                                           std::move(guard), time, client.cancellation)};
}

QCoro::Task<FileOutcome> deleteStep(ServiceClient client, qint64 memberId, ListedFile file,
                                    ConnectionLoss connectionLoss)
{
    std::optional<ApiResponse> response;
    try {
        response = co_await client.deleteFile(file.id, memberId);
    } catch (const TimeoutError&) {
        // With refusesFile this gives a refusal carrying the failure's text; with endsPlan the
        // same exception goes on to the caller.
        co_return refusedOrRethrown(fixedTexts::deleteFailed, file.relPath, connectionLoss);
    } catch (const NetworkError&) {
        co_return refusedOrRethrown(fixedTexts::deleteFailed, file.relPath, connectionLoss);
    }
    if (!response->succeeded())
        co_return FileOutcome::refused(fixedTexts::deleteFailed, file.relPath, apiErrorMessage(*response));
    co_return FileOutcome::done();
}

}
