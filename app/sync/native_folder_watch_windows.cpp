#include "sync/native_folder_watch_backend.h"

#include "windows/directory_watch.h"

#include <QMetaObject>

namespace dovetrail {

// One subtree watch (ReadDirectoryChangesW) on a thread of its own; its reports are handed to the
// event loop, where they count only if they belong to the watch armed now.
class SubtreeFolderWatch final : public NativeFolderWatch::Backend {
public:
    explicit SubtreeFolderWatch(NativeFolderWatch* owner) : owner(owner) {}
    ~SubtreeFolderWatch() override { disarm(); }

    NativeFolderWatch* owner;
    std::unique_ptr<DirectoryWatch> watch;
    unsigned generation = 0;

    bool arm(const QString& folder) override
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

    void disarm() override
    {
        // Joins the watch's thread: no report of this watch is made after it.
        watch.reset();
        ++generation;
    }

    bool armed() const override { return watch != nullptr; }
    std::size_t watchedDirectories() const override { return armed() ? 1 : 0; }
};

std::unique_ptr<NativeFolderWatch::Backend> makeNativeFolderWatchBackend(NativeFolderWatch& owner,
                                                                         std::size_t)
{
    return std::make_unique<SubtreeFolderWatch>(&owner);
}

}
