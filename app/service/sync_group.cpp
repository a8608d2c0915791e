#include "service/sync_group.h"

#include "core/app_error.h"
#include "core/fixed_texts.h"
#include "service/json_readers.h"

#include <initializer_list>
#include <string_view>

namespace dovetrail {

namespace {

// The first of the keys whose entry is present and not null.
const nlohmann::json* firstPresent(const nlohmann::json& object, std::initializer_list<std::string_view> keys)
{
    // The order of the keys is their priority, and null counts as absent: {"id": null, "group_id":
    // 5} yields the 5.
    for (const std::string_view key : keys) {
        if (const nlohmann::json* entry = presentEntry(object, key))
            return entry;
    }
    return nullptr;
}

// Only the first present key counts: when its value does not parse, later keys are not consulted.
std::optional<qint64> optionalId(const nlohmann::json& object, std::initializer_list<std::string_view> keys)
{
    const nlohmann::json* entry = firstPresent(object, keys);
    return entry ? parseDecimalInt(jsonTextForm(*entry)) : std::nullopt;
}

}

SyncGroup SyncGroup::fromJson(const nlohmann::json& value)
{
    if (!value.is_object())
        throw FormatError(QStringLiteral("A group is not a JSON object"));
    const nlohmann::json* idEntry = firstPresent(value, {"id", "group_id", "groupId"});
    const auto id = idEntry ? parseDecimalInt(jsonTextForm(*idEntry)) : std::nullopt;
    if (!id)
        throw FormatError(QStringLiteral("A group has no integer id"));
    SyncGroup group;
    group.id = *id;
    const nlohmann::json* name = firstPresent(value, {"name", "group_name", "groupName"});
    group.name = name ? jsonTextForm(*name) : fixedTexts::unnamedGroup;
    group.syncFolderId = optionalId(value, {"folder_id", "sync_folder_id", "accepted_folder_id"});
    group.parentId = optionalId(value, {"parent_id", "parent_group_id", "parentGroupId"});
    return group;
}

SyncGroupMember SyncGroupMember::fromJson(const nlohmann::json& value)
{
    if (!value.is_object())
        throw FormatError(QStringLiteral("A group member is not a JSON object"));
    const auto entry = value.find("member_id");
    const auto memberId = entry != value.end() ? parseDecimalInt(jsonTextForm(*entry)) : std::nullopt;
    if (!memberId)
        throw FormatError(QStringLiteral("A group member has no integer member_id"));
    const nlohmann::json* role = presentEntry(value, "role");
    return {*memberId, role ? jsonTextForm(*role) : QStringLiteral("member")};
}

}
