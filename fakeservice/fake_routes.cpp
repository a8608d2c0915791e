/*
 * Answers recorded HTTP requests from an in-memory model. answerRequest finds the route, checks
 * the API key, path ids and bearer token in that order, and hands a RouteCall to the handler,
 * which reads or changes the model and returns an Answer. Handlers share the helpers at the end
 * for JSON values, lookups and permission checks. Helpers that can refuse return the finished
 * error answer, which the caller passes on unchanged.
 */
#include "fakeservice/fake_routes.h"

#include <QUuid>

#include <algorithm>
#include <regex>
#include <string>
#include <variant>

namespace dovetrail::test::fake {

namespace {

// Parses without exceptions: broken JSON comes back as discarded and, like a valid array or
// number, gives none.
std::optional<Json> parseObject(const QByteArray& body)
{
    Json json = Json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return std::nullopt;
    return json;
}

// A missing key and a value that is not a string both give none; an empty string is still a value.
std::optional<QString> textField(const Json& object, const char* key)
{
    auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
}

// An empty name or email is sent as null, not as "".
Json memberJson(const RouteCall& call, const FakeMember& member)
{
    Json json = Json::object();
    json["id"] = number(call, member.id);
    json["login_id"] = text(member.loginId);
    json["name"] = member.name.isEmpty() ? Json() : text(member.name);
    json["email"] = member.email.isEmpty() ? Json() : text(member.email);
    return json;
}

// The sign-in answer; a member without a token gets none.
Json sessionJson(const RouteCall& call, const FakeMember& member)
{
    Json json = Json::object();
    json["member"] = memberJson(call, member);
    if (!member.token.isEmpty())
        json["token"] = text(member.token);
    return json;
}

// An unknown login ID and a wrong password end in the same 401, so the answer does not tell which
// of the two was wrong.
Answer signIn(RouteCall& call)
{
    auto body = parseObject(call.request.body);
    auto loginId = body ? textField(*body, "login_id") : std::nullopt;
    auto password = body ? textField(*body, "password") : std::nullopt;
    if (!loginId || !password)
        return detailAnswer(422, QStringLiteral("login_id and password are required"));
    // With the function set, member.password holds a hash and goes in as the first argument;
    // without it the stored password is compared as plain text.
    const auto& verify = call.model.verifyPassword;
    for (const auto& member : call.model.members) {
        if (member.loginId == *loginId && (verify ? verify(member.password, *password) : member.password == *password))
            return jsonAnswer(200, sessionJson(call, member));
    }
    return detailAnswer(401, QStringLiteral("Invalid login ID or password"));
}

Answer signUp(RouteCall& call)
{
    auto body = parseObject(call.request.body);
    if (!body)
        return detailAnswer(422, QStringLiteral("A JSON object is required"));
    FakeMember member;
    // Missing or non-text fields become empty and fail the check below. The password alone is not
    // trimmed, since spaces may belong to it; a login ID of " demo " becomes "demo" and is refused
    // with 409 if that member exists.
    member.loginId = textField(*body, "login_id").value_or(QString()).trimmed();
    member.password = textField(*body, "password").value_or(QString());
    member.name = textField(*body, "name").value_or(QString()).trimmed();
    member.email = textField(*body, "email").value_or(QString()).trimmed();
    if (member.loginId.isEmpty() || member.password.isEmpty() || member.name.isEmpty() || member.email.isEmpty())
        return detailAnswer(422, QStringLiteral("login_id, password, name and email are required"));
    auto& members = call.model.members;
    if (std::any_of(members.begin(), members.end(), [&](const FakeMember& m) { return m.loginId == member.loginId; }))
        return detailAnswer(409, QStringLiteral("This login ID is already in use"));
    // The id is taken only after all checks, so a refused sign-up uses none up.
    member.id = call.model.nextId++;
    member.token = newToken();
    // Must come before the member is added, since signIn will pass the stored value to
    // verifyPassword as a hash.
    if (call.model.hashPassword)
        member.password = call.model.hashPassword(member.password);
    members.push_back(member);
    // If the sign-up group no longer exists, the member is still created and simply belongs to no
    // group.
    if (call.model.signUpGroupId) {
        if (FakeGroup* group = findGroup(call.model, *call.model.signUpGroupId))
            group->roles.emplace(member.id, QStringLiteral("member"));
    }
    return jsonAnswer(201, sessionJson(call, member));
}

Answer requestPasswordReset(RouteCall& call)
{
    auto body = parseObject(call.request.body);
    auto loginId = body ? textField(*body, "login_id") : std::nullopt;
    auto email = body ? textField(*body, "email") : std::nullopt;
    if (!loginId || loginId->trimmed().isEmpty() || !email || email->trimmed().isEmpty())
        return detailAnswer(422, QStringLiteral("login_id and email are required"));
    // Answered the same whether or not the account exists, so the answer tells nobody which accounts exist.
    Json json = Json::object();
    json["message"] = "Password reset instructions were sent";
    return jsonAnswer(200, json);
}

// Wraps a list in the shape the options ask for: [..] as it is, {"groups": [..]} or {"data":
// {"items": [..]}}. UnderGroups uses the caller's ownKey, so a member list comes under "members".
Json shapedList(const RouteCall& call, Json list, const char* ownKey)
{
    Json json = Json::object();
    switch (call.options.listShape) {
    case ListShape::BareList:
        return list;
    case ListShape::UnderGroups:
        json[ownKey] = std::move(list);
        return json;
    case ListShape::UnderDataItems:
        json["data"]["items"] = std::move(list);
        return json;
    }
    return list;
}

Json groupJson(const RouteCall& call, const FakeGroup& group)
{
    Json json = Json::object();
    json["id"] = number(call, group.id);
    json["name"] = text(group.name);
    json["parent_id"] = optionalNumber(call, group.parentId);
    json["folder_id"] = optionalNumber(call, group.syncFolderId);
    // The role is that of the signed-in member and is left out when they have none in this group.
    if (auto role = roleOf(group, call.actorId))
        json["role"] = text(*role);
    return json;
}

Answer listGroups(RouteCall& call)
{
    if (auto refusal = rejectOtherMember(call, {"member_id", "actor_member_id"}))
        return *refusal;
    Json list = Json::array();
    for (const auto& group : call.model.groups) {
        if (roleOf(group, call.actorId))
            list.push_back(groupJson(call, group));
    }
    Json body = shapedList(call, std::move(list), "groups");
    // A bare list has no place for another key, so current_group is sent only with the two object
    // shapes.
    if (call.model.currentGroupId && body.is_object()) {
        const qint64 id = *call.model.currentGroupId;
        Json current = Json::object();
        current["id"] = number(call, id);
        // If the model has no group with this id, the answer carries the id alone. Membership is
        // not checked here, unlike in the list.
        if (const FakeGroup* group = findGroup(call.model, id))
            current = groupJson(call, *group);
        body["current_group"] = std::move(current);
    }
    return jsonAnswer(200, body);
}

Answer listMembers(RouteCall& call)
{
    // An unknown group gives 404 before membership is looked at; a known group that the member
    // does not belong to gives 403.
    const FakeGroup* group = findGroup(call.model, call.pathIds.at(0));
    if (!group)
        return detailAnswer(404, QStringLiteral("Group not found"));
    if (auto refusal = rejectOtherMember(call, {"actor_member_id", "member_id"}))
        return *refusal;
    if (!roleOf(*group, call.actorId))
        return detailAnswer(403, QStringLiteral("You are not a member of this group"));
    Json list = Json::array();
    for (const auto& [memberId, role] : group->roles) {
        Json json = Json::object();
        json["member_id"] = number(call, memberId);
        json["role"] = text(role);
        // A role may name a member the model does not hold; the entry then has only the id and the
        // role.
        if (const FakeMember* member = findMember(call.model, memberId)) {
            json["login_id"] = text(member->loginId);
            json["name"] = member->name.isEmpty() ? Json() : text(member->name);
        }
        list.push_back(std::move(json));
    }
    return jsonAnswer(200, shapedList(call, std::move(list), "members"));
}

// Counts by uploader across all folders: two files of 3 and 5 bytes give used_bytes 8 and
// file_count 2, and a member without uploads gets zeros.
Answer memberStorage(RouteCall& call)
{
    const qint64 memberId = call.pathIds.at(0);
    if (memberId != call.actorId)
        return detailAnswer(403, QStringLiteral("You can only read your own storage"));
    qint64 used = 0;
    qint64 count = 0;
    for (const auto& file : call.model.files) {
        if (file.uploaderId == memberId) {
            used += file.bytes.size();
            ++count;
        }
    }
    Json json = Json::object();
    json["member_id"] = number(call, memberId);
    json["used_bytes"] = number(call, used);
    json["quota_bytes"] = number(call, call.model.quotaBytes);
    json["file_count"] = number(call, count);
    return jsonAnswer(200, json);
}

// Open and Reset need no token, and Reset paths exist only while the model lists them in
// passwordResetPaths. Member needs a bearer token. The API key is checked for all three.
enum class Access { Open, Reset, Member };

// Each capture group in the pattern becomes one entry of pathIds, so a handler that reads
// pathIds.at(0) needs a pattern with at least one.
struct Route {
    std::string method;
    std::regex pattern;
    Access access;
    Answer (*handler)(RouteCall&);
};

const std::vector<Route>& routeTable()
{
    // Built on the first call and then reused, so the regular expressions are compiled once.
    static const std::vector<Route> routes = [] {
        // Digits only, so "/sync/files/storage" cannot be taken for a file id.
        const char* id = "([0-9]+)";
        auto pattern = [](const std::string& text) { return std::regex(text); };
        return std::vector<Route>{
            {"POST", pattern("/auth/login"), Access::Open, signIn},
            {"POST", pattern("/auth/register"), Access::Open, signUp},
            {"POST", pattern("/auth/password-reset"), Access::Reset, requestPasswordReset},
            {"POST", pattern("/auth/forgot-password"), Access::Reset, requestPasswordReset},
            {"POST", pattern("/auth/password/forgot"), Access::Reset, requestPasswordReset},
            {"POST", pattern("/auth/reset-password/request"), Access::Reset, requestPasswordReset},
            {"GET", pattern("/groups"), Access::Member, listGroups},
            {"GET", pattern(std::string("/groups/") + id + "/members"), Access::Member, listMembers},
            {"GET", pattern(std::string("/members/") + id + "/storage"), Access::Member, memberStorage},
            {"GET", pattern("/sync/files/storage"), Access::Member, folderStorage},
            {"GET", pattern("/sync/files"), Access::Member, listFiles},
            {"PUT", pattern("/sync/files"), Access::Member, uploadFile},
            {"POST", pattern("/folders"), Access::Member, registerFolder},
            {"GET", pattern(std::string("/sync/files/") + id + "/download"), Access::Member, downloadFile},
            {"DELETE", pattern(std::string("/sync/files/") + id), Access::Member, deleteFile},
        };
    }();
    return routes;
}

// None means the request may go on. An empty key in the model turns the check off; otherwise a
// missing header compares unequal and is refused.
std::optional<Answer> checkApiKey(const FakeModel& model, const RecordedRequest& request)
{
    if (model.apiKey.isEmpty() || request.header(QStringLiteral("X-API-Key")) == model.apiKey)
        return std::nullopt;
    return detailAnswer(401, QStringLiteral("Invalid or missing API key"));
}

// The member whose token the Authorization header carries, or the 401 answer.
std::variant<qint64, Answer> bearerMember(const FakeModel& model, const RecordedRequest& request)
{
    const QString authorization = request.header(QStringLiteral("Authorization")).value_or(QString());
    const QString scheme = QStringLiteral("Bearer ");
    if (!authorization.startsWith(scheme, Qt::CaseInsensitive))
        return detailAnswer(401, QStringLiteral("Not authenticated"));
    const QString token = authorization.mid(scheme.size()).trimmed();
    for (const auto& member : model.members) {
        // Members without a token hold an empty string, so without the first test a header with
        // nothing after "Bearer " would match one of them.
        if (!token.isEmpty() && member.token == token)
            return member.id;
    }
    return detailAnswer(401, QStringLiteral("Invalid or expired token"));
}

}

// The order of checks decides which error a request gets: path, method, API key, path ids, then
// token. A GET of "/auth/login" is a 405 even without a key.
Answer answerRequest(FakeModel& model, const RecordedRequest& request, const AnswerOptions& options)
{
    const std::string path = request.path.toStdString();
    bool pathKnown = false;
    for (const auto& route : routeTable()) {
        std::smatch match;
        if (!std::regex_match(path, match, route.pattern))
            continue;
        const auto& offered = model.passwordResetPaths;
        // Skipped before pathKnown is set, so a reset path that is not offered gives 404 like any
        // unknown path, not 405.
        if (route.access == Access::Reset && std::find(offered.begin(), offered.end(), request.path) == offered.end())
            continue;
        pathKnown = true;
        // The search goes on because one path can have several rows: PUT "/sync/files" first meets
        // the GET row and then its own.
        if (request.method.toStdString() != route.method)
            continue;
        if (auto refusal = checkApiKey(model, request))
            return *refusal;
        RouteCall call{model, request, options, {}, 0};
        // match[0] is the whole path, so the captured ids start at 1.
        for (size_t i = 1; i < match.size(); ++i) {
            auto id = parseId(QString::fromStdString(match[i].str()));
            // The pattern allows any number of digits, so 9223372036854775808, one above the
            // largest qint64, ends here as not found.
            if (!id)
                return detailAnswer(404, QStringLiteral("Not Found"));
            call.pathIds.push_back(*id);
        }
        if (route.access == Access::Member) {
            auto member = bearerMember(model, request);
            if (auto* refusal = std::get_if<Answer>(&member))
                return *refusal;
            // Stays 0 for Open and Reset routes, whose handlers have no signed-in member to rely
            // on.
            call.actorId = std::get<qint64>(member);
        }
        return route.handler(call);
    }
    return pathKnown ? detailAnswer(405, QStringLiteral("Method Not Allowed"))
                     : detailAnswer(404, QStringLiteral("Not Found"));
}

Answer jsonAnswer(int status, const Json& body)
{
    return Answer{status, QByteArray::fromStdString(body.dump()), "application/json"};
}

Answer detailAnswer(int status, const QString& detail)
{
    Json json = Json::object();
    json["detail"] = text(detail);
    return jsonAnswer(status, json);
}

// Ids and sizes go through here so that one option switches their form: 42 is sent as 42 or as
// "42".
Json number(const RouteCall& call, qint64 value)
{
    if (call.options.numbersAsText)
        return std::to_string(value);
    return value;
}

Json optionalNumber(const RouteCall& call, const std::optional<qint64>& value)
{
    return value ? number(call, *value) : Json();
}

Json text(const QString& value)
{
    return value.toStdString();
}

QString newToken()
{
    return QStringLiteral("tok-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// The whole text must be a number that fits: "7" gives 7, while "7a", an empty string or an
// overflow gives none. A minus sign is accepted.
std::optional<qint64> parseId(const QString& text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// A missing parameter and a malformed one both give none; use queryValue with parseId where they
// need different answers, as rejectOtherMember does.
std::optional<qint64> queryId(const RouteCall& call, const QString& key)
{
    auto value = call.request.queryValue(key);
    return value ? parseId(*value) : std::nullopt;
}

// Takes both forms that number can send, 12 and "12". A fractional type such as 12.0 gives none.
std::optional<qint64> jsonId(const Json& value)
{
    if (value.is_number_integer())
        return value.get<qint64>();
    if (value.is_string())
        return parseId(QString::fromStdString(value.get<std::string>()));
    return std::nullopt;
}

// The pointer leads into model.members itself, so changes through it stick, and it must not be
// kept across adding or removing members. The other lookups below work the same way.
FakeMember* findMember(FakeModel& model, qint64 id)
{
    auto found
        = std::find_if(model.members.begin(), model.members.end(), [&](const FakeMember& m) { return m.id == id; });
    return found == model.members.end() ? nullptr : &*found;
}

FakeGroup* findGroup(FakeModel& model, qint64 id)
{
    auto found = std::find_if(model.groups.begin(), model.groups.end(), [&](const FakeGroup& g) { return g.id == id; });
    return found == model.groups.end() ? nullptr : &*found;
}

FakeGroup* groupOfFolder(FakeModel& model, qint64 folderId)
{
    // A group without a sync folder compares unequal to any id, so it is never found here.
    auto found = std::find_if(
        model.groups.begin(), model.groups.end(), [&](const FakeGroup& g) { return g.syncFolderId == folderId; });
    return found == model.groups.end() ? nullptr : &*found;
}

FakeFile* findFile(FakeModel& model, qint64 id)
{
    auto found = std::find_if(model.files.begin(), model.files.end(), [&](const FakeFile& f) { return f.id == id; });
    return found == model.files.end() ? nullptr : &*found;
}

std::optional<QString> roleOf(const FakeGroup& group, qint64 memberId)
{
    auto found = group.roles.find(memberId);
    return found == group.roles.end() ? std::nullopt : std::optional<QString>(found->second);
}

// Trims and ignores case, so " Owner " counts as owner. A member with no role in the group gets an
// empty string and so false.
bool canManage(const FakeGroup& group, qint64 memberId)
{
    const QString role = roleOf(group, memberId).value_or(QString()).trimmed().toLower();
    return role == QLatin1String("owner") || role == QLatin1String("admin") || role == QLatin1String("manager");
}

// Checks each listed query parameter that is present; absent ones are fine. For signed-in member
// 5, member_id=5 passes, member_id=7 gives 403 and member_id=x gives 422. The first failing key
// decides the answer.
std::optional<Answer> rejectOtherMember(const RouteCall& call, std::initializer_list<const char*> keys)
{
    for (const char* key : keys) {
        auto value = call.request.queryValue(QString::fromLatin1(key));
        if (!value)
            continue;
        auto id = parseId(*value);
        if (!id)
            return detailAnswer(422, QStringLiteral("%1 must be an integer").arg(QLatin1String(key)));
        if (*id != call.actorId)
            return detailAnswer(403, QStringLiteral("%1 is not the signed-in member").arg(QLatin1String(key)));
    }
    return std::nullopt;
}

// Callers must look at refusal before using group, which is null when the id is missing or no
// group has the folder. When membership is what fails, group is set together with the refusal.
FolderAccess accessFolder(RouteCall& call, std::optional<qint64> folderId)
{
    FolderAccess access;
    if (!folderId) {
        access.refusal = detailAnswer(422, QStringLiteral("folder_id is required"));
        return access;
    }
    access.folderId = *folderId;
    access.group = groupOfFolder(call.model, *folderId);
    if (!access.group)
        access.refusal = detailAnswer(404, QStringLiteral("Folder not found"));
    else if (!roleOf(*access.group, call.actorId))
        access.refusal = detailAnswer(403, QStringLiteral("You are not a member of this folder's group"));
    return access;
}

}
