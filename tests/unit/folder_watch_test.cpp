#include "support/file_tree.h"
#include "support/run_task.h"
#include "support/test_home.h"

#include <QDir>
#include <QFile>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>

namespace dovetrail::test {
namespace {

using namespace std::chrono_literals;

const QString scanDoneLine = QStringLiteral("폴더 스캔 완료: ");
const QString watchStartLine = QStringLiteral("비동기 동기화 감시 시작: ");
const QString watchGoneLine = QStringLiteral(
    "비동기 동기화 감시 오류: 감시 중인 폴더가 삭제되었거나 옮겨졌습니다. 폴더가 다시 생기면 감시를 다시 시작합니다: ");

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
            home->selectedGroupId = 42;
        }
        home->localFolderPath = folder;
        runTask(home->startAsyncFolderSync());
    }

    int scans() const { return linesWith(scanDoneLine); }

    int linesWith(const QString& text) const
    {
        int count = 0;
        for (const QString& line : home->activityLog)
            count += line.contains(text) ? 1 : 0;
        return count;
    }

    std::optional<qint64> listedSize(const QString& relPath) const
    {
        for (const LocalFileEntry& entry : home->localFiles)
            if (entry.relPath == relPath)
                return entry.sizeBytes;
        return std::nullopt;
    }

    // Turns the event loop for this long, so that anything due in it happens.
    static void settle(std::chrono::milliseconds period)
    {
        waitUntil([] { return false; }, period);
    }

    QTemporaryDir dir;
    QTemporaryDir other;
    TestHome t;
    DesktopHomeState* home = nullptr;
};

TEST_F(FolderWatching, BurstOfChangesGivesOneRescan)
{
    start({800ms, 1h}, dir.path());
    EXPECT_EQ(home->activityLog.first(), QStringLiteral("09:05  ") + watchStartLine + dir.path());
    EXPECT_TRUE(home->folderWatch().armed());
    EXPECT_EQ(home->folderWatch().folder(), dir.path());

    // Ten files within half a second, the loop turning in between as it would for a copy.
    QElapsedTimer sinceLastWrite;
    for (int i = 0; i < 10; ++i) {
        writeFile(dir.filePath(QStringLiteral("f%1.txt").arg(i)), "x");
        sinceLastWrite.start();
        settle(40ms);
    }
    ASSERT_TRUE(waitUntil([&] { return scans() >= 1; }));
    // The scan waited out the quiet time after the last change.
    EXPECT_GE(sinceLastWrite.elapsed(), 800);
    EXPECT_EQ(home->localFiles.size(), 10u);
    settle(1500ms);
    EXPECT_EQ(scans(), 1);
}

TEST_F(FolderWatching, ThousandWritesAcrossTheTreeGiveOneRescan)
{
    for (int d = 0; d < 10; ++d)
        QDir(dir.path()).mkpath(QStringLiteral("d%1/e").arg(d));
    start({800ms, 1h}, dir.path());
    ASSERT_TRUE(waitUntil([&] { return home->folderWatch().watchedDirectories() == 21; }));
    for (int i = 0; i < 1000; ++i) {
        writeFile(dir.filePath(QStringLiteral("d%1/e/f%2.txt").arg(i % 10).arg(i)), "x");
        // The events reach the watch in several batches, as they would while a copy runs.
        if (i % 100 == 99)
            settle(1ms);
    }
    ASSERT_TRUE(waitUntil([&] { return scans() >= 1; }));
    EXPECT_EQ(home->localFiles.size(), 1000u);
    settle(1500ms);
    EXPECT_EQ(scans(), 1);
}

// Each change below is seen within the quiet time, with no periodic rescan to find it.
TEST_F(FolderWatching, EditsAnywhereInTheTreeAreSeen)
{
    writeFile(dir.filePath(QStringLiteral("top.txt")), "1234");
    writeFile(dir.filePath(QStringLiteral("a/b/c/deep.txt")), "1234");
    start({50ms, 1h}, dir.path());
    // The directories below the folder are watched by a walk that runs after the start.
    ASSERT_TRUE(waitUntil([&] { return home->folderWatch().watchedDirectories() == 4; }));

    QTemporaryDir outside;
    writeFile(outside.filePath(QStringLiteral("moved/in.txt")), "x");
    const struct {
        const char* what;
        QString relPath;
        // Done, and its own rescan let run, before the file is written.
        std::function<bool()> prepare;
    } cases[] = {
        {"a file rewritten in place", QStringLiteral("top.txt"), {}},
        {"a file three directories down", QStringLiteral("a\\b\\c\\deep.txt"), {}},
        {"a file in a directory made after the watch started", QStringLiteral("new\\inner\\made.txt"),
         [&] { return QDir(dir.path()).mkpath(QStringLiteral("new/inner")); }},
        {"a file in a directory moved in from outside", QStringLiteral("moved\\in.txt"),
         [&] { return QDir().rename(outside.filePath(QStringLiteral("moved")), dir.filePath(QStringLiteral("moved"))); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.prepare) {
            ASSERT_TRUE(c.prepare());
            settle(200ms);
        }
        // Opened for writing and overwritten: no entry of the directory is created or removed.
        QFile file(dir.filePath(QString(c.relPath).replace(u'\\', u'/')));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("0123456789");
        file.close();
        EXPECT_TRUE(waitUntil([&] { return listedSize(c.relPath) == 10; }));
    }
    EXPECT_EQ(home->folderWatch().watchedDirectories(), 7u);
}

// The program's own writes in the metadata directory (manifest saves, temporary downloads) are
// no change of the member's files: nothing there is watched or rescanned for.
TEST_F(FolderWatching, OwnWritesInTheMetadataDirectoryAreNotReported)
{
    writeFile(dir.filePath(QStringLiteral(".dovetrail/old/leftover.part")), "x");
    writeFile(dir.filePath(QStringLiteral("a/file.txt")), "x");
    start({50ms, 1h}, dir.path());
    ASSERT_TRUE(waitUntil([&] { return home->folderWatch().watchedDirectories() == 2; }));
    settle(300ms);
    const int before = scans();

    ASSERT_TRUE(QDir(dir.filePath(QStringLiteral(".dovetrail"))).removeRecursively());
    writeFile(dir.filePath(QStringLiteral(".dovetrail/manifest.json")), "{}");
    writeFile(dir.filePath(QStringLiteral(".dovetrail/download-1.part")), "partial");
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral(".dovetrail/inner"))));
    ASSERT_TRUE(QFile::rename(dir.filePath(QStringLiteral(".dovetrail/download-1.part")),
                              dir.filePath(QStringLiteral(".dovetrail/inner/placed"))));
    // Well past the quiet time: a rescan the writes had asked for would have run by now.
    settle(1s);
    EXPECT_EQ(scans(), before);

    // A directory made after them is watched, and none of theirs was.
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("b"))));
    ASSERT_TRUE(waitUntil([&] { return scans() == before + 1; }));
    EXPECT_EQ(home->folderWatch().watchedDirectories(), 3u);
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
    } cases[] = {
        {"deleted", [&] { return QDir(folder).removeRecursively(); }},
        {"moved", [&] { return QDir().rename(folder, dir.filePath(QStringLiteral("elsewhere"))); }},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ++round;
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/sub")));
        start({50ms, 500ms}, folder);
        ASSERT_TRUE(home->folderWatch().armed());
        ASSERT_TRUE(c.takeAway());
        ASSERT_TRUE(waitUntil([&] { return linesWith(watchGoneLine + folder) == round; }));
        EXPECT_FALSE(home->folderWatch().armed());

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
    for (const char* sub : {"a/x", "b", "c", "d"})
        QDir(dir.path()).mkpath(QString::fromLatin1(sub));
    HomeServices services = t.services();
    services.folderWatch = {50ms, 300ms, 3};
    t.home = std::make_unique<DesktopHomeState>(services);
    home = t.home.get();
    home->selectedGroupId = 42;
    home->localFolderPath = dir.path();
    runTask(home->startAsyncFolderSync());

    const QString limitLine = QStringLiteral("비동기 동기화 감시 제한: 폴더 3개까지만 바로 감시하고");
    ASSERT_TRUE(waitUntil([&] { return linesWith(limitLine) == 1; }));
    EXPECT_EQ(home->folderWatch().watchedDirectories(), 3u);
    // More directories later add no line; what the watch misses, the periodic rescan finds.
    writeFile(dir.filePath(QStringLiteral("e/f/g.txt")), "g");
    ASSERT_TRUE(waitUntil([&] { return listedSize(QStringLiteral("e\\f\\g.txt")).has_value(); }));
    EXPECT_EQ(linesWith(limitLine), 1);
}

TEST_F(FolderWatching, RestartMovesTheWatchToTheNewFolder)
{
    start({100ms, 1h}, dir.path());
    start({100ms, 1h}, other.path());
    EXPECT_EQ(home->activityLog.first(), QStringLiteral("09:05  ") + watchStartLine + other.path());
    EXPECT_EQ(home->folderWatch().folder(), other.path());

    writeFile(dir.filePath(QStringLiteral("old.txt")), "old");
    settle(600ms);
    EXPECT_EQ(scans(), 0);

    writeFile(other.filePath(QStringLiteral("new.txt")), "new");
    ASSERT_TRUE(waitUntil([&] { return scans() == 1; }));
    ASSERT_EQ(home->localFiles.size(), 1u);
    EXPECT_EQ(home->localFiles[0].relPath, QStringLiteral("new.txt"));
}

TEST_F(FolderWatching, FailureToResolveTheFolderReachesTheCallerWithTheWatchStopped)
{
    start({100ms, 1h}, dir.path());
    home->selectedGroupId.reset();
    EXPECT_ANY_THROW(runTask(home->startAsyncFolderSync()));
    EXPECT_FALSE(home->folderWatch().armed());
    EXPECT_FALSE(home->folderWatch().running());
}

TEST_F(FolderWatching, DisposeStopsEverything)
{
    start({1s, 200ms}, dir.path());
    writeFile(dir.filePath(QStringLiteral("a.txt")), "a");
    ASSERT_TRUE(waitUntil([&] { return home->folderWatch().rescanPending(); }));

    // A restart still resolving its folder when the controller goes starts nothing afterwards.
    QCoro::Task<> restart = home->startAsyncFolderSync();
    home->dispose();
    runTask(std::move(restart));
    const auto stopped = [&] {
        const FolderWatch& watch = home->folderWatch();
        return !watch.armed() && !watch.running() && !watch.rescanPending();
    };
    EXPECT_TRUE(stopped());

    writeFile(dir.filePath(QStringLiteral("b.txt")), "b");
    settle(1500ms);
    EXPECT_TRUE(stopped());
    EXPECT_TRUE(home->localFiles.empty());
}

}
}
