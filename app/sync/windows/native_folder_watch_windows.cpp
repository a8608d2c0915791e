#include "sync/native_folder_watch_backend.h"

#include "sync/path_rules.h"
#include "platform/windows/directory_watch.h"

#include <QMetaObject>
#include <QStringView>

#include <cstdint>

namespace dovetrail {

// One subtree watch (ReadDirectoryChangesW) on a thread of its own; its reports are handed to the
// event loop, where they count only if they belong to the watch armed now. Changes in the
// metadata directory (manifest saves, temporary files) are left out on the watch's thread, so
// the program's own writes schedule no rescan. A scan starting (readQueued) drops the reports of
// the reads the system had completed by then, whose changes that scan finds. A change made
// through the directory's short name (8.3) would be reported by that name and count; the program
// itself never uses it.
class SubtreeFolderWatch final : public NativeFolderWatch::Backend {
public:
    explicit SubtreeFolderWatch(NativeFolderWatch* owner) : owner(owner) {}
    ~SubtreeFolderWatch() override { disarm(); }

    NativeFolderWatch* owner;
    std::unique_ptr<DirectoryWatch> watch;
    unsigned generation = 0;
    // Reports of reads up to this one are covered by a scan started after they were made.
    std::uint64_t coveredThrough = 0;

    bool arm(const QString& folder) override
    {
        disarm();
        const unsigned armedGeneration = ++generation;
        coveredThrough = 0;
        auto created = std::make_unique<DirectoryWatch>(
            [this, armedGeneration](DirectoryWatch::Event event, const std::vector<std::wstring>&, std::uint64_t read) {
                QMetaObject::invokeMethod(
                    owner, [this, armedGeneration, event, read] { report(armedGeneration, event, read); },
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

    void report(unsigned reportedGeneration, DirectoryWatch::Event event, std::uint64_t read)
    {
        if (reportedGeneration != generation || !watch)
            return;
        if (event == DirectoryWatch::Event::Gone) {
            disarm();
            emit owner->gone();
            return;
        }
        if (read > coveredThrough)
            emit owner->changed();
    }

    void readQueued() override
    {
        if (watch)
            coveredThrough = watch->queuedThrough();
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
