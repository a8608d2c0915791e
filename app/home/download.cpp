#include "core/operation_stop.h"
#include "core/worker.h"
#include "home/desktop_home_state.h"
#include "service/error_text.h"
#include "sync/file_download.h"
#include "sync/file_operations.h"
#include "sync/path_rules.h"
#include "sync/reconcile.h"

#include <nlohmann/json.hpp>

#include <optional>

namespace dovetrail {

namespace {

QString sameTargetReason(const QString& other)
{
    return QStringLiteral("같은 로컬 파일로 내려받는 다른 서버 파일이 있어 건너뛰었습니다: ") + other;
}

// Fetches one file and moves it over its target. Returns why the file was left out when only
// this file is refused (by the server, or for a link out of the folder on the way to it); any
// other failure ends the whole download and is thrown.
QCoro::Task<std::optional<QString>> fetchIntoPlace(const ServiceAccess& service, QUrl url, QString folder, QString target)
{
    try {
        co_await onWorker([folder, target] { prepareTargetDirectories(folder, target, false); });
    } catch (const OutsideFolderError& refusal) {
        co_return refusal.text();
    }
    service.requireOpen();
    DownloadResult result = co_await downloadFile(service.network, std::move(url), service.jsonHeaders,
                                                  localSyncMetaDirectory(folder), service.timeouts.transferStall,
                                                  service.cancellation);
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

QCoro::Task<> DesktopHomeState::downloadRemoteFilesToLocal()
{
    const auto hold = holdTask();
    SyncContext context = syncContext();
    if (!context.memberId) {
        log(QStringLiteral("서버 기준 내려받기 불가: 로그인 정보가 없습니다."));
        co_return;
    }
    const qint64 member = *context.memberId;
    context.localFolder = co_await ensureSharedFolder(context);
    context.folderId = co_await ensureRemoteSyncFolder(context);
    const QString& folder = context.localFolder;
    if (!context.folderId) {
        log(QStringLiteral("서버 기준 내려받기 불가: 그룹 공유폴더 ID가 없습니다."));
        co_return;
    }
    log(QStringLiteral("서버 기준 내려받기 시작: ") + folder);
    co_await onWorker([directory = localSyncMetaDirectory(folder)] { removeLeftoverPartFiles(directory); });
    try {
        const nlohmann::json listing = co_await fetchRemoteListing(context, *context.folderId);
        int count = 0;
        for (const PlannedDownload& planned : planDownloads(listedFiles(listing, fetchableFile), folder)) {
            const ListedFile& file = planned.file;
            std::optional<QString> refusal;
            if (planned.takenBy) {
                refusal = sameTargetReason(*planned.takenBy);
            } else {
                const QUrl url = withQuery(context.service.uri(QStringLiteral("/sync/files/%1/download").arg(file.id)),
                                           {{QStringLiteral("member_id"), QString::number(member)}});
                refusal = co_await fetchIntoPlace(context.service, url, folder, planned.target);
            }
            if (refusal) {
                log(QStringLiteral("서버 파일 내려받기 실패: ") + file.relPath + QLatin1Char(' ') + *refusal);
                continue;
            }
            ++count;
        }
        const std::vector<LocalFileEntry> entries = co_await scanFolder(folder);
        co_await saveLocalSyncManifest(folder, buildLocalSyncManifest(entries));
        co_await refreshRemoteFiles(context, true);
        co_await refreshStorageUsage(context);
        log(QStringLiteral("서버 기준 내려받기 완료: ") + QString::number(count) + QStringLiteral("개"));
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        rethrowIfStopped(error);
        log(QStringLiteral("서버 기준 내려받기 실패: ") + diagnosticErrorMessage(error));
        if (isPermissionError(error))
            log(permissionHintMessage());
    }
}

}
