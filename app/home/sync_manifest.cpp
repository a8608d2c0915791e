/*
 * Saves and loads a folder's sync manifest through the manifest store, taking the folder and
 * manifest by value so that they outlast the caller's own during a wait.
 */
#include "home/desktop_home_state.h"
#include "sync/manifest_store.h"
#include "sync/sync_engine.h"

namespace dovetrail {

QCoro::Task<> DesktopHomeState::saveLocalSyncManifest(QString folder, LocalSyncManifest manifest)
{
    const auto hold = holdTask();
    co_await ManifestStore(folder, services_.clock).save(std::move(manifest));
}

QCoro::Task<LocalSyncManifest> DesktopHomeState::loadLocalSyncManifest(QString folder)
{
    const auto hold = holdTask();
    co_return co_await loadStoredManifest(std::move(folder), services_.clock, *this);
}

}
