#include "sync/native_folder_watch_backend.h"

#include "sync/path_rules.h"

#include <QFile>
#include <QFutureWatcher>
#include <QSocketNotifier>
#include <QtConcurrent>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include <dirent.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dovetrail {

namespace {

// Every kind of change to a directory's entries; reads and opens are left out, so scans and
// signature reads do not wake the watch.
constexpr uint32_t directoryMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB | IN_MODIFY
                                   | IN_CLOSE_WRITE | IN_ONLYDIR | IN_EXCL_UNLINK;
constexpr uint32_t rootMask = directoryMask | IN_DELETE_SELF | IN_MOVE_SELF;

bool isDirectoryEntry(const QByteArray& parent, const dirent& entry)
{
    if (entry.d_type == DT_DIR)
        return true;
    if (entry.d_type != DT_UNKNOWN)
        return false;
    struct stat status {};
    const QByteArray path = parent + '/' + entry.d_name;
    return lstat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool isDotEntry(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// The inotify descriptor, shared by the event loop and a walk in progress: it is closed when
// both have let go, so a walk never adds a watch to a descriptor number reused meanwhile.
struct Inotify {
    int fd = -1;
    std::atomic<bool> cancelled{false};
    ~Inotify()
    {
        if (fd >= 0)
            close(fd);
    }
};

struct WalkResult {
    std::vector<std::pair<int, QByteArray>> watched;
    // The first directory left out when the budget or the system's limit was met.
    std::optional<QByteArray> firstUnwatched;
};

// Watches every directory below each of dirs but the folder's metadata directory, depth first, at
// most budget of them. Runs on a worker: on a tree of a million files the walk takes seconds.
WalkResult watchBelow(const std::shared_ptr<Inotify>& inotify, std::vector<QByteArray> pending, std::size_t budget,
                      QByteArray metaDirectory)
{
    WalkResult result;
    while (!pending.empty() && !inotify->cancelled) {
        const QByteArray current = std::move(pending.back());
        pending.pop_back();
        DIR* stream = opendir(current.constData());
        if (!stream)
            continue;
        while (const dirent* entry = readdir(stream)) {
            if (isDotEntry(entry->d_name) || !isDirectoryEntry(current, *entry))
                continue;
            const QByteArray child = current + '/' + entry->d_name;
            if (child == metaDirectory)
                continue;
            const int wd = result.watched.size() < budget
                               ? inotify_add_watch(inotify->fd, child.constData(), directoryMask | IN_DONT_FOLLOW)
                               : -1;
            if (wd < 0 && (result.watched.size() >= budget || errno == ENOSPC)) {
                result.firstUnwatched = child;
                closedir(stream);
                return result;
            }
            // A directory gone again or unreadable is left to the periodic rescan.
            if (wd >= 0)
                result.watched.emplace_back(wd, child);
            pending.push_back(child);
        }
        closedir(stream);
    }
    return result;
}

}

class InotifyTreeWatch final : public NativeFolderWatch::Backend {
public:
    InotifyTreeWatch(NativeFolderWatch* owner, std::size_t limit) : owner(owner), limit(limit) {}
    ~InotifyTreeWatch() override { disarm(); }

    NativeFolderWatch* owner;
    std::size_t limit;
    std::shared_ptr<Inotify> inotify;
    int rootWd = -1;
    QByteArray root;
    std::unique_ptr<QSocketNotifier> notifier;
    // Each watched directory's path, to follow the directories created or moved in below it.
    std::unordered_map<int, QByteArray> paths;
    // Directories whose subtrees wait for the walk; while one runs, events wait in the kernel, so
    // every event is read with the watches that produced it known.
    std::vector<QByteArray> walkQueue;
    std::unique_ptr<QFutureWatcher<WalkResult>> walk;
    bool limitReported = false;

    bool arm(const QString& folder) override
    {
        disarm();
        root = QFile::encodeName(folder);
        while (root.size() > 1 && root.endsWith('/'))
            root.chop(1);
        inotify = std::make_shared<Inotify>();
        inotify->fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        rootWd = inotify->fd < 0 ? -1 : inotify_add_watch(inotify->fd, root.constData(), rootMask);
        if (rootWd < 0) {
            disarm();
            return false;
        }
        paths.emplace(rootWd, root);
        notifier = std::make_unique<QSocketNotifier>(inotify->fd, QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, owner, [this] { readEvents(); });
        queueWalk(root);
        return true;
    }

    void disarm() override
    {
        if (inotify)
            inotify->cancelled = true;
        walk.reset();
        walkQueue.clear();
        notifier.reset();
        inotify.reset();
        rootWd = -1;
        paths.clear();
        limitReported = false;
    }

    void queueWalk(const QByteArray& dir)
    {
        walkQueue.push_back(dir);
        if (!walk)
            startWalk();
    }

    void startWalk()
    {
        notifier->setEnabled(false);
        // A walk of the whole tree watches again what is watched already (its watches are kept),
        // so only the folder's own watch is outside its budget.
        const bool wholeTree = std::find(walkQueue.begin(), walkQueue.end(), root) != walkQueue.end();
        if (wholeTree)
            walkQueue = {root};
        const std::size_t watched = wholeTree ? 1 : paths.size();
        const std::size_t budget = watched < limit ? limit - watched : 0;
        walk = std::make_unique<QFutureWatcher<WalkResult>>();
        QObject::connect(walk.get(), &QFutureWatcherBase::finished, owner, [this] { finishWalk(); });
        walk->setFuture(
            QtConcurrent::run(watchBelow, inotify, std::exchange(walkQueue, {}), budget, root + '/' + metaName()));
    }

    void finishWalk()
    {
        const WalkResult result = walk->result();
        walk.reset();
        for (const auto& [wd, path] : result.watched)
            paths[wd] = path;
        if (!walkQueue.empty()) {
            startWalk();
            return;
        }
        notifier->setEnabled(true);
        if (result.firstUnwatched)
            reportLimit(*result.firstUnwatched);
        // Events that came in meanwhile.
        readEvents();
    }

    // Stops watching dir and everything below it: it moved out of the tree, or elsewhere in it,
    // where it is watched again under its new path.
    void forgetBelow(const QByteArray& dir)
    {
        const QByteArray prefix = dir + '/';
        for (auto it = paths.begin(); it != paths.end();) {
            if (it->first != rootWd && (it->second == dir || it->second.startsWith(prefix))) {
                inotify_rm_watch(inotify->fd, it->first);
                it = paths.erase(it);
            } else {
                ++it;
            }
        }
    }

    void readEvents()
    {
        bool anyChange = false;
        bool overflow = false;
        bool rootGone = false;
        std::vector<QByteArray> newDirectories;
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            const ssize_t length = read(inotify->fd, buffer, sizeof buffer);
            if (length <= 0)
                break;
            for (ssize_t offset = 0; offset < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
                offset += ssize_t(sizeof(inotify_event) + event->len);
                if (event->mask & IN_Q_OVERFLOW) {
                    overflow = true;
                    continue;
                }
                if (event->wd == rootWd && (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)))
                    rootGone = true;
                if (event->mask & IN_IGNORED) {
                    paths.erase(event->wd);
                    continue;
                }
                // The program's own files (the manifest, temporary downloads) are no change to rescan for.
                if (event->wd == rootWd && event->len > 0 && event->name == metaName())
                    continue;
                anyChange = true;
                const auto parent = paths.find(event->wd);
                if (!(event->mask & IN_ISDIR) || event->len == 0 || parent == paths.end())
                    continue;
                const QByteArray path = parent->second + '/' + event->name;
                if (event->mask & IN_MOVED_FROM)
                    forgetBelow(path);
                if (event->mask & (IN_CREATE | IN_MOVED_TO))
                    newDirectories.push_back(path);
            }
        }
        if (rootGone) {
            disarm();
            emit owner->gone();
            return;
        }
        // Lost events may have hidden new directories: the whole tree is walked again (watching a
        // directory twice keeps its one watch).
        if (overflow)
            newDirectories = {root};
        for (const QByteArray& dir : newDirectories)
            if (watchDirectory(dir))
                queueWalk(dir);
        if (anyChange || overflow)
            emit owner->changed();
    }

    // A directory that appeared: watched at once, so that its own changes are not missed while
    // the walk below it waits. False when it is not watched.
    bool watchDirectory(const QByteArray& dir)
    {
        if (dir == root)
            return true;
        const int wd = paths.size() < limit
                           ? inotify_add_watch(inotify->fd, dir.constData(), directoryMask | IN_DONT_FOLLOW)
                           : -1;
        if (wd < 0 && (paths.size() >= limit || errno == ENOSPC))
            reportLimit(dir);
        if (wd < 0)
            return false;
        paths[wd] = dir;
        return true;
    }

    void reportLimit(const QByteArray& firstUnwatched)
    {
        if (limitReported)
            return;
        limitReported = true;
        emit owner->limitReached(paths.size(), QFile::decodeName(firstUnwatched));
    }

    static QByteArray metaName() { return QFile::encodeName(localSyncMetaDirectoryName); }

    void readQueued() override
    {
        if (notifier && notifier->isEnabled())
            readEvents();
    }

    bool armed() const override { return inotify != nullptr; }
    std::size_t watchedDirectories() const override { return paths.size(); }
};

std::unique_ptr<NativeFolderWatch::Backend> makeNativeFolderWatchBackend(NativeFolderWatch& owner,
                                                                         std::size_t directoryLimit)
{
    return std::make_unique<InotifyTreeWatch>(&owner, directoryLimit);
}

}
