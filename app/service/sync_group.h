#pragma once

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace dovetrail {

// A group the member belongs to, as the service lists it.
struct SyncGroup {
    qint64 id = 0;
    QString name;
    std::optional<qint64> syncFolderId;
    std::optional<qint64> parentId;

    // Reads a group from the service's JSON, trying the alternative keys in their fixed
    // order. Throws FormatError for a value that is not an object or has no usable id.
    static SyncGroup fromJson(const nlohmann::json& value);
};

// A member of the selected group and the role the member has there.
struct SyncGroupMember {
    qint64 memberId = 0;
    QString role;

    // Throws FormatError for a value that is not an object or has no usable "member_id".
    static SyncGroupMember fromJson(const nlohmann::json& value);
};

}
