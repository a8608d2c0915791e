#include "core/app_error.h"
#include "core/cancellation.h"
#include "core/operation_stop.h"
#include "core/disk_flush.h"
#include "support/file_tree.h"
#include "support/run_task.h"
#include "sync/conflict_copy.h"
#include "sync/download_settler.h"
#include "sync/path_rules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QSemaphore>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace dovetrail::test {
namespace {

class DownloadSettling : public testing::Test {
protected:
    QString path(const QString& relative) const { return dir.filePath(relative); }
    // Content as a finished download leaves it: held in memory, or on the disk once it is large.
    std::shared_ptr<TemporaryDownload> fetched(const QByteArray& bytes) const
    {
        auto content = TemporaryDownload::create(localSyncMetaDirectory(dir.path()));
        if (!content->hold(bytes))
            content->append(bytes);
        return content;
    }
    // Placing starts at once; by default local files have no record of the last sync.
    StartedTask<Placement> place(const QString& relative, const QByteArray& bytes,
                                 std::optional<QString> recorded = std::nullopt,
                                 const Cancellation* cancellation = nullptr)
    {
        const QString target = QDir::toNativeSeparators(path(relative));
        const QDateTime time(QDate(2026, 3, 4), QTime(9, 5, 6));
        return StartedTask<Placement>(
            settler->place({fetched(bytes), QString(relative).replace(u'/', u'\\'), dir.path(), target,
                            std::move(recorded), QStringLiteral("conflict copy"), time},
                           cancellation));
    }
    // The contents of the files in a directory of the folder, sorted.
    QByteArrayList contents(const QString& relative) const
    {
        QByteArrayList found;
        for (const QString& name : QDir(path(relative)).entryList(QDir::Files | QDir::Hidden))
            found << readFile(path(relative + u'/' + name));
        std::sort(found.begin(), found.end());
        return found;
    }
    QStringList leftovers() const
    {
        const QDir meta(localSyncMetaDirectory(dir.path()));
        return meta.entryList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden);
    }

    QTemporaryDir dir;
    std::shared_ptr<DownloadSettler> settler = DownloadSettler::create();
};

// Files placed at the same time share batches, yet each one's placement is its own: a file
// that cannot be written is refused alone, and the rest land whole.
TEST_F(DownloadSettling, FilesPlacedTogetherAreRefusedOrLandEachOnItsOwn)
{
    writeFile(path(QStringLiteral("blocked")), "a file where a directory is needed");
    writeFile(path(QStringLiteral("same.txt")), "same", QDateTime(QDate(2025, 1, 2), QTime(3, 4)));
    writeFile(path(QStringLiteral("edited.txt")), "local edit");
    const QByteArray large(TemporaryDownload::heldLimit + 1000, 'L');

    std::vector<StartedTask<Placement>> fresh;
    for (int i = 0; i < 40; ++i)
        fresh.push_back(place(QStringLiteral("docs/new-%1.txt").arg(i), QByteArray::number(i)));
    StartedTask<Placement> blocked = place(QStringLiteral("blocked/x.txt"), "x");
    StartedTask<Placement> same = place(QStringLiteral("same.txt"), "same");
    StartedTask<Placement> edited = place(QStringLiteral("edited.txt"), "server");
    StartedTask<Placement> onDisk = place(QStringLiteral("large.bin"), large);

    for (int i = 0; i < 40; ++i) {
        const Placement placement = fresh[i].result();
        EXPECT_FALSE(placement.refusal || placement.keptCopy);
        EXPECT_EQ(readFile(path(QStringLiteral("docs/new-%1.txt").arg(i))), QByteArray::number(i));
    }
    EXPECT_TRUE(blocked.result().refusal);
    EXPECT_FALSE(same.result().keptCopy);
    EXPECT_EQ(QFileInfo(path(QStringLiteral("same.txt"))).lastModified(), QDateTime(QDate(2025, 1, 2), QTime(3, 4)));
    const Placement kept = edited.result();
    ASSERT_TRUE(kept.keptCopy);
    EXPECT_EQ(readFile(path(*kept.keptCopy)), "local edit");
    EXPECT_EQ(readFile(path(QStringLiteral("edited.txt"))), "server");
    onDisk.result();
    EXPECT_EQ(readFile(path(QStringLiteral("large.bin"))), large);
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
}

// An editor's save between the edit check and the move into place is never overwritten: it is
// kept as a conflict copy, beside what the check kept aside before.
TEST_F(DownloadSettling, SaveBetweenTheEditCheckAndTheMoveIsKept)
{
#ifndef Q_OS_LINUX
    GTEST_SKIP() << "without an exchanging rename the move replaces the target a stat after the check";
#endif
    const QDateTime synced(QDate(2025, 1, 2), QTime(3, 4));
    const QDateTime saved(QDate(2025, 6, 7), QTime(8, 9));
    const struct {
        const char* name;
        std::optional<QByteArray> local;  // at the target before; recorded by the last sync unless edited
        bool edited;
        std::optional<QByteArray> save;  // what the editor saves at the target in between
        QByteArrayList files;            // in the directory afterwards, sorted
    } cases[] = {
        {"synced file saved over", "synced", false, "saved", {"saved", "server"}},
        {"no file, one saved", std::nullopt, false, "saved", {"saved", "server"}},
        {"edited file, saved again", "edited", true, "saved", {"edited", "saved", "server"}},
        {"synced file, no save", "synced", false, std::nullopt, {"server"}},
    };
    std::map<QString, QByteArray> saves;
    setBeforePlacingHookForTests([&](const QString& target) {
        if (saves.count(target))
            writeFile(target, saves.at(target), saved);
    });
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        const QString relative = QStringLiteral("case-%1/file.txt").arg(i);
        std::optional<QString> recorded;
        if (c.local) {
            writeFile(path(relative), *c.local, synced);
            if (!c.edited)
                recorded = fileSignatureOnDisk(path(relative));
        }
        if (c.save)
            saves[QDir::toNativeSeparators(path(relative))] = *c.save;
        const Placement placement = place(relative, "server", recorded).result();
        EXPECT_EQ(readFile(path(relative)), "server") << c.name;
        EXPECT_EQ(contents(QStringLiteral("case-%1").arg(i)), c.files) << c.name;
        EXPECT_EQ(placement.keptCopy.has_value(), c.files.size() > 1) << c.name;
    }
    setBeforePlacingHookForTests({});
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
}

// A batch the kernel holds (a flush on a hung network folder) does not hold its files' callers
// once their operation stops. When it goes on, it leaves the folder as it was: the local file
// kept aside is back, and nothing of the fetched one stays.
TEST_F(DownloadSettling, StopEndsTheWaitForAHeldBatch)
{
    writeFile(path(QStringLiteral("own.txt")), "the member's own");
    auto entered = std::make_shared<QSemaphore>();
    auto proceed = std::make_shared<QSemaphore>();
    setBeforePlacingHookForTests([entered, proceed](const QString&) {
        entered->release();
        proceed->acquire();
    });
    Cancellation cancellation;
    StartedTask<Placement> placing = place(QStringLiteral("own.txt"), "server", std::nullopt, &cancellation);
    ASSERT_TRUE(waitUntil([&] { return entered->available() > 0; }));

    cancellation.cancel(QStringLiteral("stopped"));
    const bool ended = waitUntil([&] { return placing.done(); });
    proceed->release();
    // The batch is done once it no longer holds the settler.
    const bool batchDone = waitUntil([&] { return settler.use_count() == 1; });
    setBeforePlacingHookForTests({});
    ASSERT_TRUE(ended && batchDone);
    EXPECT_THROW(placing.result(), OperationCancelled);
    EXPECT_EQ(contents(QStringLiteral(".")), QByteArrayList{"the member's own"});
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
}

TEST(DiskFlush, EachFileHearsItsOwnOutcome)
{
    QTemporaryFile first;
    QTemporaryFile second;
    ASSERT_TRUE(first.open() && second.open());
    first.write("one");
    second.write("two");
    ASSERT_TRUE(first.flush() && second.flush());
    std::vector<int> handles{first.handle(), -1, second.handle()};
    // A file on another file system gets a flush of its own.
    QTemporaryFile elsewhere(QStringLiteral("/dev/shm/flush-XXXXXX"));
    if (elsewhere.open())
        handles.push_back(elsewhere.handle());

    const std::vector<int> errors = flushToDisk(handles);
    ASSERT_EQ(errors.size(), handles.size());
    EXPECT_EQ(errors[0], 0);
#ifdef Q_OS_WIN
    // Windows names a bad descriptor EBADF; Wine's C library gives no code, which counts as EIO.
    EXPECT_TRUE(errors[1] == EBADF || errors[1] == EIO) << errors[1];
#else
    EXPECT_EQ(errors[1], EBADF);
#endif
    for (std::size_t i = 2; i < errors.size(); ++i)
        EXPECT_EQ(errors[i], 0) << i;
    EXPECT_TRUE(flushToDisk({}).empty());
}

// One syncfs stands for each file's flush only where it reaches the disk and reports a failed
// write-back; anywhere else a file could be renamed into place before its bytes are on the disk.
TEST(DiskFlush, WholeFileSystemSyncOnlyWhereItIsKnownToBeHonoured)
{
    const struct {
        quint32 type;
        const char* kernel;
        bool whole;
    } cases[] = {
        {0xEF53, "6.1.0-13-amd64", true},        // ext4
        {0x58465342, "5.8.0", true},             // XFS, the first release that reports errors
        {0x9123683E, "5.15.0-91-generic", true}, // Btrfs
        {0xF2F52010, "6.18.44-fc", true},        // F2FS
        {0x01021994, "6.1.0", true},             // tmpfs
        {0xEF53, "5.4.0-150-generic", false},    // syncfs returned 0 after write-back errors
        {0xEF53, "4.19.0", false},
        {0xEF53, "", false},
        {0xEF53, "unknown", false},
        {0x65735546, "6.1.0", false}, // FUSE, virtiofs included: most daemons never hear of it
        {0x6969, "6.1.0", false},     // NFS
        {0xFF534D42, "6.1.0", false}, // CIFS
        {0x4D44, "6.1.0", false},     // FAT: no flush of the disk's cache
        {0x794C7630, "6.1.0", false}, // overlayfs
    };
    for (const auto& c : cases)
        EXPECT_EQ(syncFlushesWholeFileSystem(c.type, QString::fromLatin1(c.kernel)), c.whole)
            << std::hex << c.type << " " << c.kernel;
}

}
}
