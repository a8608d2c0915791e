/*
 * Fills in one context step by step, member first, then local folder, then server folder, and
 * hands it to the download run once all are known.
 */
#include "core/fixed_texts.h"
#include "home/desktop_home_state.h"
#include "sync/download_run.h"

namespace dovetrail {

QCoro::Task<> DesktopHomeState::downloadRemoteFilesToLocal()
{
    const auto hold = holdTask();
    SyncContext context = syncContext();
    StoppableOperation operation(*this, MemberOperation::download, context);
    context = operation.stoppable(std::move(context));
    // Checked before the folder steps, so no folder is created without a member.
    if (!context.memberId) {
        logFailure(fixedTexts::downloadNoSignIn);
        co_return;
    }
    context.localFolder = co_await ensureSharedFolder(context);
    context.folderId = co_await ensureRemoteSyncFolder(context);
    if (!context.folderId) {
        logFailure(fixedTexts::downloadNoFolderId);
        co_return;
    }
    co_await runDownload(runSetup(std::move(context)), *this);
}

}
