#include "core/app_error.h"
#include "core/operation_stop.h"
#include "core/preference_store.h"
#include "home/desktop_home_state.h"
#include "service/api_request.h"
#include "service/error_text.h"
#include "service/json_readers.h"

#include <nlohmann/json.hpp>

namespace dovetrail {

namespace {

// The registration body, members in the order the service documents them.
QByteArray registrationBody(qint64 memberId, qint64 groupId, const QString& groupName,
                            const std::optional<QString>& localFolder)
{
    nlohmann::ordered_json body;
    body["member_id"] = memberId;
    body["group_id"] = groupId;
    body["group_name"] = (groupName.isEmpty() ? QStringLiteral("그룹 %1").arg(groupId) : groupName).toStdString();
    body["name"] = "desktop";
    body["device_type"] = "windows";
    body["local_identifier"] = localFolder ? nlohmann::ordered_json(localFolder->toStdString()) : nullptr;
    return QByteArray::fromStdString(body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

qint64 registeredFolderId(const nlohmann::json& body)
{
    if (!body.is_object())
        throw FormatError(QStringLiteral("FormatException: the registration answer is not a JSON object"));
    const nlohmann::json* id = presentEntry(body, "id");
    const std::optional<qint64> folderId = id ? parseDecimalInt(jsonTextForm(*id)) : std::nullopt;
    if (!folderId)
        throw UserError(QStringLiteral("폴더 ID가 응답에 없습니다."));
    return *folderId;
}

}

QCoro::Task<std::optional<qint64>> DesktopHomeState::ensureRemoteSyncFolder()
{
    const auto hold = holdTask();
    co_return co_await ensureRemoteSyncFolder(syncContext());
}

QCoro::Task<std::optional<qint64>> DesktopHomeState::ensureRemoteSyncFolder(SyncContext context)
{
    const auto hold = holdTask();
    if (context.folderId) {
        co_await refreshStorageUsage(context);
        co_return context.folderId;
    }
    if (!context.memberId || !context.groupId)
        co_return std::nullopt;
    const qint64 groupId = *context.groupId;
    try {
        ApiRequest request{"POST", context.service.uri(QStringLiteral("/folders")), context.service.jsonHeaders, {},
                           context.service.timeouts.listing};
        const std::optional<QString> localFolder =
            context.localFolder.isEmpty() ? std::nullopt : std::optional<QString>(context.localFolder);
        request.setJsonBody(registrationBody(*context.memberId, groupId, context.groupName, localFolder));
        const ApiResponse response = co_await context.service.send(std::move(request));
        requireSuccess(response);
        const qint64 folderId = registeredFolderId(parseJson(response.text()));
        if (showsGroupOf(context) && !syncFolderId) {
            redraw([&] {
                syncFolderId = folderId;
                accountQuotaBytes = defaultAccountQuotaBytes;
            });
            co_await saveSelectedGroupShareSettings();
        } else {
            // Stored for the group it was registered for, not the one the screen shows now.
            services_.preferences->setString(groupSyncFolderIdKey(groupId), QString::number(folderId));
        }
        context.folderId = folderId;
        co_await refreshStorageUsage(context);
        log(QStringLiteral("서버 동기화 폴더 등록 완료"));
        co_return folderId;
    } catch (...) {
        rethrowIfStopped(std::current_exception());
        log(QStringLiteral("서버 동기화 폴더 등록 실패: ") + userErrorMessage(std::current_exception()));
    }
    co_return std::nullopt;
}

QCoro::Task<nlohmann::json> DesktopHomeState::fetchRemoteListing(SyncContext context, qint64 folderId)
{
    const auto hold = holdTask();
    QueryItems query{{QStringLiteral("member_id"), QString::number(*context.memberId)},
                     {QStringLiteral("folder_id"), QString::number(folderId)}};
    nlohmann::json body = co_await context.service.getJson(QStringLiteral("/sync/files"), std::move(query));
    if (!body.is_array())
        throw FormatError(QStringLiteral("FormatException: the file listing is not a JSON array"));
    co_return body;
}

QCoro::Task<std::vector<RemoteFileEntry>> DesktopHomeState::fetchRemoteFileEntries(qint64 folderId, bool logErrors)
{
    const auto hold = holdTask();
    co_return co_await fetchRemoteFileEntries(syncContext(), folderId, logErrors);
}

QCoro::Task<std::vector<RemoteFileEntry>> DesktopHomeState::fetchRemoteFileEntries(SyncContext context,
                                                                                   qint64 folderId, bool logErrors)
{
    const auto hold = holdTask();
    if (!context.memberId)
        co_return {};
    try {
        const nlohmann::json listing = co_await fetchRemoteListing(context, folderId);
        std::vector<RemoteFileEntry> entries;
        entries.reserve(listing.size());
        for (const nlohmann::json& item : listing) {
            if (listedRelativePath(item))
                entries.push_back(RemoteFileEntry::fromJson(item));
        }
        co_return entries;
    } catch (...) {
        rethrowIfStopped(std::current_exception());
        if (logErrors)
            log(QStringLiteral("서버 파일 목록 조회 실패: ") + diagnosticErrorMessage(std::current_exception()));
    }
    co_return {};
}

QCoro::Task<QSet<QString>> DesktopHomeState::fetchRemoteRelativePaths(qint64 folderId)
{
    const auto hold = holdTask();
    co_return co_await fetchRemoteRelativePaths(syncContext(), folderId);
}

QCoro::Task<QSet<QString>> DesktopHomeState::fetchRemoteRelativePaths(SyncContext context, qint64 folderId)
{
    const auto hold = holdTask();
    if (!context.memberId)
        co_return {};
    try {
        const nlohmann::json listing = co_await fetchRemoteListing(context, folderId);
        QSet<QString> paths;
        paths.reserve(qsizetype(listing.size()));
        for (const nlohmann::json& item : listing) {
            if (const nlohmann::json* path = listedRelativePath(item))
                paths.insert(jsonTextForm(*path));
        }
        co_return paths;
    } catch (...) {
        rethrowIfStopped(std::current_exception());
        log(QStringLiteral("서버 파일 목록 조회 실패: ") + diagnosticErrorMessage(std::current_exception()));
    }
    co_return {};
}

QCoro::Task<> DesktopHomeState::refreshRemoteFiles(bool logErrors)
{
    const auto hold = holdTask();
    co_await refreshRemoteFiles(syncContext(), logErrors);
}

QCoro::Task<> DesktopHomeState::refreshRemoteFiles(SyncContext context, bool logErrors)
{
    const auto hold = holdTask();
    if (!context.folderId) {
        if (showsGroupOf(context)) {
            redraw([this] {
                remoteFiles.clear();
                selectedSyncedPaths.clear();
            });
        }
        co_return;
    }
    std::vector<RemoteFileEntry> entries = co_await fetchRemoteFileEntries(context, *context.folderId, logErrors);
    // A listing of a group the screen no longer shows is not shown.
    if (!showsGroupOf(context) || syncFolderId != context.folderId)
        co_return;
    redraw([&] {
        remoteFiles = std::move(entries);
        if (selectedSyncedPaths.isEmpty())
            return;
        QSet<QString> listed;
        for (const RemoteFileEntry& entry : remoteFiles)
            listed.insert(entry.relPath);
        selectedSyncedPaths.intersect(listed);
    });
}

QHash<QString, RemoteFileEntry> DesktopHomeState::remoteFilesByPath() const
{
    QHash<QString, RemoteFileEntry> byPath;
    byPath.reserve(qsizetype(remoteFiles.size()));
    for (const RemoteFileEntry& entry : remoteFiles)
        byPath.insert(entry.relPath, entry);
    return byPath;
}

}
