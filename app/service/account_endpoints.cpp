#include "core/app_error.h"
#include "service/json_readers.h"
#include "service/service_client.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <utility>

namespace dovetrail {

namespace {

const char* const platformName = "windows";
const char* const deviceLabel = "Dovetrail Desktop";

// The ordered JSON type keeps the body's keys in the order they were added.
ApiRequest accountPost(const ServiceClient& client, const QString& path, const nlohmann::ordered_json& body)
{
    ApiRequest request{"POST", client.uri(path), client.jsonHeaders, {}, client.timeouts.account};
    request.setJsonBody(QByteArray::fromStdString(body.dump()));
    return request;
}

// Only the member id is required. Without a token or a name the result keeps its defaults for
// them, and the label falls back from the name to the login ID.
SignedIn readSignedIn(const ApiResponse& response)
{
    const nlohmann::json value = parseJson(response.text());
    const nlohmann::json* object = readMap(value);
    if (!object)
        throw FormatError(QStringLiteral("The sign-in answer is not a JSON object"));
    const auto member = object->find("member");
    if (member == object->end() || !member->is_object())
        throw FormatError(QStringLiteral("The sign-in answer has no member object"));
    const auto idEntry = member->find("id");
    // A missing id and one that does not parse both end as nullopt, so one check covers them.
    const auto id = idEntry != member->end() ? parseDecimalInt(jsonTextForm(*idEntry)) : std::nullopt;
    if (!id)
        throw FormatError(QStringLiteral("The sign-in answer has no integer member id"));
    SignedIn result;
    result.memberId = *id;
    if (const nlohmann::json* token = presentEntry(*object, "token"))
        result.token = jsonTextForm(*token);
    if (const nlohmann::json* name = presentEntry(*member, "name"))
        result.label = jsonTextForm(*name);
    else if (const nlohmann::json* loginId = presentEntry(*member, "login_id"))
        result.label = jsonTextForm(*loginId);
    return result;
}

// The current group's id, else the first id field that reads.
std::optional<qint64> serviceChoice(const nlohmann::json& body, const std::optional<SyncGroup>& current)
{
    if (current)
        return current->id;
    if (!body.is_object())
        return std::nullopt;
    for (const char* key : {"current_group_id", "selected_group_id", "group_id"}) {
        const auto entry = body.find(key);
        if (entry == body.end())
            continue;
        // A key whose value does not read as an integer does not end the search: with an
        // unreadable current_group_id and a group_id of 7 the result is 7.
        if (const auto id = readInt(*entry))
            return id;
    }
    return std::nullopt;
}

GroupListing readGroupListing(const nlohmann::json& body)
{
    GroupListing listing;
    for (const nlohmann::json& element :
         readListPayload(body, {"groups", "joined_groups", "my_groups", "items", "results", "data"})) {
        if (element.is_object())
            listing.groups.push_back(SyncGroup::fromJson(element));
    }
    const std::optional<SyncGroup> current = readGroupPayload(body);
    const auto listed = [&](const SyncGroup& group) { return current && group.id == current->id; };
    // Makes sure the current group is in the list. With groups 1 and 2 listed and 5 current, the
    // list becomes 5, 1, 2; a group already listed keeps its place and its entry.
    if (current && std::none_of(listing.groups.begin(), listing.groups.end(), listed))
        listing.groups.insert(listing.groups.begin(), *current);
    listing.serviceChoice = serviceChoice(body, current);
    return listing;
}

}

// The form is taken by value because the coroutine may resume after the caller's own copy is gone.
// The response is returned whatever its status, and signedIn is filled only on success; a
// successful answer that cannot be read throws FormatError.
QCoro::Task<SignInAnswer> ServiceClient::signIn(SignInForm form) const
{
    nlohmann::ordered_json body;
    body["login_id"] = form.loginId.toStdString();
    body["password"] = form.password.toStdString();
    body["platform"] = platformName;
    body["device_label"] = deviceLabel;
    if (form.signUp) {
        body["name"] = form.name.toStdString();
        body["email"] = form.email.toStdString();
    }
    const QString path = form.signUp ? QStringLiteral("/auth/register") : QStringLiteral("/auth/login");
    SignInAnswer answer{co_await sendSignedOut(accountPost(*this, path, body)), std::nullopt};
    if (answer.response.succeeded())
        answer.signedIn = readSignedIn(answer.response);
    co_return answer;
}

QCoro::Task<ApiResponse> ServiceClient::requestPasswordReset(QString loginId, QString email) const
{
    const nlohmann::ordered_json body = {
        {"login_id", loginId.toStdString()},
        {"email", email.toStdString()},
        {"platform", platformName},
        {"device_label", deviceLabel},
    };
    ApiResponse last;
    // The paths are tried in this order with the same body. If the first answers 404 and the
    // second 200, the loop ends at the second; if none is offered, the caller gets the last 404 or
    // 405.
    for (const char* path : {"/auth/password-reset", "/auth/forgot-password", "/auth/password/forgot",
                             "/auth/reset-password/request"}) {
        last = co_await sendSignedOut(accountPost(*this, QString::fromLatin1(path), body));
        // 404 and 405 mean the service does not offer this path; any other status is its answer.
        if (last.succeeded() || (last.status != 404 && last.status != 405))
            break;
    }
    co_return last;
}

// Both query parameters carry the same member id.
QCoro::Task<GroupListing> ServiceClient::listGroups(qint64 memberId) const
{
    const QString member = QString::number(memberId);
    // Built before the co_await: g++ 12 rejects QStringLiteral in a braced list inside its operand.
    QueryItems query{{QStringLiteral("member_id"), member}, {QStringLiteral("actor_member_id"), member}};
    co_return readGroupListing(co_await getJson(QStringLiteral("/groups"), std::move(query)));
}

QCoro::Task<std::vector<SyncGroupMember>> ServiceClient::listGroupMembers(qint64 groupId, qint64 memberId) const
{
    const QString member = QString::number(memberId);
    QueryItems query{{QStringLiteral("actor_member_id"), member}, {QStringLiteral("member_id"), member}};
    const nlohmann::json body = co_await getJson(QStringLiteral("/groups/%1/members").arg(groupId), std::move(query));
    std::vector<SyncGroupMember> members;
    for (const nlohmann::json& element : readListPayload(body, {"members", "items", "results", "data"})) {
        // An entry that is not an object is passed over, so it does not cost the rest of the list.
        if (element.is_object())
            members.push_back(SyncGroupMember::fromJson(element));
    }
    co_return members;
}

}
