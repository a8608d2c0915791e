#include "sync/native_folder_watch.h"

#include "windows/directory_watch.h"

#include <QMetaObject>

namespace dovetrail {

// One subtree watch (ReadDirectoryChangesW) on a thread of its own; its reports are handed to the
// event loop, where they count only if they belong to the watch armed now.
struct NativeFolderWatch::Backend {
    Backend(NativeFolderWatch* owner, std::size_t limit) : owner(owner), limit(limit) {}

    NativeFolderWatch* owner;
    std::size_t limit;
    std::unique_ptr<DirectoryWatch> watch;
    unsigned generation = 0;

    bool arm(const QString& folder)
    {
        disarm();
        const unsigned armedGeneration = ++generation;
        auto created = std::make_unique<DirectoryWatch>([this, armedGeneration](DirectoryWatch::Event event) {
            QMetaObject::invokeMethod(owner, [this, armedGeneration, event] { report(armedGeneration, event); },
                                      Qt::QueuedConnection);
        });
        if (created->start(folder.toStdWString()) != 0)
            return false;
        watch = std::move(created);
        return true;
    }

    void report(unsigned reportedGeneration, DirectoryWatch::Event event)
    {
        if (reportedGeneration != generation || !watch)
            return;
        if (event == DirectoryWatch::Event::Gone) {
            disarm();
            emit owner->gone();
            return;
        }
        emit owner->changed();
    }

    void disarm()
    {
        // Joins the watch's thread: no report of this watch is made after it.
        watch.reset();
        ++generation;
    }
};

NativeFolderWatch::NativeFolderWatch(std::size_t directoryLimit, QObject* parent)
    : QObject(parent), backend_(std::make_unique<Backend>(this, directoryLimit))
{
}

NativeFolderWatch::~NativeFolderWatch()
{
    backend_->disarm();
}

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
    return backend_->watch != nullptr;
}

std::size_t NativeFolderWatch::watchedDirectories() const
{
    return armed() ? 1 : 0;
}

}
