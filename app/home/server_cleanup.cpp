#include "home/desktop_home_state.h"
#include "home/home_view.h"
#include "sync/server_cleanup_run.h"

namespace dovetrail {

QCoro::Task<> DesktopHomeState::cleanRemoteFilesMissingLocally()
{
    const auto hold = holdTask();
    if (!canCleanRemoteFiles()) {
        log(QStringLiteral("서버 정리 불가: 그룹 소유자 또는 관리자만 실행할 수 있습니다."));
        co_return;
    }
    // The group and folder the member confirms for; choosing another while it runs changes neither.
    SyncContext context = syncContext();
    bool confirmed = false;
    if (HomeView* view = services_.view) {
        confirmed = co_await view->askConfirmation(ConfirmationRequest{
            QStringLiteral("서버 파일 정리"),
            QStringLiteral("현재 로컬 폴더에 없는 서버 파일을 그룹 공유 목록에서 삭제 처리합니다. 계속할까요?"),
            QStringLiteral("취소"), QStringLiteral("정리")});
    }
    if (!confirmed) {
        log(QStringLiteral("서버 파일 정리 취소"));
        co_return;
    }
    StoppableOperation operation(*this, MemberOperation::serverCleanup, context);
    context = operation.stoppable(std::move(context));
    co_await runServerCleanup(runSetup(std::move(context)), *this);
}

QCoro::Task<std::optional<int>> DesktopHomeState::deleteRemoteFilesMissingLocally(SyncContext context,
                                                                                  std::vector<LocalFileEntry> entries)
{
    const auto hold = holdTask();
    co_return co_await dovetrail::deleteRemoteFilesMissingLocally(runSetup(std::move(context)), std::move(entries),
                                                                  *this);
}

}
