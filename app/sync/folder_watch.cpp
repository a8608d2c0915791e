#include "core/desktop_home_state.h"

namespace dovetrail {

namespace {

const QString watchErrorPrefix = QStringLiteral("비동기 동기화 감시 오류: ");

// The background rescan; its list is not needed, the scan updates the file list itself.
QCoro::Task<> rescanInBackground(DesktopHomeState* home)
{
    co_await home->scanFolder();
}

}

QCoro::Task<> DesktopHomeState::startAsyncFolderSync()
{
    const auto hold = holdTask();
    // Destroying the watcher and the timer cancels them at once; a pending debounce still fires.
    folderWatchSubscription.reset();
    periodicScanTimer.reset();
    const QString folder = co_await ensureSharedFolder();
    // Disposed meanwhile: nothing may be watched or rescanned any more.
    if (!attached_)
        co_return;

    auto watcher = std::make_unique<QFileSystemWatcher>();
    connect(watcher.get(), &QFileSystemWatcher::directoryChanged, this, [this] { scheduleAsyncFolderScan(); });
    // The watcher has no error signal; a folder it cannot watch is its one error.
    if (!watcher->addPath(folder))
        log(watchErrorPrefix + QStringLiteral("Cannot watch directory, path = '") + folder + u'\'');
    folderWatchSubscription = std::move(watcher);

    auto timer = std::make_unique<QTimer>();
    timer->setInterval(services_.folderWatch.periodic);
    connect(timer.get(), &QTimer::timeout, this, [this] { scheduleAsyncFolderScan(); });
    timer->start();
    periodicScanTimer = std::move(timer);

    log(QStringLiteral("비동기 동기화 감시 시작: ") + folder);
}

void DesktopHomeState::scheduleAsyncFolderScan()
{
    if (!scanDebounceTimer) {
        scanDebounceTimer = std::make_unique<QTimer>();
        scanDebounceTimer->setSingleShot(true);
        connect(scanDebounceTimer.get(), &QTimer::timeout, this,
                [this] { spawn(rescanInBackground(this), watchErrorPrefix); });
    }
    // Restarting the one-shot timer cancels the pending scan and arms a new one.
    scanDebounceTimer->start(services_.folderWatch.debounce);
}

}
