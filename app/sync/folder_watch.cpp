#include "sync/folder_watch.h"

#include <QFileInfo>

namespace dovetrail {

QString folderWatchErrorPrefix()
{
    return QStringLiteral("비동기 동기화 감시 오류: ");
}

FolderWatch::FolderWatch(FolderWatchSettings settings, QObject* parent)
    : QObject(parent), settings_(settings), folderWatchSubscription_(settings.directoryLimit)
{
    scanDebounceTimer_.setSingleShot(true);
    // A coarse timer may fire 5 % early; the quiet time is a promise to programs still writing.
    scanDebounceTimer_.setTimerType(Qt::PreciseTimer);
    connect(&scanDebounceTimer_, &QTimer::timeout, this, &FolderWatch::rescanRequested);
    periodicScanTimer_.setInterval(settings_.periodic);
    connect(&periodicScanTimer_, &QTimer::timeout, this, &FolderWatch::onPeriodicTick);
    connect(&folderWatchSubscription_, &NativeFolderWatch::changed, this, &FolderWatch::requestRescan);
    connect(&folderWatchSubscription_, &NativeFolderWatch::gone, this, [this] {
        emit report(folderWatchErrorPrefix()
                    + QStringLiteral("감시 중인 폴더가 삭제되었거나 옮겨졌습니다. 폴더가 다시 생기면 감시를 다시 시작합니다: ")
                    + folder_);
        requestRescan();
    });
    connect(&folderWatchSubscription_, &NativeFolderWatch::limitReached, this,
            [this](std::size_t watched, const QString& first) {
                emit report(QStringLiteral("비동기 동기화 감시 제한: 폴더 %1개까지만 바로 감시하고, 나머지 하위 폴더의 변경은 "
                                           "주기적 다시 스캔으로 찾습니다. 감시하지 않는 첫 폴더: ")
                                .arg(watched)
                            + first);
            });
}

void FolderWatch::start(const QString& folder)
{
    stop();
    folder_ = folder;
    if (!folderWatchSubscription_.arm(folder_))
        emit report(folderWatchErrorPrefix() + QStringLiteral("Cannot watch directory, path = '") + folder_ + u'\'');
    periodicScanTimer_.start();
    emit report(startedLine());
}

void FolderWatch::stop()
{
    folderWatchSubscription_.disarm();
    periodicScanTimer_.stop();
    scanDebounceTimer_.stop();
    folder_.clear();
}

void FolderWatch::requestRescan()
{
    // Restarting the one-shot timer drops the pending request and arms a new one.
    scanDebounceTimer_.start(settings_.debounce);
}

void FolderWatch::scanStarting()
{
    folderWatchSubscription_.readQueued();
    scanDebounceTimer_.stop();
}

QString FolderWatch::startedLine() const
{
    return QStringLiteral("비동기 동기화 감시 시작: ") + folder_;
}

void FolderWatch::onPeriodicTick()
{
    // A folder that failed to be watched, or was deleted or moved, is watched again once it is back.
    if (!folderWatchSubscription_.armed() && QFileInfo(folder_).isDir()
        && folderWatchSubscription_.arm(folder_))
        emit report(startedLine());
    requestRescan();
}

}
