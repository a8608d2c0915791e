#include "sync/file_steps.h"

#include "core/app_error.h"
#include "core/worker.h"
#include "service/error_text.h"
#include "sync/conflict_copy.h"
#include "sync/download_transfer.h"
#include "sync/file_signature.h"
#include "sync/path_rules.h"
#include "sync/upload_transfer.h"

#include <QFileInfo>

#include <exception>
#include <optional>
#include <utility>

namespace dovetrail {

namespace {

const QString uploadFailed = QStringLiteral("파일 업로드 실패: ");
const QString readFailed = QStringLiteral("파일 읽기 실패: ");
const QString downloadFailed = QStringLiteral("서버 파일 내려받기 실패: ");
const QString deleteFailed = QStringLiteral("서버 파일 삭제 실패: ");

const QString copyKept = QStringLiteral("충돌 사본 보관: ");
const QString copyFailed = QStringLiteral("로컬 파일을 충돌 사본으로 보관하지 못해 그대로 두었습니다: ");

// How a fetched file took its place: refused (only this file, by the server, for a link out of
// the folder on the way to it, or for a local file that could not be kept aside), or placed,
// with the name of the conflict copy kept of the file it replaced. Any other failure is thrown.
struct Placement {
    std::optional<QString> refusal;
    bool permissionProblem = false;
    std::optional<QString> keptCopy;
};

Placement refusedPlacement(QString reason, bool permissionProblem = false)
{
    return {std::move(reason), permissionProblem, std::nullopt};
}

// A local file with the same bytes stays as it is. Otherwise the local file at the target is
// kept as a conflict copy when it may hold edits, and the fetched file takes the target. A
// failure after the copy was made puts the local file back when nothing has taken its place.
Placement placeFetchedFile(const QString& folder, const QString& target, TemporaryDownload& content,
                           const std::optional<QString>& recorded, const QString& label, const QDateTime& time)
{
    prepareTargetDirectories(folder, target);
    if (content.sameContentAs(target)) {
        content.discard();
        return {};
    }
    content.finish();
    Placement placement;
    if (mayHoldUnsyncedEdits(target, recorded)) {
        try {
            placement.keptCopy = keepConflictCopy(target, label, time);
        } catch (const FileSystemError&) {
            const std::exception_ptr error = std::current_exception();
            return refusedPlacement(copyFailed + diagnosticErrorMessage(error), isPermissionError(error));
        }
    }
    try {
        content.moveTo(target);
    } catch (...) {
        if (placement.keptCopy)
            restoreConflictCopy(target.left(target.lastIndexOf(nativePathSeparator) + 1) + *placement.keptCopy, target);
        throw;
    }
    return placement;
}

// Puts fetched content in place; the file's outcome.
QCoro::Task<FileOutcome> settleDownload(std::shared_ptr<TemporaryDownload> content, QString folder, QString target,
                                        QString relPath, std::optional<QString> recorded, LocalEditKeeping keeping,
                                        QDateTime time)
{
    const auto place = [folder, target, content, recorded, label = keeping.copyLabel, time] {
        try {
            const Placement placement = placeFetchedFile(folder, target, *content, recorded, label, time);
            if (placement.refusal)
                content->discard();
            return placement;
        } catch (...) {
            content->discard();
            throw;
        }
    };
    Placement placement;
    try {
        placement = co_await onWorker(place, diskWaitPool());
    } catch (const OutsideFolderError& refusal) {
        placement = refusedPlacement(refusal.text());
    }
    if (placement.refusal)
        co_return FileOutcome::refused(downloadFailed, relPath, *placement.refusal, placement.permissionProblem);
    if (!placement.keptCopy)
        co_return FileOutcome::done();
    ++*keeping.copiesKept;
    co_return FileOutcome::done(copyKept + relPath + QStringLiteral(" -> ") + *placement.keptCopy);
}

}

QCoro::Task<FileOutcome> uploadStep(ServiceClient client, std::shared_ptr<SessionStore> records, qint64 memberId,
                                    qint64 folderId, PlannedUpload planned, TransferProgress progress)
{
    const LocalFileEntry& entry = planned.entry;
    if (!QFileInfo::exists(entry.fullPath()))
        co_return FileOutcome::skipped();
    const QUrl url = client.fileUploadUrl(memberId, folderId, entry.relPath, isoUtc(entry.lastModified));
    client.requireOpen();
    std::optional<ApiResponse> response;
    try {
        response = co_await uploadFile(client.network, url, client.binaryHeaders, entry.fullPath(),
                                       client.timeouts.transferStall, client.cancellation, std::move(progress));
    } catch (const FileReadError&) {
        const std::exception_ptr error = std::current_exception();
        co_return FileOutcome::refused(readFailed, entry.relPath, diagnosticErrorMessage(error),
                                       isPermissionError(error));
    }
    client.requireAcceptedSession(*response);
    if (!response->succeeded())
        co_return FileOutcome::refused(uploadFailed, entry.relPath, apiErrorMessage(*response));
    records->recordUpload(folderId, entry.fullPath(), planned.signature);
    co_return FileOutcome::done();
}

QCoro::Task<Transferred> downloadStep(ServiceClient client, qint64 memberId, QString folder, PlannedDownload planned,
                                      LocalEditKeeping keeping, TransferProgress progress)
{
    const ListedFile& file = planned.file;
    if (planned.takenBy)
        co_return Transferred{FileOutcome::refused(
            downloadFailed, file.relPath,
            QStringLiteral("같은 로컬 파일로 내려받는 다른 서버 파일이 있어 건너뛰었습니다: ") + *planned.takenBy),
                              std::nullopt};
    client.requireOpen();
    DownloadResult result = co_await downloadFile(client.network, client.fileDownloadUrl(file.id, memberId),
                                                  client.jsonHeaders, localSyncMetaDirectory(folder),
                                                  client.timeouts.transferStall, client.cancellation,
                                                  std::move(progress));
    client.requireAcceptedSession(result.response);
    if (!result.response.succeeded())
        co_return Transferred{FileOutcome::refused(downloadFailed, file.relPath, apiErrorMessage(result.response)),
                              std::nullopt};
    // The manifest knows the file by the path the scan gives it, which the target is.
    const QString* recorded = keeping.manifest->find(serviceRelativePath(relativePath(folder, planned.target)));
    std::optional<QString> signature = recorded ? std::optional<QString>(*recorded) : std::nullopt;
    const QDateTime time = keeping.clock();
    co_return Transferred{{}, settleDownload(std::move(result.content), folder, planned.target, file.relPath,
                                             std::move(signature), std::move(keeping), time)};
}

QCoro::Task<FileOutcome> deleteStep(ServiceClient client, qint64 memberId, ListedFile file, TransportFailure policy)
{
    std::optional<ApiResponse> response;
    std::exception_ptr failure;
    try {
        response = co_await client.deleteFile(file.id, memberId);
    } catch (const TimeoutError&) {
        failure = std::current_exception();
    } catch (const NetworkError&) {
        failure = std::current_exception();
    }
    if (failure) {
        if (policy == TransportFailure::endsPlan)
            std::rethrow_exception(failure);
        co_return FileOutcome::refused(deleteFailed, file.relPath, diagnosticErrorMessage(failure));
    }
    if (!response->succeeded())
        co_return FileOutcome::refused(deleteFailed, file.relPath, apiErrorMessage(*response));
    co_return FileOutcome::done();
}

}
