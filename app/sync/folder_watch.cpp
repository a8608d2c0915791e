#include "sync/folder_watch.h"

#include "core/fixed_texts.h"

#include <QFileInfo>

namespace dovetrail {

QString folderWatchErrorPrefix()
{
    return fixedTexts::watchErrorPrefix;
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
    connect(&folderWatchSubscription_, &NativeFolderWatch::changed, this, [this] {
        changeReported();
        requestRescan();
    });
    connect(&folderWatchSubscription_, &NativeFolderWatch::gone, this, [this] {
        changeReported();
        emit report(folderWatchErrorPrefix()
                    + fixedTexts::watchedFolderGone
                    + folder_);
        requestRescan();
    });
    connect(&folderWatchSubscription_, &NativeFolderWatch::limitReached, this,
            [this](std::size_t watched, const QString& first) {
                limitMet_ = true;
                emit report(fixedTexts::watchLimit
                                .arg(watched)
                            + first);
            });
}

void FolderWatch::start(const QString& folder)
{
    stop();
    folder_ = folder;
    limitMet_ = false;
    if (!folderWatchSubscription_.arm(folder_))
        emit report(folderWatchErrorPrefix() + fixedTexts::cannotWatchDirectory + folder_ + u'\'');
    periodicScanTimer_.start();
    emit report(startedLine());
}

void FolderWatch::stop()
{
    folderWatchSubscription_.disarm();
    periodicScanTimer_.stop();
    scanDebounceTimer_.stop();
    folder_.clear();
    // A mark taken before belongs to the watch that ends here.
    changeReported();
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

std::optional<quint64> FolderWatch::changeMark() const
{
    if (limitMet_ || !folderWatchSubscription_.armed() || !folderWatchSubscription_.coversTree())
        return std::nullopt;
    return changes_;
}

void FolderWatch::changeReported()
{
    ++changes_;
}

QString FolderWatch::startedLine() const
{
    return fixedTexts::watchStarted + folder_;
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
