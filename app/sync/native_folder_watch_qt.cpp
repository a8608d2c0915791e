#include "sync/native_folder_watch.h"

#include <QFileInfo>
#include <QFileSystemWatcher>

namespace dovetrail {

// Where no native watch of a whole tree is built: Qt's watch of the folder's own entries; changes
// further down are found by the periodic rescan.
struct NativeFolderWatch::Backend {
    Backend(NativeFolderWatch* owner, std::size_t limit) : owner(owner), limit(limit) {}

    NativeFolderWatch* owner;
    std::size_t limit;
    std::unique_ptr<QFileSystemWatcher> watcher;
    QString folder;

    bool arm(const QString& path)
    {
        disarm();
        folder = path;
        auto created = std::make_unique<QFileSystemWatcher>();
        if (!created->addPath(path))
            return false;
        QObject::connect(created.get(), &QFileSystemWatcher::directoryChanged, owner, [this] {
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

    void disarm() { watcher.reset(); }
};

NativeFolderWatch::NativeFolderWatch(std::size_t directoryLimit, QObject* parent)
    : QObject(parent), backend_(std::make_unique<Backend>(this, directoryLimit))
{
}

NativeFolderWatch::~NativeFolderWatch() = default;

bool NativeFolderWatch::arm(const QString& folder)
{
    return backend_->arm(folder);
}

void NativeFolderWatch::disarm()
{
    backend_->disarm();
}

bool NativeFolderWatch::armed() const
{
    return backend_->watcher != nullptr;
}

std::size_t NativeFolderWatch::watchedDirectories() const
{
    return armed() ? 1 : 0;
}

}
