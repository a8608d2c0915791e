#include "home/desktop_home_state.h"

namespace dovetrail {

QCoro::Task<> DesktopHomeState::startAsyncFolderSync()
{
    const auto hold = holdTask();
    folderWatch_.stop();
    const QString folder = co_await ensureSharedFolder();
    // Disposed meanwhile: nothing may be watched or rescanned any more.
    if (!attached_)
        co_return;
    folderWatch_.start(folder);
}

void DesktopHomeState::scheduleAsyncFolderScan()
{
    folderWatch_.requestRescan();
}

void DesktopHomeState::rescanInBackground()
{
    spawn(rescanForWatch(), folderWatchErrorPrefix());
}

QCoro::Task<> DesktopHomeState::rescanForWatch()
{
    const auto hold = holdTask();
    // The list is not needed: the scan updates the file list itself.
    co_await scanLocalFolder(folderState_.localFolderPath.value_or(QString()), true);
}

}
