/*
 * Moves the selected group's local folder path and server folder id between the session store and
 * the fields the screen shows. Loading falls back from the stored values to a default path and to
 * the id in the group listing; saving writes back what is set. Both act on selectedGroupId, so it
 * has to be set before either is called.
 */
#include "core/session_store.h"
#include "home/desktop_home_state.h"
#include "sync/default_folders.h"

#include <algorithm>

namespace dovetrail {

QCoro::Task<> DesktopHomeState::loadSelectedGroupShareSettings()
{
    if (!selectedGroupId) {
        redraw([this] {
            localFolderPath.reset();
            syncFolderId.reset();
            accountUsedBytes = 0;
            accountQuotaBytes = defaultAccountQuotaBytes;
            accountFileCount = 0;
            groupUsedBytes = 0;
            groupFileCount = 0;
            localFiles.clear();
            remoteFiles.clear();
            selectedSyncedPaths.clear();
        });
        co_return;
    }
    const qint64 id = *selectedGroupId;
    const auto group = std::find_if(groups.begin(), groups.end(), [id](const SyncGroup& g) { return g.id == id; });
    const SavedGroupFolder saved = sessionStore_->groupFolder(id);
    const QString folderPath = saved.localFolder.value_or(defaultGroupSharedFolderPath(services_.environment, id));
    std::optional<qint64> folderId = saved.syncFolderId;
    // A stored id wins over the listed one, which only fills the gap.
    if (!folderId && group != groups.end())
        folderId = group->syncFolderId;
    const auto apply = [&] {
        localFolderPath = folderPath;
        syncFolderId = folderId;
        selectedSyncedPaths.clear();
    };
    if (attached_)
        redraw(apply);
    else
        apply();
}

QCoro::Task<> DesktopHomeState::saveSelectedGroupShareSettings()
{
    if (!selectedGroupId)
        co_return;
    const qint64 id = *selectedGroupId;
    // A blank path is not written, so an empty field leaves the stored folder as it was.
    if (localFolderPath && !localFolderPath->trimmed().isEmpty())
        sessionStore_->saveLocalFolder(id, *localFolderPath);
    if (syncFolderId)
        sessionStore_->saveSyncFolderId(id, *syncFolderId);
}

}
