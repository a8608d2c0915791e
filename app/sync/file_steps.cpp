#include "sync/file_steps.h"

#include "core/app_error.h"
#include "core/worker.h"
#include "service/error_text.h"
#include "sync/download_transfer.h"
#include "sync/file_signature.h"
#include "sync/path_rules.h"
#include "sync/upload_transfer.h"

#include <QFileInfo>

#include <exception>
#include <optional>

namespace dovetrail {

namespace {

const QString uploadFailed = QStringLiteral("파일 업로드 실패: ");
const QString readFailed = QStringLiteral("파일 읽기 실패: ");
const QString downloadFailed = QStringLiteral("서버 파일 내려받기 실패: ");
const QString deleteFailed = QStringLiteral("서버 파일 삭제 실패: ");

// Why the file was left out when only this file is refused (by the server, or for a link out
// of the folder on the way to it); any other failure is thrown.
QCoro::Task<std::optional<QString>> fetchIntoPlace(ServiceClient client, QUrl url, QString folder, QString target)
{
    try {
        co_await onWorker([folder, target] { prepareTargetDirectories(folder, target, false); });
    } catch (const OutsideFolderError& refusal) {
        co_return refusal.text();
    }
    client.requireOpen();
    DownloadResult result = co_await downloadFile(client.network, std::move(url), client.jsonHeaders,
                                                  localSyncMetaDirectory(folder), client.timeouts.transferStall,
                                                  client.cancellation);
    client.requireAcceptedSession(result.response);
    if (!result.response.succeeded())
        co_return apiErrorMessage(result.response);
    try {
        co_await onWorker([folder, target, content = result.content] {
            try {
                prepareTargetDirectories(folder, target, true);
                content->moveTo(target);
            } catch (...) {
                content->discard();
                throw;
            }
        });
    } catch (const OutsideFolderError& refusal) {
        co_return refusal.text();
    }
    co_return std::nullopt;
}

}

QCoro::Task<FileOutcome> uploadStep(ServiceClient client, std::shared_ptr<SessionStore> records, qint64 memberId,
                                    qint64 folderId, PlannedUpload planned)
{
    const LocalFileEntry& entry = planned.entry;
    if (!QFileInfo::exists(entry.fullPath))
        co_return FileOutcome::skipped();
    const QUrl url = client.fileUploadUrl(memberId, folderId, entry.relPath, isoUtc(entry.lastModified));
    client.requireOpen();
    std::optional<ApiResponse> response;
    try {
        response = co_await uploadFile(client.network, url, client.binaryHeaders, entry.fullPath,
                                       client.timeouts.transferStall, client.cancellation);
    } catch (const FileReadError&) {
        const std::exception_ptr error = std::current_exception();
        co_return FileOutcome::refused(readFailed, entry.relPath, diagnosticErrorMessage(error),
                                       isPermissionError(error));
    }
    client.requireAcceptedSession(*response);
    if (!response->succeeded())
        co_return FileOutcome::refused(uploadFailed, entry.relPath, apiErrorMessage(*response));
    records->recordUpload(folderId, entry.fullPath, planned.signature);
    co_return FileOutcome::done();
}

QCoro::Task<FileOutcome> downloadStep(ServiceClient client, qint64 memberId, QString folder, PlannedDownload planned)
{
    const ListedFile& file = planned.file;
    if (planned.takenBy)
        co_return FileOutcome::refused(
            downloadFailed, file.relPath,
            QStringLiteral("같은 로컬 파일로 내려받는 다른 서버 파일이 있어 건너뛰었습니다: ") + *planned.takenBy);
    const QUrl url = client.fileDownloadUrl(file.id, memberId);
    const std::optional<QString> refusal = co_await fetchIntoPlace(client, url, folder, planned.target);
    if (refusal)
        co_return FileOutcome::refused(downloadFailed, file.relPath, *refusal);
    co_return FileOutcome::done();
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
