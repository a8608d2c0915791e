#include "sync/native_folder_watch_backend.h"

#include "sync/path_rules.h"
#include "windows/directory_watch.h"

#include <QMetaObject>
#include <QStringView>

namespace dovetrail {

// One subtree watch (ReadDirectoryChangesW) on a thread of its own; its reports are handed to the
// event loop, where they count only if they belong to the watch armed now. Changes in the
// metadata directory (manifest saves, temporary files) are left out on the watch's thread, so
// the program's own writes schedule no rescan. A change made through the directory's short name
// (8.3) would be reported by that name and count; the program itself never uses it.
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
        auto created = std::make_unique<DirectoryWatch>(
            [this, armedGeneration](DirectoryWatch::Event event, const std::vector<std::wstring>&) {
                QMetaObject::invokeMethod(owner, [this, armedGeneration, event] { report(armedGeneration, event); },
                                          Qt::QueuedConnection);
            },
            [](std::wstring_view name) {
                return liesInLocalSyncMetaDirectory(QStringView(name.data(), qsizetype(name.size())));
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
        // Never waits for the watch's thread (see DirectoryWatch::stop); no report of this watch
        // is made after it.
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
