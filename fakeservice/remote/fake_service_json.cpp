/*
 * Turns the service's model, its faults and its recorded requests into JSON and back, the form
 * they have on the control connection. Each writer has a reader that must use the same keys, since
 * the readers fetch fields with at(), which throws on a missing one. Texts travel as UTF-8, byte
 * arrays as base64, absent ids as null, and role maps and name-value lists as arrays of
 * two-element arrays. Nothing is kept between calls.
 */
#include "fakeservice/remote/fake_service_json.h"

namespace dovetrail::test::remote {

namespace {

std::string text(const QString& value)
{
    return value.toStdString();
}

QString qtext(const Json& json)
{
    return QString::fromStdString(json.get<std::string>());
}

// JSON strings must be valid UTF-8 and dump() throws on anything else, so raw bytes go as base64:
// FF 00 becomes "/wA=".
std::string bytes(const QByteArray& value)
{
    return value.toBase64().toStdString();
}

// fromBase64 skips characters outside the alphabet by default, so damaged text yields different
// bytes and no error.
QByteArray qbytes(const Json& json)
{
    return QByteArray::fromBase64(QByteArray::fromStdString(json.get<std::string>()));
}

// An empty optional becomes null and its key stays in the object, as the readers need.
template <typename T>
Json optionalJson(const std::optional<T>& value)
{
    return value ? Json(*value) : Json();
}

// Only null means no id; 0 is read as an id like any other number.
std::optional<qint64> readOptionalId(const Json& json)
{
    return json.is_null() ? std::nullopt : std::optional<qint64>(json.get<qint64>());
}

// A list of pairs keeps the order and repeated names, such as a=1 and a=2 in one query, which an
// object would fold into one entry.
Json pairsJson(const std::vector<std::pair<QString, QString>>& pairs)
{
    Json list = Json::array();
    for (const auto& [key, value] : pairs)
        list.push_back({text(key), text(value)});
    return list;
}

std::vector<std::pair<QString, QString>> readPairs(const Json& json)
{
    std::vector<std::pair<QString, QString>> pairs;
    for (const Json& pair : json)
        pairs.emplace_back(qtext(pair[0]), qtext(pair[1]));
    return pairs;
}

}

// The two password functions of the model are not part of the JSON, as code cannot be sent.
Json modelJson(const FakeModel& model)
{
    Json members = Json::array();
    for (const FakeMember& member : model.members)
        members.push_back({{"id", member.id},
                           {"loginId", text(member.loginId)},
                           {"password", text(member.password)},
                           {"name", text(member.name)},
                           {"email", text(member.email)},
                           {"token", text(member.token)}});
    Json groups = Json::array();
    for (const FakeGroup& group : model.groups) {
        // Starting from an explicit array makes a group without roles send [] and not null.
        Json roles = Json::array();
        for (const auto& [memberId, role] : group.roles)
            roles.push_back({memberId, text(role)});
        groups.push_back({{"id", group.id},
                          {"name", text(group.name)},
                          {"parentId", optionalJson(group.parentId)},
                          {"syncFolderId", optionalJson(group.syncFolderId)},
                          {"roles", roles}});
    }
    Json files = Json::array();
    for (const FakeFile& file : model.files)
        files.push_back({{"id", file.id},
                         {"folderId", file.folderId},
                         {"relativePath", text(file.relativePath)},
                         {"uploaderId", file.uploaderId},
                         {"bytes", bytes(file.bytes)},
                         {"modifiedAt", text(file.modifiedAt)}});
    Json resetPaths = Json::array();
    for (const QString& path : model.passwordResetPaths)
        resetPaths.push_back(text(path));
    return {{"apiKey", text(model.apiKey)},
            {"members", members},
            {"groups", groups},
            {"files", files},
            {"currentGroupId", optionalJson(model.currentGroupId)},
            {"quotaBytes", model.quotaBytes},
            {"nextId", model.nextId},
            {"passwordResetPaths", resetPaths},
            {"signUpGroupId", optionalJson(model.signUpGroupId)}};
}

// Overwrites a model that may be in use by a running service. Lists are cleared and refilled, so
// an entry the JSON leaves out is gone afterwards; hashPassword and verifyPassword keep their
// values.
void readModel(const Json& json, FakeModel& model)
{
    model.apiKey = qtext(json.at("apiKey"));
    model.members.clear();
    // The braces fill FakeMember by position. Five of its six fields are QStrings, so reordering
    // them in the struct would still compile and swap, say, name and email here.
    for (const Json& member : json.at("members"))
        model.members.push_back({member.at("id").get<qint64>(), qtext(member.at("loginId")),
                                 qtext(member.at("password")), qtext(member.at("name")), qtext(member.at("email")),
                                 qtext(member.at("token"))});
    model.groups.clear();
    for (const Json& group : json.at("groups")) {
        FakeGroup read{group.at("id").get<qint64>(), qtext(group.at("name")), readOptionalId(group.at("parentId")),
                       readOptionalId(group.at("syncFolderId")), {}};
        for (const Json& role : group.at("roles"))
            read.roles[role[0].get<qint64>()] = qtext(role[1]);
        model.groups.push_back(std::move(read));
    }
    model.files.clear();
    for (const Json& file : json.at("files"))
        model.files.push_back({file.at("id").get<qint64>(), file.at("folderId").get<qint64>(),
                               qtext(file.at("relativePath")), file.at("uploaderId").get<qint64>(),
                               qbytes(file.at("bytes")), qtext(file.at("modifiedAt"))});
    model.currentGroupId = readOptionalId(json.at("currentGroupId"));
    model.quotaBytes = json.at("quotaBytes").get<qint64>();
    model.nextId = json.at("nextId").get<qint64>();
    model.passwordResetPaths.clear();
    for (const Json& path : json.at("passwordResetPaths"))
        model.passwordResetPaths.push_back(qtext(path));
    model.signUpGroupId = readOptionalId(json.at("signUpGroupId"));
}

Json faultJson(const Fault& fault)
{
    Json headers = Json::array();
    for (const auto& [name, value] : fault.headers)
        headers.push_back({bytes(name), bytes(value)});
    // The kind goes as the enumerator's number, from Status 0 to Hold 7, so a new kind in the
    // middle shifts the later ones and both ends must be rebuilt together.
    return {{"kind", int(fault.kind)},
            {"status", fault.status},
            {"body", bytes(fault.body)},
            {"contentType", bytes(fault.contentType)},
            {"delayMs", qint64(fault.delay.count())},
            {"times", fault.times},
            {"headers", headers},
            {"paddedSize", fault.paddedSize}};
}

// Every field must be present: the defaults of Fault do not stand in for a missing key. A "times"
// of -1 passes through unchanged and still means all requests.
Fault readFault(const Json& json)
{
    Fault fault;
    fault.kind = Fault::Kind(json.at("kind").get<int>());
    fault.status = json.at("status").get<int>();
    fault.body = qbytes(json.at("body"));
    fault.contentType = qbytes(json.at("contentType"));
    fault.delay = std::chrono::milliseconds(json.at("delayMs").get<qint64>());
    fault.times = json.at("times").get<int>();
    for (const Json& header : json.at("headers"))
        fault.headers.emplace_back(qbytes(header[0]), qbytes(header[1]));
    fault.paddedSize = json.at("paddedSize").get<qint64>();
    return fault;
}

Json requestJson(const RecordedRequest& request)
{
    return {{"method", text(request.method)},
            {"path", text(request.path)},
            {"query", pairsJson(request.query)},
            {"headers", pairsJson(request.headers)},
            {"body", bytes(request.body)}};
}

// Filled by position too, in the order in which RecordedRequest declares method, path, query,
// headers and body.
RecordedRequest readRequest(const Json& json)
{
    return {qtext(json.at("method")), qtext(json.at("path")), readPairs(json.at("query")),
            readPairs(json.at("headers")), qbytes(json.at("body"))};
}

}
