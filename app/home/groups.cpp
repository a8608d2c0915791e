#include "core/app_strings.h"
#include "core/operation_stop.h"
#include "core/worker.h"
#include "home/desktop_home_state.h"
#include "service/error_text.h"
#include "sync/file_system.h"
#include "sync/path_rules.h"

#include <algorithm>
#include <exception>

namespace dovetrail {

QCoro::Task<> DesktopHomeState::refreshGroups()
{
    const auto hold = holdTask();
    if (!sessionState_.memberId)
        co_return;
    redraw([this] { groupState_.groupListLoading = true; });
    try {
        GroupListing listing = co_await serviceClient().listGroups(*sessionState_.memberId);
        if (attached_) {
            const std::optional<qint64> choice = listing.serviceChoice;
            redraw([&] {
                groupState_.groups = std::move(listing.groups);
                if (!groupState_.selectedGroupId && choice)
                    groupState_.selectedGroupId = choice;
                const auto selected =
                    std::find_if(groupState_.groups.begin(), groupState_.groups.end(), [this](const SyncGroup& group) {
                        return groupState_.selectedGroupId && group.id == *groupState_.selectedGroupId;
                    });
                if (selected != groupState_.groups.end())
                    groupState_.selectedGroupName = selected->name;
                else if (!groupState_.groups.empty())
                    showGroup(groupState_.groups.front().id, groupState_.groups.front().name);
            });
            co_await loadSelectedGroupShareSettings();
            co_await prepareSelectedGroup();
        }
    } catch (...) {
        rethrowIfStopped(std::current_exception());
        log(fixedTexts::groupsFailed + userErrorMessage(std::current_exception()));
    }
    redraw([this] { groupState_.groupListLoading = false; });
}

QCoro::Task<> DesktopHomeState::prepareSelectedGroup()
{
    const auto hold = holdTask();
    // The folder watch moves to the group's folder once its first scan and listing are in; each
    // step is for the group being prepared, even when another is chosen meanwhile.
    SyncContext context = syncContext();
    context.localFolder = co_await ensureSharedFolder(context);
    // A program killed during a transfer left its temporary files; they go before the folder is used.
    co_await onWorker(
        [directory = localSyncMetaDirectory(context.localFolder)] { removeLeftoverPartFiles(directory); });
    context.folderId = co_await ensureRemoteSyncFolder(context);
    co_await scanFolder(context.localFolder);
    co_await refreshRemoteFiles(context, true);
    if (!showsGroupOf(context))
        co_return;
    co_await startAsyncFolderSync();
    co_await refreshGroupDetails();
}

QCoro::Task<> DesktopHomeState::refreshGroupDetails()
{
    const auto hold = holdTask();
    if (!sessionState_.memberId || !groupState_.selectedGroupId)
        co_return;
    const std::optional<qint64> groupId = groupState_.selectedGroupId;
    try {
        std::vector<SyncGroupMember> members =
            co_await serviceClient().listGroupMembers(*groupId, *sessionState_.memberId);
        // Members and roles of a group no longer shown would grant its rights to the one shown.
        if (groupState_.selectedGroupId == groupId)
            redraw([&] { groupState_.groupMembers = std::move(members); });
    } catch (...) {
        rethrowIfStopped(std::current_exception());
        log(fixedTexts::groupDetailFailed + userErrorMessage(std::current_exception()));
    }
}

QCoro::Task<> DesktopHomeState::selectGroup(SyncGroup group)
{
    const auto hold = holdTask();
    redraw([&] { showGroup(group.id, group.name); });
    // Steps that report their own failures do so; any other failure only ends the sequence.
    try {
        co_await loadSelectedGroupShareSettings();
        co_await saveSession();
        co_await prepareSelectedGroup();
    } catch (...) {
        rethrowIfStopped(std::current_exception());
    }
}

void DesktopHomeState::showGroup(qint64 id, const QString& name)
{
    // Another group's members (and so its roles), lists and selection would let Clean server and
    // Delete selected act on the new group with the old one's rights and file ids until its own
    // arrive.
    if (groupState_.selectedGroupId != id) {
        groupState_.groupMembers.clear();
        folderState_.localFiles.clear();
        folderState_.remoteFiles.clear();
        folderState_.selectedSyncedPaths.clear();
    }
    groupState_.selectedGroupId = id;
    groupState_.selectedGroupName = name;
}

std::optional<SyncGroupMember> DesktopHomeState::currentGroupMember() const
{
    if (!sessionState_.memberId)
        return std::nullopt;
    const auto found =
        std::find_if(groupState_.groupMembers.begin(), groupState_.groupMembers.end(),
                     [this](const SyncGroupMember& member) { return member.memberId == *sessionState_.memberId; });
    if (found == groupState_.groupMembers.end())
        return std::nullopt;
    return *found;
}

bool DesktopHomeState::canCleanRemoteFiles() const
{
    const auto member = currentGroupMember();
    if (!member)
        return false;
    const QString role = member->role.trimmed().toLower();
    return role == QStringLiteral("owner") || role == QStringLiteral("admin") || role == QStringLiteral("manager");
}

}
