#pragma once

#include "home/operation_progress.h"
#include "service/sync_group.h"
#include "sync/local_file_entry.h"
#include "sync/remote_file_entry.h"

#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace dovetrail {

// The state the screens show, grouped by what they read together. The controller owns one of
// each and hands the screens const views; only its operations change them.

inline constexpr qint64 defaultAccountQuotaBytes = 1073741824;

// Who is signed in, and whether the sign-in card shows sign-up.
struct SessionState {
    bool loggedIn = false;
    bool registerMode = false;
    std::optional<qint64> memberId;
    std::optional<QString> apiToken;
    std::optional<QString> userLabel;
};

// The member's groups and the one selected, with its members and server sync folder.
struct GroupState {
    std::vector<SyncGroup> groups;
    std::vector<SyncGroupMember> groupMembers;
    std::optional<qint64> selectedGroupId;
    QString selectedGroupName;
    std::optional<qint64> syncFolderId;
    bool groupListLoading = false;
};

// The selected group's local folder, both file lists and the tick-box selection.
struct FolderState {
    std::optional<QString> localFolderPath;
    std::vector<LocalFileEntry> localFiles;
    std::vector<RemoteFileEntry> remoteFiles;
    QSet<QString> selectedSyncedPaths;
    QString folderStatusMessage;
    bool draggingFiles = false;
};

// The storage figures of the account and of the selected group.
struct StorageState {
    qint64 accountUsedBytes = 0;
    qint64 accountQuotaBytes = defaultAccountQuotaBytes;
    qint64 accountFileCount = 0;
    qint64 groupUsedBytes = 0;
    qint64 groupFileCount = 0;
};

// The user-started operation that runs, if any.
struct OperationState {
    bool busy = false;
    // How far the running Sync now, download, clean-up or selective delete has come; none while
    // none runs. It reaches the screen about ten times a second at most.
    std::optional<OperationProgress> progress;
    // The member asked the running operation to stop.
    bool stopRequested = false;
};

// The signed-in window's page and the version its footer shows.
struct PageState {
    QString appVersionLabel;
    int selectedSection = 0;
};

}
