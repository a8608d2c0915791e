/*
 * Starts a full sync of the selected group as a stoppable operation, settling the local and the
 * server folder before the run begins. uploadChangedFiles passes its arguments on to the upload
 * step.
 */
#include "core/app_locale.h"
#include "core/fixed_texts.h"
#include "home/desktop_home_state.h"
#include "sync/sync_now_run.h"

namespace dovetrail {

QCoro::Task<> DesktopHomeState::syncNow()
{
    const auto hold = holdTask();
    if (!groupState_.selectedGroupId) {
        log(fixedTexts::syncNeedsGroup);
        co_return;
    }
    SyncContext context = syncContext();
    StoppableOperation operation(*this, MemberOperation::syncNow, context);
    context = operation.stoppable(std::move(context));
    // Comes before the registration, which sends the local folder's path to the server.
    context.localFolder = co_await ensureSharedFolder(context);
    // May come back empty after a failed registration; the run is started all the same.
    context.folderId = co_await ensureRemoteSyncFolder(context);
    co_await runSyncNow(runSetup(std::move(context)), *this);
}

QCoro::Task<int> DesktopHomeState::uploadChangedFiles(SyncContext context, std::vector<LocalFileEntry> changed,
                                                      QSet<QString> missing, std::shared_ptr<LocalSyncManifest> manifest)
{
    const auto hold = holdTask();
    co_return co_await dovetrail::uploadChangedFiles(runSetup(std::move(context)), std::move(changed),
                                                     std::move(missing), std::move(manifest), *this);
}

}
