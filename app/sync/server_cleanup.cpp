/*
 * Deletes from the group's server folder the files that the local folder does not hold. The public
 * step checks permission, asks the user, scans the folder and goes on only if the scan can be
 * relied on; the second step fetches the listing and sends one delete request at a time for the
 * paths the scan did not find. Both are coroutines on the controller, whose state may change while
 * they wait.
 */
#include "core/app_error.h"
#include "core/desktop_home_state.h"
#include "core/home_view.h"
#include "service/api_request.h"
#include "service/error_text.h"
#include "service/json_readers.h"
#include "sync/path_rules.h"
#include "sync/remote_file_delete.h"

#include <nlohmann/json.hpp>

#include <optional>

namespace dovetrail {

namespace {

// A listing item the clean-up can act on.
struct ListedFile {
    qint64 fileId = 0;
    QString relPath;
};

// None for an item without a usable id or relative path. An item that is not an object makes
// the whole listing unusable.
std::optional<ListedFile> listedFile(const nlohmann::json& item)
{
    if (!item.is_object())
        throw FormatError(QStringLiteral("FormatException: a file listing item is not a JSON object"));
    // An item lacking either entry is skipped, unlike one of the wrong kind, which throws.
    const nlohmann::json* id = presentEntry(item, "id");
    const nlohmann::json* path = presentEntry(item, "relative_path");
    if (!id || !path)
        return std::nullopt;
    // The id is judged by its text form: it has to read as a decimal integer.
    const std::optional<qint64> fileId = parseDecimalInt(jsonTextForm(*id));
    if (!fileId)
        return std::nullopt;
    return ListedFile{*fileId, jsonTextForm(*path)};
}

}

QCoro::Task<> DesktopHomeState::cleanRemoteFilesMissingLocally()
{
    if (!canCleanRemoteFiles()) {
        log(QStringLiteral("서버 정리 불가: 그룹 소유자 또는 관리자만 실행할 수 있습니다."));
        co_return;
    }
    // Stays false when there is no view to ask, so nothing is deleted without an explicit yes.
    bool confirmed = false;
    if (HomeView* view = services_.view) {
        confirmed = co_await view->askConfirmation(ConfirmationRequest{
            QStringLiteral("서버 파일 정리"),
            QStringLiteral("현재 로컬 폴더에 없는 서버 파일을 그룹 공유 목록에서 삭제 처리합니다. 계속할까요?"),
            QStringLiteral("취소"), QStringLiteral("정리")});
    }
    if (!confirmed) {
        log(QStringLiteral("서버 파일 정리 취소"));
        co_return;
    }
    // A file the scan could not see is not missing: with the folder gone (an unplugged drive, say)
    // or a directory unreadable, the clean-up would delete every member's server copies of it.
    FolderScan scan = co_await scanLocalFolder();
    // With no folder set, an incomplete scan is not the reason to report: the call below then logs
    // the missing folder itself and deletes nothing.
    const bool folderSet = !localFolderPath.value_or(QString()).isEmpty();
    int deleted = 0;
    if (scan.wholeFolderRead || !folderSet)
        deleted = co_await deleteRemoteFilesMissingLocally(std::move(scan.entries));
    else
        log(QStringLiteral("서버 정리 중단: 로컬 폴더를 모두 읽지 못해 서버 파일을 삭제하지 않았습니다."));
    co_await refreshStorageUsage();
    log(QStringLiteral("서버 파일 정리 완료: 삭제 %1개").arg(deleted));
}

// Takes the entries by value, so they live in the coroutine's frame across its waits. Returns how
// many deletions the server accepted, or 0 when a precondition fails or an exception ends the
// work.
QCoro::Task<int> DesktopHomeState::deleteRemoteFilesMissingLocally(std::vector<LocalFileEntry> entries)
{
    if (!memberId || !syncFolderId) {
        log(QStringLiteral("서버 정리 불가: 로그인 또는 그룹 공유폴더 ID가 없습니다."));
        co_return 0;
    }
    const QString folder = localFolderPath.value_or(QString());
    if (folder.isEmpty()) {
        log(QStringLiteral("서버 정리 불가: 로컬 폴더가 지정되지 않았습니다."));
        co_return 0;
    }
    // Copied before the first wait, so the requests below keep one member and one folder even if
    // the controller's selection changes meanwhile.
    const qint64 member = *memberId;
    const qint64 folderId = *syncFolderId;
    QSet<QString> localPaths;
    localPaths.reserve(qsizetype(entries.size()));
    // Made relative to the folder, so they can be compared with the listing's paths.
    for (const LocalFileEntry& entry : entries)
        localPaths.insert(relativePath(folder, entry.fullPath));
    try {
        const nlohmann::json listing = co_await fetchRemoteListing(folderId);
        int count = 0;
        for (const nlohmann::json& item : listing) {
            const std::optional<ListedFile> file = listedFile(item);
            // Unusable items are left alone on the server, just like files that exist locally.
            if (!file || localPaths.contains(file->relPath))
                continue;
            const ApiResponse response = co_await sendApiRequest(
                services_.network, remoteFileDeleteRequest(apiUri(remoteFilePath(file->fileId)), member, headers(),
                                                           services_.timeouts.listing));
            // A refused deletion is logged and not counted, and the loop goes on; an exception
            // ends the loop instead.
            if (!response.succeeded()) {
                log(QStringLiteral("서버 파일 삭제 실패: ") + file->relPath + QLatin1Char(' ')
                    + apiErrorMessage(response));
                continue;
            }
            ++count;
        }
        if (count > 0)
            log(QStringLiteral("서버 파일 정리 완료: %1개").arg(count));
        co_await refreshStorageUsage();
        co_return count;
    } catch (...) {
        // A handler cannot contain co_await, so it only logs; the return follows after it.
        log(QStringLiteral("서버 파일 정리 실패: ") + userErrorMessage(std::current_exception()));
    }
    co_return 0;
}

}
