#pragma once

#include "service/service_client.h"

#include <QString>

#include <optional>

namespace dovetrail {

// What one sync operation works on, taken from the controller once when it starts. Choosing
// another group or folder while it runs changes the controller, never this copy, so the
// operation ends on the group, server folder and local folder it began with.
struct SyncContext {
    ServiceClient service;
    std::optional<qint64> memberId;
    std::optional<qint64> groupId;
    QString groupName;
    // The server sync folder, once known or registered.
    std::optional<qint64> folderId;
    // The local folder as stored; the operation's own folder once ensured.
    QString localFolder;
};

}
