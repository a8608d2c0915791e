/*
 * Moves the selected group's local folder path and server folder id between the session store and
 * the screen state. Loading prefers stored values and falls back to the default folder and the
 * listed id; saving skips what is unset.
 */
#include "core/session_store.h"
#include "home/desktop_home_state.h"
#include "sync/default_folders.h"

#include <algorithm>

namespace dovetrail {

QCoro::Task<> DesktopHomeState::loadSelectedGroupShareSettings()
{
    if (!groupState_.selectedGroupId) {
        // Without a group the figures go to zero, but the quota returns to its default of
        // 1073741824 bytes.
        redraw([this] {
            folderState_.localFolderPath.reset();
            groupState_.syncFolderId.reset();
            storageState_.accountUsedBytes = 0;
            storageState_.accountQuotaBytes = defaultAccountQuotaBytes;
            storageState_.accountFileCount = 0;
            storageState_.groupUsedBytes = 0;
            storageState_.groupFileCount = 0;
            folderState_.localFiles.clear();
            folderState_.remoteFiles.clear();
            folderState_.selectedSyncedPaths.clear();
        });
        co_return;
    }
    const qint64 id = *groupState_.selectedGroupId;
    const auto group = std::find_if(groupState_.groups.begin(), groupState_.groups.end(),
                                    [id](const SyncGroup& g) { return g.id == id; });
    const SavedGroupFolder saved = sessionStore_->groupFolder(id);
    const QString folderPath = saved.localFolder.value_or(defaultGroupSharedFolderPath(services_.environment, id));
    std::optional<qint64> folderId = saved.syncFolderId;
    // The stored id wins: stored 7 and listed 9 gives 7, none stored gives 9, and a group absent
    // from the list leaves it empty.
    if (!folderId && group != groupState_.groups.end())
        folderId = group->syncFolderId;
    const auto apply = [&] {
        folderState_.localFolderPath = folderPath;
        groupState_.syncFolderId = folderId;
        folderState_.selectedSyncedPaths.clear();
    };
    // The values are set either way; only the redraw depends on being attached.
    if (attached_)
        redraw(apply);
    else
        apply();
}

QCoro::Task<> DesktopHomeState::saveSelectedGroupShareSettings()
{
    if (!groupState_.selectedGroupId)
        co_return;
    const qint64 id = *groupState_.selectedGroupId;
    // A path of only spaces is not stored; any other is written untrimmed.
    if (folderState_.localFolderPath && !folderState_.localFolderPath->trimmed().isEmpty())
        sessionStore_->saveLocalFolder(id, *folderState_.localFolderPath);
    if (groupState_.syncFolderId)
        sessionStore_->saveSyncFolderId(id, *groupState_.syncFolderId);
}

}
