/*
 * Lends tests the controller's inner state and steps through a thin wrapper around a reference to
 * one DesktopHomeState. The state getters hand out references into that controller, so a test can
 * write a situation straight into it and then call a step to see what comes of it. The step
 * methods take their arguments by value, move them on to the controller's method of the same name
 * and return its result, adding no logic of their own.
 */
#pragma once

#include "home/desktop_home_state.h"

#include <utility>

namespace dovetrail {

// The tests' one way past the controller's seal: the shown state to set up a case directly,
// without the operations that would otherwise have to run first, and the internal steps to
// drive one at a time. Product code has no such way.
class HomeStateTestAccess {
public:
    explicit HomeStateTestAccess(DesktopHomeState& home) : home_(home) {}

    // A write through these references runs none of the controller's operations, so a test must
    // itself set the related fields that a step reads, as enterGroupFolder does with the member,
    // token and group.
    SessionState& session() { return home_.sessionState_; }
    GroupState& group() { return home_.groupState_; }
    FolderState& folder() { return home_.folderState_; }
    StorageState& storage() { return home_.storageState_; }
    OperationState& operation() { return home_.operationState_; }
    PageState& page() { return home_.pageState_; }
    QList<ActivityLine>& activityLog() { return home_.activityLog_; }

    // The internal steps a test drives on their own, as the controller calls them.
    auto loadPackageInfo(auto... args) { return home_.loadPackageInfo(std::move(args)...); }
    // The arguments last only for this call, while a returned task may still be waiting: a step
    // that is a coroutine must therefore take its parameters by value.
    auto saveSession(auto... args) { return home_.saveSession(std::move(args)...); }
    auto serviceClient(auto... args) { return home_.serviceClient(std::move(args)...); }
    auto syncContext(auto... args) { return home_.syncContext(std::move(args)...); }
    auto apiUri(auto... args) { return home_.apiUri(std::move(args)...); }
    auto requestPasswordReset(auto... args) { return home_.requestPasswordReset(std::move(args)...); }
    auto refreshGroupDetails(auto... args) { return home_.refreshGroupDetails(std::move(args)...); }
    auto selectGroup(auto... args) { return home_.selectGroup(std::move(args)...); }
    auto currentGroupMember(auto... args) { return home_.currentGroupMember(std::move(args)...); }
    auto refreshStorageUsage(auto... args) { return home_.refreshStorageUsage(std::move(args)...); }
    auto refreshAccountStorageUsageFromFileList(auto... args)
    {
        return home_.refreshAccountStorageUsageFromFileList(std::move(args)...);
    }
    auto refreshGroupStorageUsageFromFileList(auto... args)
    {
        return home_.refreshGroupStorageUsageFromFileList(std::move(args)...);
    }
    auto ensureSharedFolder(auto... args) { return home_.ensureSharedFolder(std::move(args)...); }
    auto scanFolder(auto... args) { return home_.scanFolder(std::move(args)...); }
    // Spelled out with its types because a braced list can't be deduced for an auto parameter but
    // can initialise a named one, so a call may write the manifest in place.
    QCoro::Task<> saveLocalSyncManifest(QString folder, LocalSyncManifest manifest)
    {
        return home_.saveLocalSyncManifest(std::move(folder), std::move(manifest));
    }
    auto loadLocalSyncManifest(auto... args) { return home_.loadLocalSyncManifest(std::move(args)...); }
    auto ensureRemoteSyncFolder(auto... args) { return home_.ensureRemoteSyncFolder(std::move(args)...); }
    auto fetchRemoteRelativePaths(auto... args) { return home_.fetchRemoteRelativePaths(std::move(args)...); }
    auto refreshRemoteFiles(auto... args) { return home_.refreshRemoteFiles(std::move(args)...); }
    auto remoteFilesByPath(auto... args) { return home_.remoteFilesByPath(std::move(args)...); }
    QCoro::Task<int> uploadChangedFiles(SyncContext context, std::vector<LocalFileEntry> changed, QSet<QString> missing)
    {
        return home_.uploadChangedFiles(std::move(context), std::move(changed), std::move(missing));
    }
    QCoro::Task<std::optional<int>> deleteRemoteFilesMissingLocally(SyncContext context,
                                                                     std::vector<LocalFileEntry> entries)
    {
        return home_.deleteRemoteFilesMissingLocally(std::move(context), std::move(entries));
    }
    auto startAsyncFolderSync(auto... args) { return home_.startAsyncFolderSync(std::move(args)...); }
    auto scheduleAsyncFolderScan(auto... args) { return home_.scheduleAsyncFolderScan(std::move(args)...); }

private:
    DesktopHomeState& home_;
};

// The wrapper is a temporary, but a reference taken from it points into home and stays valid for
// as long as home does.
inline HomeStateTestAccess testAccess(DesktopHomeState& home) { return HomeStateTestAccess(home); }

}
