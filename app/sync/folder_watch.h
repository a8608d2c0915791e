#pragma once

#include "sync/native_folder_watch.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <cstddef>
#include <optional>

namespace dovetrail {

// The folder watch's timing and reach. The product's values; tests shorten them.
struct FolderWatchSettings {
    std::chrono::milliseconds debounce{800};
    std::chrono::milliseconds periodic{30000};
    // Directories watched one by one at most (Linux); deeper changes wait for the periodic rescan.
    std::size_t directoryLimit = 8192;
};

// The prefix of the watch's failure lines, also used for a failed background rescan.
QString folderWatchErrorPrefix();

// Watches one local folder and everything below it, and asks for a rescan 800 ms after the last
// change and every 30 s. A folder that is deleted or moved is reported once and watched again
// when a periodic tick finds it back.
class FolderWatch : public QObject {
    Q_OBJECT
public:
    explicit FolderWatch(FolderWatchSettings settings, QObject* parent = nullptr);

    // Moves the watch and the periodic rescan to folder; the lines it reports say how that went.
    void start(const QString& folder);
    // Stops the watch, the periodic rescan and a pending rescan.
    void stop();
    // Restarts the quiet time; the rescan is asked for when it ends.
    void requestRescan();
    // A scan of the folder is starting: what changed before it is what it will find, so the
    // rescan asked for by the changes reported so far is dropped.
    void scanStarting();

    bool running() const { return periodicScanTimer_.isActive(); }
    bool armed() const { return folderWatchSubscription_.armed(); }
    bool rescanPending() const { return scanDebounceTimer_.isActive(); }
    const QString& folder() const { return folder_; }
    std::size_t watchedDirectories() const { return folderWatchSubscription_.watchedDirectories(); }
    const FolderWatchSettings& settings() const { return settings_; }
    // The changes reported so far, counted; none while the watch cannot vouch for every change
    // below the folder (not armed, its directory limit met, or only the folder's own entries
    // watched). Two equal marks: nothing under the folder changed between them.
    std::optional<quint64> changeMark() const;

signals:
    void rescanRequested();
    // An activity line: the watch started, failed, lost its folder or met its limit.
    void report(const QString& line);

private:
    QString startedLine() const;
    void onPeriodicTick();
    void changeReported();

    FolderWatchSettings settings_;
    // The native watch, whose reports this object is subscribed to from its construction.
    NativeFolderWatch folderWatchSubscription_;
    QTimer scanDebounceTimer_;
    QTimer periodicScanTimer_;
    QString folder_;
    quint64 changes_ = 0;
    bool limitMet_ = false;
};

}
