/*
 * Watches a single directory through QFileSystemWatcher and turns its directoryChanged signal into
 * the owner's changed() or gone(). arm() starts a watch and disarm() drops it; whether the watcher
 * exists is the only record of being armed, and the directory count follows from it.
 */
#include "sync/native_folder_watch_backend.h"

#include <QFileInfo>
#include <QFileSystemWatcher>

namespace dovetrail {

// Where no native watch of a whole tree is built: Qt's watch of the folder's own entries; changes
// further down are found by the periodic rescan.
class QtFolderWatch final : public NativeFolderWatch::Backend {
public:
    explicit QtFolderWatch(NativeFolderWatch* owner) : owner(owner) {}
    ~QtFolderWatch() override { disarm(); }

    NativeFolderWatch* owner;
    std::unique_ptr<QFileSystemWatcher> watcher;
    QString folder;

    bool arm(const QString& path) override
    {
        disarm();
        folder = path;
        // Held locally until addPath succeeds, so a failed arm() leaves no watcher and armed()
        // stays false.
        auto created = std::make_unique<QFileSystemWatcher>();
        if (!created->addPath(path))
            return false;
        QObject::connect(created.get(), &QFileSystemWatcher::directoryChanged, owner, [this] {
            // Qt sends directoryChanged for the directory's own removal as well as for changes in
            // it, so the disk is asked which it was.
            if (QFileInfo(folder).isDir()) {
                emit owner->changed();
                return;
            }
            disarm();
            emit owner->gone();
        });
        watcher = std::move(created);
        return true;
    }

    void disarm() override { watcher.reset(); }

    bool armed() const override { return watcher != nullptr; }
    std::size_t watchedDirectories() const override { return armed() ? 1 : 0; }
    bool coversTree() const override { return false; }
};

std::unique_ptr<NativeFolderWatch::Backend> makeNativeFolderWatchBackend(NativeFolderWatch& owner,
                                                                         std::size_t)
{
    return std::make_unique<QtFolderWatch>(&owner);
}

}
