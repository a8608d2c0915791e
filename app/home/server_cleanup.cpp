/*
 * Starts the server clean-up: checks that it is allowed, fixes the context, asks the member and
 * runs it as a stoppable operation. The second method passes a caller's context and entries on to
 * the deletion step, with no check or question of its own.
 */
#include "core/fixed_texts.h"
#include "home/desktop_home_state.h"
#include "home/home_view.h"
#include "sync/server_cleanup_run.h"

namespace dovetrail {

QCoro::Task<> DesktopHomeState::cleanRemoteFilesMissingLocally()
{
    const auto hold = holdTask();
    if (!canCleanRemoteFiles()) {
        log(fixedTexts::cleanupNotAllowed);
        co_return;
    }
    // The group and folder the member confirms for; choosing another while it runs changes neither.
    SyncContext context = syncContext();
    // Without a view nobody can agree, and the clean-up counts as cancelled.
    bool confirmed = false;
    if (HomeView* view = services_.view) {
        confirmed = co_await view->askConfirmation(ConfirmationRequest{
            fixedTexts::cleanupTitle,
            fixedTexts::cleanupQuestion,
            fixedTexts::cancelChoice, fixedTexts::cleanupChoice});
    }
    if (!confirmed) {
        log(fixedTexts::cleanupCancelled);
        co_return;
    }
    // Lives to the end of the method, so the member can stop the run for as long as it lasts.
    StoppableOperation operation(*this, MemberOperation::serverCleanup, context);
    context = operation.stoppable(std::move(context));
    co_await runServerCleanup(runSetup(std::move(context)), *this);
}

QCoro::Task<std::optional<int>> DesktopHomeState::deleteRemoteFilesMissingLocally(SyncContext context,
                                                                                  std::vector<LocalFileEntry> entries)
{
    const auto hold = holdTask();
    // The qualified name is needed: the bare one would find this method again.
    co_return co_await dovetrail::deleteRemoteFilesMissingLocally(runSetup(std::move(context)), std::move(entries),
                                                                  *this);
}

}
