#include "core/preference_store.h"
#include "home/desktop_home_state.h"
#include "sync/default_folders.h"

#include <algorithm>

namespace dovetrail {

QCoro::Task<> DesktopHomeState::loadSelectedGroupShareSettings(std::shared_ptr<PreferenceStore> store)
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
    if (!store)
        store = services_.preferences;
    const qint64 id = *selectedGroupId;
    const auto group = std::find_if(groups.begin(), groups.end(), [id](const SyncGroup& g) { return g.id == id; });
    const QString folderPath = store->getString(groupFolderPathKey(id))
                                   .value_or(defaultGroupSharedFolderPath(services_.environment, id));
    std::optional<qint64> folderId = store->getInt(groupSyncFolderIdKey(id));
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

QCoro::Task<> DesktopHomeState::saveSelectedGroupShareSettings(std::shared_ptr<PreferenceStore> store)
{
    if (!selectedGroupId)
        co_return;
    if (!store)
        store = services_.preferences;
    const qint64 id = *selectedGroupId;
    if (localFolderPath && !localFolderPath->trimmed().isEmpty())
        store->setString(groupFolderPathKey(id), *localFolderPath);
    if (syncFolderId)
        store->setString(groupSyncFolderIdKey(id), QString::number(*syncFolderId));
}

}
