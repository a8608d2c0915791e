#include "core/fixed_texts.h"
#include "support/file_tree.h"
#include "support/home_state_test_access.h"
#include "support/run_task.h"
#include "support/test_home.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>

namespace dovetrail::test {
namespace {

using namespace std::chrono_literals;

const QString scanDoneLine = fixedTexts::scanDone;
const QString watchStartLine = fixedTexts::watchStarted;
const QString watchGoneLine = fixedTexts::watchErrorPrefix + fixedTexts::watchedFolderGone;

// A selected group whose folder is a temporary directory, watched with the given timing.
class FolderWatching : public testing::Test {
protected:
    void start(FolderWatchSettings intervals, const QString& folder)
    {
        if (!home) {
            HomeServices services = t.services();
            services.folderWatch = intervals;
            t.home = std::make_unique<DesktopHomeState>(services);
            home = t.home.get();
            testAccess(*home).group().selectedGroupId = 42;
        }
        testAccess(*home).folder().localFolderPath = folder;
        runTask(testAccess(*home).startAsyncFolderSync());
    }

    int scans() const { return linesWith(scanDoneLine); }

    int linesWith(const QString& text) const
    {
        int count = 0;
        for (const QString& line : activityLines(*home))
            count += line.contains(text) ? 1 : 0;
        return count;
    }

    std::optional<qint64> listedSize(const QString& relPath) const
    {
        for (const LocalFileEntry& entry : home->folder().localFiles)
            if (entry.relPath == relPath)
                return entry.sizeBytes;
        return std::nullopt;
    }

    // Turns the event loop for this long, so that anything due in it happens.
    static void settle(std::chrono::milliseconds period)
    {
        waitUntil([] { return false; }, period);
    }

    // One turn of the event loop: the kernel queued the events of every change made so far, and
    // the watch reads them all in it.
    static void readQueuedChanges() { QCoreApplication::processEvents(); }

    struct Burst {
        // Times the machine held the test back for the quiet time or longer between the writes of
        // one pause and the end of the next: each may have ended the quiet time inside the burst
        // and so given a rescan of its own.
        int stalls = 0;
        QElapsedTimer sinceLastWrite;
    };

    // Writes the files, turning the event loop for pause after each batch of them, as a copy would.
    Burst writeBurst(const QStringList& paths, qsizetype batch, std::chrono::milliseconds pause) const
    {
        const qint64 quiet = home->folderWatch().settings().debounce.count();
        QElapsedTimer clock;
        clock.start();
        Burst burst;
        std::optional<qint64> previousBatch;
        for (qsizetype first = 0; first < paths.size(); first += batch) {
            const qint64 thisBatch = clock.elapsed();
            for (qsizetype i = first; i < std::min(paths.size(), first + batch); ++i)
                writeFile(paths[i], "x");
            burst.sinceLastWrite.start();
            settle(pause);
            if (previousBatch && clock.elapsed() - *previousBatch >= quiet)
                ++burst.stalls;
            previousBatch = thisBatch;
        }
        return burst;
    }

    // Scans that listed this many files.
    int scansListing(qsizetype files) const
    {
        return linesWith(scanDoneLine + QString::number(files) + fixedTexts::scanFileCount);
    }

    // Checks that the burst of files, which a scan has listed, gave one rescan: a file written now
    // asks for the next one, and every rescan the burst asked for has ended before it. Waiting a
    // while for a second rescan instead would miss one that the load delayed past the wait.
    void expectOneRescanFor(const Burst& burst, qsizetype files)
    {
        writeFile(dir.filePath(QStringLiteral("marker.txt")), "m");
        ASSERT_TRUE(waitUntil([&] { return scansListing(files + 1) >= 1; }));
        const QString markerScan = scanDoneLine + QString::number(files + 1) + fixedTexts::scanFileCount;
        // The log is newest first.
        const QStringList log = activityLines(*home);
        const auto marker
            = std::find_if(log.rbegin(), log.rend(), [&](const QString& line) { return line.contains(markerScan); });
        const auto earlier
            = std::count_if(log.rbegin(), marker, [](const QString& line) { return line.contains(scanDoneLine); });
        EXPECT_GE(earlier, 1);
        EXPECT_LE(earlier, 1 + burst.stalls) << log.join(u'\n').toStdString();
    }

    // The directories watched for a tree of this many: on Windows one watch covers the tree.
    static std::size_t watched(std::size_t directories)
    {
#ifdef Q_OS_WIN
        Q_UNUSED(directories);
        return 1;
#else
        return directories;
#endif
    }

    QTemporaryDir dir;
    QTemporaryDir other;
    TestHome t;
    DesktopHomeState* home = nullptr;
};

TEST_F(FolderWatching, BurstOfChangesGivesOneRescan)
{
    start({800ms, 1h}, dir.path());
    EXPECT_EQ(activityLines(*home).first(), QStringLiteral("09:05  ") + watchStartLine + dir.path());
    EXPECT_TRUE(home->folderWatch().armed());
    EXPECT_EQ(home->folderWatch().folder(), dir.path());

    // Ten files within half a second, the loop turning in between as it would for a copy.
    QStringList files;
    for (int i = 0; i < 10; ++i)
        files << dir.filePath(QStringLiteral("f%1.txt").arg(i));
    const Burst burst = writeBurst(files, 1, 40ms);
    ASSERT_TRUE(waitUntil([&] { return scansListing(10) >= 1; }));
    // The scan waited out the quiet time after the last change.
    if (burst.stalls == 0)
        EXPECT_GE(burst.sinceLastWrite.elapsed(), 800);
    expectOneRescanFor(burst, files.size());
}

TEST_F(FolderWatching, ThousandWritesAcrossTheTreeGiveOneRescan)
{
    for (int d = 0; d < 10; ++d)
        QDir(dir.path()).mkpath(QStringLiteral("d%1/e").arg(d));
    start({800ms, 1h}, dir.path());
    ASSERT_TRUE(waitUntil([&] { return home->folderWatch().watchedDirectories() == watched(21); }));
#ifdef Q_OS_WIN
    // Wine's subtree watch follows a directory that existed before it started only once something
    // opened it, as the sync's scan does; Windows needs no such help.
    for (QDirIterator it(dir.path(), QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories); it.hasNext();)
        QDir(it.next()).entryList();
#endif
    QStringList files;
    for (int i = 0; i < 1000; ++i)
        files << dir.filePath(QStringLiteral("d%1/e/f%2.txt").arg(i % 10).arg(i));
    // The events reach the watch in several batches, as they would while a copy runs.
    const Burst burst = writeBurst(files, 100, 1ms);
    ASSERT_TRUE(waitUntil([&] { return scansListing(1000) >= 1; }));
    expectOneRescanFor(burst, files.size());
}

// Each change below is seen within the quiet time, with no periodic rescan to find it.
TEST_F(FolderWatching, EditsAnywhereInTheTreeAreSeen)
{
    writeFile(dir.filePath(QStringLiteral("top.txt")), "1234");
    writeFile(dir.filePath(QStringLiteral("a/b/c/deep.txt")), "1234");
    start({50ms, 1h}, dir.path());
    // The directories below the folder are watched by a walk that runs after the start.
    ASSERT_TRUE(waitUntil([&] { return home->folderWatch().watchedDirectories() == watched(4); }));

    QTemporaryDir outside;
    writeFile(outside.filePath(QStringLiteral("moved/in.txt")), "x");
    const struct {
        const char* what;
        QString relPath;
        // Done, and the directories it brings watched, before the file is written.
        std::function<bool()> prepare;
        std::size_t watchedAfter;
    } cases[] = {
        {"a file rewritten in place", QStringLiteral("top.txt"), {}, 4},
        {"a file three directories down", QStringLiteral("a\\b\\c\\deep.txt"), {}, 4},
        {"a file in a directory made after the watch started", QStringLiteral("new\\inner\\made.txt"),
         [&] { return QDir(dir.path()).mkpath(QStringLiteral("new/inner")); }, 6},
        {"a file in a directory moved in from outside", QStringLiteral("moved\\in.txt"),
         [&] { return QDir().rename(outside.filePath(QStringLiteral("moved")), dir.filePath(QStringLiteral("moved"))); },
         7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.prepare)
            ASSERT_TRUE(c.prepare());
        ASSERT_TRUE(waitUntil([&] { return home->folderWatch().watchedDirectories() == watched(c.watchedAfter); }));
        // Opened for writing and overwritten: no entry of the directory is created or removed.
        QFile file(dir.filePath(QString(c.relPath).replace(u'\\', u'/')));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("0123456789");
        file.close();
        EXPECT_TRUE(waitUntil([&] { return listedSize(c.relPath) == 10; }));
    }
}

// The program's own writes in the metadata directory (manifest saves, temporary downloads) are
// no change of the member's files: nothing there is watched or rescanned for.
TEST_F(FolderWatching, OwnWritesInTheMetadataDirectoryAreNotReported)
{
    writeFile(dir.filePath(QStringLiteral(".dovetrail/old/leftover.part")), "x");
    writeFile(dir.filePath(QStringLiteral("a/file.txt")), "x");
    // A rescan asked for stays pending for the hour: no load can hide a request, as it could
    // hide a rescan that had not run yet.
    start({1h, 1h}, dir.path());
    ASSERT_TRUE(waitUntil([&] { return home->folderWatch().watchedDirectories() == watched(2); }));
    ASSERT_FALSE(home->folderWatch().rescanPending());
    const std::optional<quint64> mark = home->folderWatch().changeMark();
    ASSERT_TRUE(mark.has_value());

    ASSERT_TRUE(QDir(dir.filePath(QStringLiteral(".dovetrail"))).removeRecursively());
    writeFile(dir.filePath(QStringLiteral(".dovetrail/manifest.json")), "{}");
    writeFile(dir.filePath(QStringLiteral(".dovetrail/download-1.part")), "partial");
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral(".dovetrail/inner"))));
    ASSERT_TRUE(QFile::rename(dir.filePath(QStringLiteral(".dovetrail/download-1.part")),
                              dir.filePath(QStringLiteral(".dovetrail/inner/placed"))));
    readQueuedChanges();
    EXPECT_FALSE(home->folderWatch().rescanPending());
    EXPECT_EQ(home->folderWatch().changeMark(), mark);

    // A directory made after them is watched and asks for a rescan, and none of theirs was watched.
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("b"))));
    ASSERT_TRUE(waitUntil([&] { return home->folderWatch().rescanPending(); }));
    EXPECT_EQ(home->folderWatch().watchedDirectories(), watched(3));
    EXPECT_EQ(scans(), 0);
    EXPECT_NE(home->folderWatch().changeMark(), mark);
}

TEST_F(FolderWatching, PeriodicRescanGoesOnWithoutChanges)
{
    start({50ms, 300ms}, dir.path());
    ASSERT_TRUE(waitUntil([&] { return scans() >= 2; }));
}

TEST_F(FolderWatching, FolderDeletedOrMovedIsReportedAndWatchedAgainWhenBack)
{
    const QString folder = dir.filePath(QStringLiteral("group"));
    const struct {
        const char* what;
        std::function<bool()> takeAway;
        bool deletes;
    } cases[] = {
        {"moved", [&] { return QDir().rename(folder, dir.filePath(QStringLiteral("elsewhere"))); }, false},
        {"deleted", [&] { return QDir(folder).removeRecursively(); }, true},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
#ifdef Q_OS_WIN
        if (c.deletes)
            GTEST_SKIP() << "Wine keeps a deleted folder at its path, unchanged, while the watch's handle is open";
#endif
        ++round;
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/sub")));
        start({50ms, 500ms}, folder);
        ASSERT_TRUE(home->folderWatch().armed());
        ASSERT_TRUE(c.takeAway());
        ASSERT_TRUE(waitUntil([&] { return linesWith(watchGoneLine + folder) == round; }));
        EXPECT_FALSE(home->folderWatch().armed());
        EXPECT_FALSE(home->folderWatch().changeMark().has_value());

        // Back again: the next periodic tick watches it, and its changes are seen again.
        const int startsBefore = linesWith(watchStartLine + folder);
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(waitUntil([&] { return home->folderWatch().armed(); }));
        EXPECT_EQ(linesWith(watchStartLine + folder), startsBefore + 1);
        settle(100ms);
        EXPECT_EQ(linesWith(watchGoneLine + folder), round);
    }
}

TEST_F(FolderWatching, DirectoryLimitLeavesTheRestToThePeriodicRescanWithOneLine)
{
#ifdef Q_OS_WIN
    GTEST_SKIP() << "one watch covers the tree on Windows: there is no limit of directories";
#endif
    for (const char* sub : {"a/x", "b", "c", "d"})
        QDir(dir.path()).mkpath(QString::fromLatin1(sub));
    HomeServices services = t.services();
    services.folderWatch = {50ms, 300ms, 3};
    t.home = std::make_unique<DesktopHomeState>(services);
    home = t.home.get();
    testAccess(*home).group().selectedGroupId = 42;
    testAccess(*home).folder().localFolderPath = dir.path();
    runTask(testAccess(*home).startAsyncFolderSync());

    const QString limitLine = fixedTexts::watchLimit.arg(3);
    ASSERT_TRUE(waitUntil([&] { return linesWith(limitLine) == 1; }));
    EXPECT_EQ(home->folderWatch().watchedDirectories(), watched(3));
    // It cannot vouch for the folder any more.
    EXPECT_FALSE(home->folderWatch().changeMark().has_value());
    // More directories later add no line; what the watch misses, the periodic rescan finds.
    writeFile(dir.filePath(QStringLiteral("e/f/g.txt")), "g");
    ASSERT_TRUE(waitUntil([&] { return listedSize(QStringLiteral("e\\f\\g.txt")).has_value(); }));
    EXPECT_EQ(linesWith(limitLine), 1);
}

TEST_F(FolderWatching, RestartMovesTheWatchToTheNewFolder)
{
    // A rescan asked for stays pending for the hour, so the old folder's change cannot ask for one unseen.
    start({1h, 1h}, dir.path());
    start({1h, 1h}, other.path());
    EXPECT_EQ(activityLines(*home).first(), QStringLiteral("09:05  ") + watchStartLine + other.path());
    EXPECT_EQ(home->folderWatch().folder(), other.path());

    writeFile(dir.filePath(QStringLiteral("old.txt")), "old");
    readQueuedChanges();
    EXPECT_FALSE(home->folderWatch().rescanPending());

    writeFile(other.filePath(QStringLiteral("new.txt")), "new");
    EXPECT_TRUE(waitUntil([&] { return home->folderWatch().rescanPending(); }));
}

TEST_F(FolderWatching, FailureToResolveTheFolderReachesTheCallerWithTheWatchStopped)
{
    start({100ms, 1h}, dir.path());
    testAccess(*home).group().selectedGroupId.reset();
    EXPECT_ANY_THROW(runTask(testAccess(*home).startAsyncFolderSync()));
    EXPECT_FALSE(home->folderWatch().armed());
    EXPECT_FALSE(home->folderWatch().running());
}

TEST_F(FolderWatching, DisposeStopsEverything)
{
    start({1h, 200ms}, dir.path());
    writeFile(dir.filePath(QStringLiteral("a.txt")), "a");
    ASSERT_TRUE(waitUntil([&] { return home->folderWatch().rescanPending(); }));

    // A restart still resolving its folder when the controller goes starts nothing afterwards.
    QCoro::Task<> restart = testAccess(*home).startAsyncFolderSync();
    home->dispose();
    runTask(std::move(restart));
    const auto stopped = [&] {
        const FolderWatch& watch = home->folderWatch();
        return !watch.armed() && !watch.running() && !watch.rescanPending();
    };
    EXPECT_TRUE(stopped());

    // With the quiet time an hour long, a change the watch still reported would stay pending.
    writeFile(dir.filePath(QStringLiteral("b.txt")), "b");
    readQueuedChanges();
    EXPECT_TRUE(stopped());
    EXPECT_TRUE(home->folder().localFiles.empty());
}

}
}
