#include "core/app_error.h"
#include "core/fixed_texts.h"
#include "core/worker.h"
#include "service/json_readers.h"
#include "service/service_client.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <utility>

namespace dovetrail {

namespace {

QString decimal(qint64 value)
{
    return QString::number(value);
}

// The registration body, members in the order the service documents them.
QByteArray registrationBody(const FolderRegistration& registration)
{
    nlohmann::ordered_json body;
    body["member_id"] = registration.memberId;
    body["group_id"] = registration.groupId;
    body["group_name"] = (registration.groupName.isEmpty() ? fixedTexts::defaultGroupName.arg(registration.groupId)
                                                           : registration.groupName)
                             .toStdString();
    body["name"] = "desktop";
    body["device_type"] = "windows";
    body["local_identifier"] =
        registration.localFolder ? nlohmann::ordered_json(registration.localFolder->toStdString()) : nullptr;
    return QByteArray::fromStdString(body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

qint64 registeredFolderId(const nlohmann::json& body)
{
    if (!body.is_object())
        throw FormatError(QStringLiteral("FormatException: the registration answer is not a JSON object"));
    const nlohmann::json* id = presentEntry(body, "id");
    const std::optional<qint64> folderId = id ? parseDecimalInt(jsonTextForm(*id)) : std::nullopt;
    if (!folderId)
        throw UserError(fixedTexts::noFolderId);
    return *folderId;
}

std::optional<qint64> intEntry(const nlohmann::json& object, const char* key)
{
    const auto entry = object.find(key);
    return entry != object.end() ? readInt(*entry) : std::nullopt;
}

// Missing or unreadable figures stay empty instead of becoming 0, so a caller can tell "not
// reported" from "nothing used".
StorageFigures storageFigures(const nlohmann::json& body)
{
    if (!readMap(body))
        throw FormatError(QStringLiteral("The usage answer is not a JSON object"));
    return {intEntry(body, "used_bytes"), intEntry(body, "quota_bytes"), intEntry(body, "file_count")};
}

}

QCoro::Task<qint64> ServiceClient::registerFolder(FolderRegistration registration) const
{
    ApiRequest request{"POST", uri(QStringLiteral("/folders")), jsonHeaders, {}, timeouts.listing};
    request.setJsonBody(registrationBody(registration));
    const ApiResponse response = co_await send(std::move(request));
    // Comes before the parsing, so that an unsuccessful answer is reported as such and not as a
    // malformed registration.
    requireSuccess(response);
    co_return registeredFolderId(parseJson(response.text()));
}

QCoro::Task<FileListing> ServiceClient::listFiles(qint64 memberId, std::optional<qint64> folderId) const
{
    QueryItems query{{QStringLiteral("member_id"), decimal(memberId)}};
    // Without a folder id the parameter is left out altogether, and the request names only the
    // member.
    if (folderId)
        query.emplace_back(QStringLiteral("folder_id"), decimal(*folderId));
    ApiRequest request{"GET", withQuery(uri(QStringLiteral("/sync/files")), query), jsonHeaders, {}, timeouts.listing};
    const ApiResponse response = co_await send(std::move(request));
    requireSuccess(response);
    // A large folder's listing takes tens of milliseconds to read, which the window would
    // otherwise stand still for. Handed back by pointer: a copy of 100,000 items is not free.
    const auto listing = co_await onWorker(
        [response] { return std::make_shared<FileListing>(readFileListing(response.utf8Text())); });
    // Moves the listing out of the shared object, which nothing reads afterwards.
    co_return std::move(*listing);
}

// The same path that listFiles reads with GET; the target folder, relative path and modification
// time all go into the query.
QUrl ServiceClient::fileUploadUrl(qint64 memberId, qint64 folderId, const QString& relPath,
                                  const QString& modifiedAt) const
{
    return withQuery(uri(QStringLiteral("/sync/files")), {{QStringLiteral("member_id"), decimal(memberId)},
                                                          {QStringLiteral("folder_id"), decimal(folderId)},
                                                          {QStringLiteral("relative_path"), relPath},
                                                          {QStringLiteral("modified_at"), modifiedAt}});
}

QUrl ServiceClient::fileDownloadUrl(qint64 fileId, qint64 memberId) const
{
    return withQuery(uri(QStringLiteral("/sync/files/%1/download").arg(fileId)),
                     {{QStringLiteral("member_id"), decimal(memberId)}});
}

// Does not call requireSuccess, unlike registerFolder and listFiles: the caller gets the response
// whatever its status and has to check it.
QCoro::Task<ApiResponse> ServiceClient::deleteFile(qint64 fileId, qint64 memberId) const
{
    const QUrl url = withQuery(uri(QStringLiteral("/sync/files/%1").arg(fileId)),
                               {{QStringLiteral("member_id"), decimal(memberId)}});
    co_return co_await send(ApiRequest{"DELETE", url, jsonHeaders, {}, timeouts.listing});
}

QCoro::Task<StorageFigures> ServiceClient::memberStorage(qint64 memberId) const
{
    co_return storageFigures(co_await getJson(QStringLiteral("/members/%1/storage").arg(memberId), {}));
}

QCoro::Task<StorageFigures> ServiceClient::folderStorage(qint64 memberId, qint64 folderId) const
{
    // Built before the co_await: g++ 12 rejects QStringLiteral in a braced list inside its operand.
    QueryItems query{{QStringLiteral("member_id"), decimal(memberId)}, {QStringLiteral("folder_id"), decimal(folderId)}};
    co_return storageFigures(co_await getJson(QStringLiteral("/sync/files/storage"), std::move(query)));
}

}
