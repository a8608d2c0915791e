#include "home/desktop_home_state.h"
#include "sync/download_run.h"

namespace dovetrail {

QCoro::Task<> DesktopHomeState::downloadRemoteFilesToLocal()
{
    const auto hold = holdTask();
    SyncContext context = syncContext();
    StoppableOperation operation(*this, MemberOperation::download, context);
    context = operation.stoppable(std::move(context));
    if (!context.memberId) {
        logFailure(QStringLiteral("서버 기준 내려받기 불가: 로그인 정보가 없습니다."));
        co_return;
    }
    context.localFolder = co_await ensureSharedFolder(context);
    context.folderId = co_await ensureRemoteSyncFolder(context);
    if (!context.folderId) {
        logFailure(QStringLiteral("서버 기준 내려받기 불가: 그룹 공유폴더 ID가 없습니다."));
        co_return;
    }
    co_await runDownload(runSetup(std::move(context)), *this);
}

}
