#pragma once

#include <QObject>
#include <QString>

#include <cstddef>
#include <memory>

namespace dovetrail {

// The operating system's change notifications for a folder and everything below it: inotify on
// each directory on Linux, one subtree watch on Windows, Qt's watch of the folder's own entries
// elsewhere. Only creations, deletions, renames, attribute changes and writes are reported,
// never reads, so a scan of the folder does not report itself.
class NativeFolderWatch : public QObject {
    Q_OBJECT
public:
    // At most directoryLimit directories are watched where each needs a watch of its own; the
    // rest of the tree is left to the periodic rescan.
    explicit NativeFolderWatch(std::size_t directoryLimit, QObject* parent = nullptr);
    ~NativeFolderWatch() override;

    // Watches folder (after disarming any earlier watch). False when the folder itself cannot be
    // watched. The directories below it are watched by a walk on a worker, which on a large tree
    // takes seconds; their changes are reported once it is done.
    bool arm(const QString& folder);
    void disarm();
    bool armed() const;
    // The directories watched one by one so far, the folder included; 1 where one watch covers
    // the tree.
    std::size_t watchedDirectories() const;
    // Whether a change anywhere below the folder is reported, so far as the directory limit
    // allows: not where only the folder's own entries are watched.
    bool coversTree() const;
    // Clears the changes the system has queued so far, for a scan that starts now: on Linux they
    // are reported at once, on Windows the reports still on their way are dropped (the scan finds
    // those changes); the changes made after it are reported in their own time. Not on Linux while
    // directories new to the watch are being walked: their events wait for the walk.
    void readQueued();

    // The platform's watch (native_folder_watch_backend.h).
    class Backend;

signals:
    // Something under the folder changed, or changes were lost and a rescan should find them.
    void changed();
    // The folder itself was deleted or moved away; the watch is disarmed.
    void gone();
    // The directory limit or the system's own was met while arming or following new directories;
    // at most once for each arm. firstUnwatched is the first directory left out.
    void limitReached(std::size_t watched, const QString& firstUnwatched);

private:
    std::unique_ptr<Backend> backend_;
};

}
