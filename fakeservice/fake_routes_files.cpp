/*
 * Answers the requests that register a sync folder and that list, upload, download, delete and
 * measure its files, working directly on the groups and files of the shared model. A folder has no
 * object of its own: it is an id held by its group, and files point to it through folderId. Access
 * is therefore decided by finding the group behind a folder or file and asking for the caller's
 * role in it. Each refusal returns before the endpoint's own first change to the model. New
 * folders and new files draw their ids from the same counter, nextId.
 */
#include "fakeservice/fake_routes.h"

#include <algorithm>
#include <string>

namespace dovetrail::test::fake {

namespace {

// The lookup goes through find because operator[] on a const object requires the key to exist. An
// absent key comes back as JSON null.
Json fieldOrNull(const Json& object, const char* key)
{
    auto found = object.find(key);
    return found == object.end() ? Json() : *found;
}

// An absent key and a value that is no id both end as nullopt, so registerFolder answers 422 to
// either.
std::optional<qint64> idField(const Json& object, const char* key)
{
    auto found = object.find(key);
    return found == object.end() ? std::nullopt : jsonId(*found);
}

}

// Listings and uploads share this form. ordered_json keeps insertion order, so the order of these
// assignments is the order of the keys sent.
Json fileJson(const RouteCall& call, const FakeFile& file)
{
    Json json = Json::object();
    json["id"] = number(call, file.id);
    json["folder_id"] = number(call, file.folderId);
    json["relative_path"] = text(file.relativePath);
    json["size_bytes"] = number(call, file.bytes.size());
    json["uploader_member_id"] = number(call, file.uploaderId);
    // An upload without "modified_at" stores an empty string, which goes out as null and not as
    // "".
    json["modified_at"] = file.modifiedAt.isEmpty() ? Json() : text(file.modifiedAt);
    return json;
}

// A group has one sync folder: registering again hands back the one it has.
Answer registerFolder(RouteCall& call)
{
    const QByteArray& raw = call.request.body;
    // With exceptions switched off, malformed or empty input gives a discarded value, which the
    // next check turns into a 422.
    const Json body = Json::parse(raw.constData(), raw.constData() + raw.size(), nullptr, false);
    if (body.is_discarded() || !body.is_object())
        return detailAnswer(422, QStringLiteral("A JSON object is required"));
    const auto memberId = idField(body, "member_id");
    const auto groupId = idField(body, "group_id");
    if (!memberId || !groupId)
        return detailAnswer(422, QStringLiteral("member_id and group_id are required"));
    if (*memberId != call.actorId)
        return detailAnswer(403, QStringLiteral("member_id is not the signed-in member"));
    FakeGroup* group = findGroup(call.model, *groupId);
    if (!group)
        return detailAnswer(404, QStringLiteral("Group not found"));
    if (!roleOf(*group, call.actorId))
        return detailAnswer(403, QStringLiteral("You are not a member of this group"));
    int status = 200;
    // Only the first registration takes an id: with nextId at 7 it answers 201 with folder 7 and
    // leaves nextId at 8. A second one answers 200 with 7 again.
    if (!group->syncFolderId) {
        group->syncFolderId = call.model.nextId++;
        status = 201;
    }
    Json json = Json::object();
    json["id"] = number(call, *group->syncFolderId);
    json["group_id"] = number(call, group->id);
    // These three values are echoed from the request and not stored in the group, so a repeated
    // registration gets back what it sent this time.
    json["name"] = fieldOrNull(body, "name");
    json["device_type"] = fieldOrNull(body, "device_type");
    json["local_identifier"] = fieldOrNull(body, "local_identifier");
    return jsonAnswer(status, json);
}

// Without "folder_id": the files of every folder of the member's groups.
Answer listFiles(RouteCall& call)
{
    if (auto refusal = rejectOtherMember(call, {"member_id"}))
        return *refusal;
    Json list = Json::array();
    // The test is for the key's presence, not for a usable id. A "folder_id" that names no folder
    // is thus refused by accessFolder and does not fall through to the listing of all folders.
    if (call.request.queryValue(QStringLiteral("folder_id"))) {
        FolderAccess access = accessFolder(call, queryId(call, QStringLiteral("folder_id")));
        if (access.refusal)
            return *access.refusal;
        for (const auto& file : call.model.files) {
            if (file.folderId == access.folderId)
                list.push_back(fileJson(call, file));
        }
        return jsonAnswer(200, list);
    }
    for (const auto& file : call.model.files) {
        // Files of groups the caller does not belong to, or whose folder no group holds, are left
        // out silently; this listing does not refuse them.
        const FakeGroup* group = groupOfFolder(call.model, file.folderId);
        if (group && roleOf(*group, call.actorId))
            list.push_back(fileJson(call, file));
    }
    return jsonAnswer(200, list);
}

// A file with the same relative path in the folder is replaced and keeps its id.
Answer uploadFile(RouteCall& call)
{
    if (auto refusal = rejectOtherMember(call, {"member_id"}))
        return *refusal;
    FolderAccess access = accessFolder(call, queryId(call, QStringLiteral("folder_id")));
    if (access.refusal)
        return *access.refusal;
    // Trimming serves only the test for blankness. The path is stored and compared as sent, so "
    // a.txt" and "a.txt" are two files.
    const auto relativePath = call.request.queryValue(QStringLiteral("relative_path"));
    if (!relativePath || relativePath->trimmed().isEmpty())
        return detailAnswer(422, QStringLiteral("relative_path is required"));
    auto& files = call.model.files;
    auto existing = std::find_if(files.begin(), files.end(),
        [&](const FakeFile& f) { return f.folderId == access.folderId && f.relativePath == *relativePath; });
    int status = 200;
    if (existing == files.end()) {
        FakeFile file;
        file.id = call.model.nextId++;
        file.folderId = access.folderId;
        file.relativePath = *relativePath;
        files.push_back(file);
        // push_back invalidates the old end iterator, so existing must be pointed at the new last
        // element before it is used below.
        existing = files.end() - 1;
        status = 201;
    }
    // These lines run for new and replaced files alike. Whoever replaces a file becomes its
    // uploader, and with that gains the uploader's right in deleteFile.
    existing->uploaderId = call.actorId;
    existing->bytes = call.request.body;
    existing->modifiedAt = call.request.queryValue(QStringLiteral("modified_at")).value_or(QString());
    return jsonAnswer(status, fileJson(call, *existing));
}

Answer downloadFile(RouteCall& call)
{
    if (auto refusal = rejectOtherMember(call, {"member_id"}))
        return *refusal;
    const FakeFile* file = findFile(call.model, call.pathIds.at(0));
    // The group stays null both for an unknown file and for one whose folder no group holds, so
    // one check answers 404 for the two cases.
    const FakeGroup* group = file ? groupOfFolder(call.model, file->folderId) : nullptr;
    if (!group)
        return detailAnswer(404, QStringLiteral("File not found"));
    if (!roleOf(*group, call.actorId))
        return detailAnswer(403, QStringLiteral("You are not a member of this file's group"));
    // The answer shares the file's buffer through Qt's implicit sharing; replacing or deleting the
    // file later does not change the bytes being sent.
    return Answer{200, file->bytes, "application/octet-stream"};
}

// The uploader may delete a file; a group owner, admin or manager may delete any.
Answer deleteFile(RouteCall& call)
{
    if (auto refusal = rejectOtherMember(call, {"member_id"}))
        return *refusal;
    const qint64 fileId = call.pathIds.at(0);
    const FakeFile* file = findFile(call.model, fileId);
    const FakeGroup* group = file ? groupOfFolder(call.model, file->folderId) : nullptr;
    if (!group)
        return detailAnswer(404, QStringLiteral("File not found"));
    // Membership is checked before the uploader's right, so an uploader who is no longer in the
    // group cannot delete the file.
    if (!roleOf(*group, call.actorId))
        return detailAnswer(403, QStringLiteral("You are not a member of this file's group"));
    if (file->uploaderId != call.actorId && !canManage(*group, call.actorId))
        return detailAnswer(
            403, QStringLiteral("Only the uploader or a group owner, admin or manager may delete this file"));
    auto& files = call.model.files;
    // The erase ends the life of what file points to, which is why the answer below is built from
    // the copied fileId.
    files.erase(std::find_if(files.begin(), files.end(), [&](const FakeFile& f) { return f.id == fileId; }));
    Json json = Json::object();
    json["id"] = number(call, fileId);
    json["deleted"] = true;
    return jsonAnswer(200, json);
}

Answer folderStorage(RouteCall& call)
{
    if (auto refusal = rejectOtherMember(call, {"member_id"}))
        return *refusal;
    FolderAccess access = accessFolder(call, queryId(call, QStringLiteral("folder_id")));
    if (access.refusal)
        return *access.refusal;
    // Files of 10 and 5 bytes give used_bytes 15 and file_count 2; a folder without files gives
    // zeros, not an error.
    qint64 used = 0;
    qint64 count = 0;
    for (const auto& file : call.model.files) {
        if (file.folderId == access.folderId) {
            used += file.bytes.size();
            ++count;
        }
    }
    Json json = Json::object();
    json["folder_id"] = number(call, access.folderId);
    json["used_bytes"] = number(call, used);
    json["file_count"] = number(call, count);
    return jsonAnswer(200, json);
}

}
