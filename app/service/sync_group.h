#pragma once

#include <QString>

#include <optional>

namespace dovetrail {

// A group the member belongs to, as the service lists it.
struct SyncGroup {
    qint64 id = 0;
    QString name;
    std::optional<qint64> syncFolderId;
    std::optional<qint64> parentId;
};

// A member of the selected group and the role the member has there.
struct SyncGroupMember {
    qint64 memberId = 0;
    QString role;
};

}
