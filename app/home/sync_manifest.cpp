/*
 * Loads and saves a folder's manifest through a store made for each call; a failed save reaches
 * the caller, a failed load does not.
 */
#include "home/desktop_home_state.h"
#include "service/error_text.h"
#include "sync/manifest_store.h"

namespace dovetrail {

QCoro::Task<> DesktopHomeState::saveLocalSyncManifest(QString folder, LocalSyncManifest manifest)
{
    const auto hold = holdTask();
    co_await ManifestStore(folder, services_.clock).save(std::move(manifest));
}

QCoro::Task<LocalSyncManifest> DesktopHomeState::loadLocalSyncManifest(QString folder)
{
    const auto hold = holdTask();
    try {
        co_return co_await ManifestStore(folder, services_.clock).load();
    } catch (...) {
        log(QStringLiteral("로컬 동기화 기록 읽기 실패: ") + diagnosticErrorMessage(std::current_exception()));
    }
    // An empty manifest lets the caller go on as if nothing were recorded.
    co_return LocalSyncManifest();
}

}
