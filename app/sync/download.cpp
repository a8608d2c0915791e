/*
 * Downloads the files of the remote listing into the shared folder, one at a time. The main
 * coroutine secures the local folder and the remote folder id, then passes each usable listing
 * item to fetchIntoPlace, which downloads into the sync metadata directory and moves the result to
 * its target. A refusal of one file is returned as text, logged and skipped; other errors are
 * thrown and end the run. File system work goes through onWorker.
 */
#include "core/desktop_home_state.h"
#include "core/worker.h"
#include "service/error_text.h"
#include "service/json_readers.h"
#include "sync/file_download.h"
#include "sync/file_operations.h"
#include "sync/path_rules.h"
#include "sync/safe_local_path.h"

#include <nlohmann/json.hpp>

#include <optional>

namespace dovetrail {

namespace {

// What the download needs of a listing item: the id goes into the URL, the path decides the local
// target.
struct ListedFile {
    qint64 id = 0;
    QString relPath;
};

// A listing item that names a file to fetch: an object whose "id" reads as a decimal integer
// and whose "relative_path" is not blank.
std::optional<ListedFile> listedFile(const nlohmann::json& item)
{
    const nlohmann::json* path = listedRelativePath(item);
    if (!path)
        return std::nullopt;
    const nlohmann::json* id = presentEntry(item, "id");
    const std::optional<qint64> fileId = id ? parseDecimalInt(jsonTextForm(*id)) : std::nullopt;
    if (!fileId)
        return std::nullopt;
    return ListedFile{*fileId, jsonTextForm(*path)};
}

// Fetches one file and moves it over its target. Returns why the file was left out when only
// this file is refused (by the server, or for a link out of the folder on the way to it); any
// other failure ends the whole download and is thrown.
QCoro::Task<std::optional<QString>> fetchIntoPlace(QNetworkAccessManager* network, QUrl url, ApiHeaders headers,
                                                   QString folder, QString target, std::chrono::milliseconds stallLimit)
{
    try {
        // Run before the request, so that a target leading out of the folder is refused without
        // fetching any bytes.
        co_await onWorker([folder, target] { prepareTargetDirectories(folder, target, false); });
    } catch (const OutsideFolderError& refusal) {
        co_return refusal.text();
    }
    DownloadResult result = co_await downloadFile(network, std::move(url), std::move(headers),
                                                  localSyncMetaDirectory(folder), stallLimit);
    // An unsuccessful answer returns here, before anything at the target is touched.
    if (!result.response.succeeded())
        co_return apiErrorMessage(result.response);
    try {
        co_await onWorker([folder, target, content = result.content] {
            try {
                // Repeated because the folder may have changed while the download was running.
                prepareTargetDirectories(folder, target, true);
                content->moveTo(target);
            } catch (...) {
                // Drops the downloaded content when it cannot be put in place. The rethrow lets
                // the outer handler turn an OutsideFolderError into a refusal, while other errors
                // go on to the caller.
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
    if (!memberId) {
        log(QStringLiteral("서버 기준 내려받기 불가: 로그인 정보가 없습니다."));
        co_return;
    }
    // Copied before the first wait, so every download URL carries the same member id.
    const qint64 member = *memberId;
    const QString folder = co_await ensureSharedFolder();
    const std::optional<qint64> folderId = co_await ensureRemoteSyncFolder();
    if (!folderId) {
        log(QStringLiteral("서버 기준 내려받기 불가: 그룹 공유폴더 ID가 없습니다."));
        co_return;
    }
    log(QStringLiteral("서버 기준 내려받기 시작: ") + folder);
    // Has to come before the first fetch, because new downloads are written to this same
    // directory. A failure up to this point is outside the try block and reaches the caller.
    co_await onWorker([directory = localSyncMetaDirectory(folder)] { removeLeftoverPartFiles(directory); });
    try {
        const nlohmann::json listing = co_await fetchRemoteListing(*folderId);
        int count = 0;
        for (const nlohmann::json& item : listing) {
            const std::optional<ListedFile> file = listedFile(item);
            // Items without a usable id or path are passed over without a log line and do not
            // count.
            if (!file)
                continue;
            const QUrl url = withQuery(apiUri(QStringLiteral("/sync/files/%1/download").arg(file->id)),
                                       {{QStringLiteral("member_id"), QString::number(member)}});
            const std::optional<QString> refusal =
                co_await fetchIntoPlace(services_.network, url, headers(), folder,
                                        safeLocalPathForRelativePath(folder, file->relPath),
                                        services_.timeouts.transferStall);
            if (refusal) {
                log(QStringLiteral("서버 파일 내려받기 실패: ") + file->relPath + QLatin1Char(' ') + *refusal);
                // Skips the counter: with five usable items and one refusal, the closing message
                // reports 4.
                continue;
            }
            ++count;
        }
        const std::vector<LocalFileEntry> entries = co_await scanFolder();
        co_await saveLocalSyncManifest(buildLocalSyncManifest(entries));
        co_await refreshRemoteFiles(true);
        co_await refreshStorageUsage();
        log(QStringLiteral("서버 기준 내려받기 완료: ") + QString::number(count) + QStringLiteral("개"));
    } catch (...) {
        // Files already moved into place stay there; only the rest of the run is given up. The
        // handler logs the error and does not pass it on.
        const std::exception_ptr error = std::current_exception();
        log(QStringLiteral("서버 기준 내려받기 실패: ") + diagnosticErrorMessage(error));
        if (isPermissionError(error))
            log(permissionHintMessage());
    }
}

}
