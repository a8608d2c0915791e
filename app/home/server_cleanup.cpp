#include "core/operation_stop.h"
#include "home/desktop_home_state.h"
#include "home/home_view.h"
#include "service/error_text.h"
#include "sync/file_steps.h"
#include "sync/listing_readers.h"
#include "sync/propagator.h"
#include "sync/reconcile.h"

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
    enterPhase(OperationProgress::Phase::scanning);
    // A file the scan could not see is not missing: with the folder gone (an unplugged drive, say)
    // or a directory unreadable, the clean-up would delete every member's server copies of it.
    FolderScan scan = co_await scanLocalFolder(context.localFolder);
    if (!scan.wholeFolderRead && !context.localFolder.isEmpty()) {
        logFailure(QStringLiteral("서버 정리 중단: 로컬 폴더를 모두 읽지 못해 서버 파일을 삭제하지 않았습니다."));
        co_await refreshStorageUsage(context);
        co_return;
    }
    const std::optional<int> deleted = co_await deleteRemoteFilesMissingLocally(context, std::move(scan.entries));
    // A failed clean-up has said so and ends there; it completed nothing.
    if (!deleted)
        co_return;
    co_await refreshStorageUsage(context);
    log(QStringLiteral("서버 파일 정리 완료: 삭제 %1개").arg(*deleted));
}

QCoro::Task<std::optional<int>> DesktopHomeState::deleteRemoteFilesMissingLocally(SyncContext context,
                                                                                  std::vector<LocalFileEntry> entries)
{
    const auto hold = holdTask();
    if (!context.memberId || !context.folderId) {
        log(QStringLiteral("서버 정리 불가: 로그인 또는 그룹 공유폴더 ID가 없습니다."));
        co_return 0;
    }
    if (context.localFolder.isEmpty()) {
        log(QStringLiteral("서버 정리 불가: 로컬 폴더가 지정되지 않았습니다."));
        co_return 0;
    }
    const qint64 member = *context.memberId;
    // The scan's own relative paths (recomputed against a folder, a nested file would look
    // missing), and the server path of each file a download placed under another name.
    const QSet<QString> localPaths
        = serverPathsOfLocalFiles(entries, co_await loadLocalSyncManifest(context.localFolder));
    try {
        // The whole listing is read before anything is deleted: a listing found malformed part of
        // the way through deletes nothing.
        enterPhase(OperationProgress::Phase::listing);
        const std::vector<ListedFile> listed =
            deletableFiles(co_await context.service.listFiles(member, context.folderId));
        const std::vector<ListedFile> missing = remoteFilesMissingLocally(listed, localPaths, context.localFolder);
        const auto remove = [&](const ListedFile& file, const TransferProgress&) {
            return deleteStep(context.service, member, file, ConnectionLoss::endsPlan);
        };
        enterPhase(OperationProgress::Phase::deleting);
        const int count = co_await Propagator(*this).run(missing, remove);
        if (count > 0)
            log(QStringLiteral("서버 파일 정리 완료: %1개").arg(count));
        co_await refreshStorageUsage(context);
        co_return count;
    } catch (...) {
        rethrowIfStopped(std::current_exception());
        logFailure(QStringLiteral("서버 파일 정리 실패: ") + userErrorMessage(std::current_exception()));
    }
    co_return std::nullopt;
}

}
