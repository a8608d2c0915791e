#include "home/desktop_home_state.h"

namespace dovetrail {

namespace {

// The list is not needed: the scan updates the file list itself.
QCoro::Task<> scanForWatch(DesktopHomeState* home)
{
    co_await home->scanFolder();
}

}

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
    spawn(scanForWatch(this), folderWatchErrorPrefix());
}

}
