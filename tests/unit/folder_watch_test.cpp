#include "support/file_tree.h"
#include "support/run_task.h"
#include "support/test_home.h"

#include <QDir>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <chrono>

namespace dovetrail::test {
namespace {

using namespace std::chrono_literals;

const QString scanDoneLine = QStringLiteral("폴더 스캔 완료: ");
const QString watchStartLine = QStringLiteral("비동기 동기화 감시 시작: ");

// A selected group whose folder is a temporary directory, watched with the given timing.
class FolderWatch : public testing::Test {
protected:
    void start(FolderWatchIntervals intervals, const QString& folder)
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

    int scans() const
    {
        int count = 0;
        for (const QString& line : home->activityLog)
            count += line.contains(scanDoneLine) ? 1 : 0;
        return count;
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

TEST_F(FolderWatch, BurstOfChangesGivesOneRescan)
{
    start({800ms, 1h}, dir.path());
    EXPECT_EQ(home->activityLog.first(), QStringLiteral("09:05  ") + watchStartLine + dir.path());
    EXPECT_EQ(home->folderWatchSubscription->directories(), QStringList{dir.path()});

    // Ten files within half a second, the loop turning in between as it would for a copy.
    QElapsedTimer sinceLastWrite;
    for (int i = 0; i < 10; ++i) {
        writeFile(dir.filePath(QStringLiteral("f%1.txt").arg(i)), "x");
        sinceLastWrite.start();
        settle(40ms);
    }
    ASSERT_TRUE(waitUntil([&] { return scans() >= 1; }));
    // The scan waited out the quiet time after the last change (Qt's coarse timers may fire up to
    // 5 % early).
    EXPECT_GE(sinceLastWrite.elapsed(), 760);
    EXPECT_EQ(home->localFiles.size(), 10u);
    settle(1500ms);
    EXPECT_EQ(scans(), 1);
}

TEST_F(FolderWatch, PeriodicRescanFindsChangesBelowTheFolder)
{
    writeFile(dir.filePath(QStringLiteral("sub/a.txt")), "a");
    start({50ms, 300ms}, dir.path());
    ASSERT_TRUE(waitUntil([&] { return home->localFiles.size() == 1; }));

    // The watch sees only the folder's own entries; the timer finds the rest.
    writeFile(dir.filePath(QStringLiteral("sub/b.txt")), "b");
    ASSERT_TRUE(waitUntil([&] { return home->localFiles.size() == 2; }));
    // Without any change the rescans go on.
    const int before = scans();
    EXPECT_TRUE(waitUntil([&] { return scans() >= before + 2; }));
}

TEST_F(FolderWatch, RestartMovesTheWatchToTheNewFolder)
{
    start({100ms, 1h}, dir.path());
    start({100ms, 1h}, other.path());
    EXPECT_EQ(home->activityLog.first(), QStringLiteral("09:05  ") + watchStartLine + other.path());
    EXPECT_EQ(home->folderWatchSubscription->directories(), QStringList{other.path()});

    writeFile(dir.filePath(QStringLiteral("old.txt")), "old");
    settle(600ms);
    EXPECT_EQ(scans(), 0);

    writeFile(other.filePath(QStringLiteral("new.txt")), "new");
    ASSERT_TRUE(waitUntil([&] { return scans() == 1; }));
    ASSERT_EQ(home->localFiles.size(), 1u);
    EXPECT_EQ(home->localFiles[0].relPath, QStringLiteral("new.txt"));
}

TEST_F(FolderWatch, FailureToResolveTheFolderReachesTheCallerWithTheWatchStopped)
{
    start({100ms, 1h}, dir.path());
    home->selectedGroupId.reset();
    EXPECT_ANY_THROW(runTask(home->startAsyncFolderSync()));
    EXPECT_EQ(home->folderWatchSubscription, nullptr);
    EXPECT_EQ(home->periodicScanTimer, nullptr);
}

TEST_F(FolderWatch, DisposeStopsEverything)
{
    start({1s, 200ms}, dir.path());
    writeFile(dir.filePath(QStringLiteral("a.txt")), "a");
    ASSERT_TRUE(waitUntil([&] { return home->scanDebounceTimer && home->scanDebounceTimer->isActive(); }));

    // A restart still resolving its folder when the controller goes starts nothing afterwards.
    QCoro::Task<> restart = home->startAsyncFolderSync();
    home->dispose();
    runTask(std::move(restart));
    EXPECT_EQ(home->folderWatchSubscription, nullptr);
    EXPECT_EQ(home->scanDebounceTimer, nullptr);
    EXPECT_EQ(home->periodicScanTimer, nullptr);

    writeFile(dir.filePath(QStringLiteral("b.txt")), "b");
    settle(1500ms);
    EXPECT_EQ(home->folderWatchSubscription, nullptr);
    EXPECT_EQ(home->scanDebounceTimer, nullptr);
    EXPECT_EQ(home->periodicScanTimer, nullptr);
    EXPECT_TRUE(home->localFiles.empty());
}

}
}
