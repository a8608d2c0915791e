/*
 * Drives a DesktopHomeState built by TestHome through its busy guard, activity log, notices,
 * redraw signal and disposal. Two small coroutines stand in for user actions: one holds runBusy
 * open until a flag is set, the other ends in an error. runTask carries a task to its end, so a
 * test that needs two calls to overlap keeps the first task in a variable meanwhile. Outcomes are
 * read from the events the view recorded, the activity lines and the state's own getters.
 */
#include "core/app_error.h"
#include "core/app_strings.h"
#include "support/home_state_test_access.h"
#include "support/run_task.h"
#include "support/test_home.h"

#include <QSignalSpy>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <stdexcept>

namespace dovetrail::test {
namespace {

// A guarded action that waits on the event loop until released, so a second call can
// arrive while the first is running.
QCoro::Task<> waitForRelease(const bool* released, int* runs)
{
    // Counts starts, not completions: the body runs up to its first wait when called, so a skipped
    // action leaves the count unchanged. Both pointers must outlive the task, which reads the flag
    // again after each sleep.
    ++*runs;
    while (!*released)
        co_await QCoro::sleepFor(std::chrono::milliseconds(5));
}

// The co_return is never reached but makes this a coroutine, so the exception is stored in the
// task and surfaces when the task is awaited, not while it is being created.
QCoro::Task<> failWith(std::exception_ptr error)
{
    std::rethrow_exception(error);
    co_return;
}

TEST(Controller, SecondBusyCallIsSkippedSilently)
{
    TestHome t;
    auto& home = *t.home;
    bool released = false;
    int runs = 0;
    auto first = home.runBusy([&] { return waitForRelease(&released, &runs); });
    EXPECT_TRUE(home.operation().busy);
    // The flag is still false here, so this could not finish if the second call ran its action or
    // queued behind the first.
    runTask(home.runBusy([&] { return waitForRelease(&released, &runs); }));
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(home.operation().busy);
    released = true;
    runTask(std::move(first));
    EXPECT_FALSE(home.operation().busy);
    EXPECT_TRUE(t.view.events.isEmpty());
    EXPECT_TRUE(home.activityLog().isEmpty());
}

TEST(Controller, FailedBusyActionShowsNoticeAsAMarkedLineLeavingTheStatus)
{
    struct Case {
        std::exception_ptr error;
        QString notice;
    };
    // The text reaches the notice unchanged for all three exception types: prefixes such as
    // "Exception: " and "Bad state: " stay in.
    const Case cases[] = {
        {std::make_exception_ptr(UserError(QStringLiteral("Exception: 그대로"))), QStringLiteral("Exception: 그대로")},
        {std::make_exception_ptr(std::runtime_error("Bad state: broken")), QStringLiteral("Bad state: broken")},
        {std::make_exception_ptr(TimeoutError(QStringLiteral("Exception: slow"))), QStringLiteral("Exception: slow")},
    };
    for (const auto& c : cases) {
        // A fresh home per case, so each list below holds exactly one entry.
        TestHome t;
        runTask(t.home->runBusy([&] { return failWith(c.error); }));
        EXPECT_FALSE(t.home->operation().busy);
        EXPECT_EQ(t.view.events, QStringList{QStringLiteral("present:") + c.notice});
        EXPECT_EQ(activityLines(*t.home), QStringList{QStringLiteral("09:05  ") + c.notice});
        EXPECT_EQ(noticeFlags(*t.home), QList<bool>{true});
        EXPECT_EQ(t.home->folder().folderStatusMessage, fixedTexts::chooseGroupForFiles);
    }
}

TEST(Controller, LogKeepsEightyNewestLinesWithTimeAndStatus)
{
    TestHome t;
    t.now = QDateTime(QDate(2026, 5, 2), QTime(21, 7, 59));
    for (int i = 1; i <= 100; ++i)
        t.home->log(QStringLiteral("line %1").arg(i));
    const QStringList lines = activityLines(*t.home);
    ASSERT_EQ(lines.size(), 80);
    EXPECT_EQ(lines.first(), QStringLiteral("21:07  line 100"));
    EXPECT_EQ(lines.last(), QStringLiteral("21:07  line 21"));
    EXPECT_EQ(t.home->folder().folderStatusMessage, QStringLiteral("line 100"));

    t.now = QDateTime(QDate(2026, 5, 3), QTime(9, 5));
    t.home->log(QStringLiteral("two\nlines <b>as is</b>"));
    EXPECT_EQ(activityLines(*t.home).first(), QStringLiteral("09:05  two\nlines <b>as is</b>"));
}

TEST(Controller, NoticesShowOneAtATimeInOrder)
{
    TestHome t;
    t.home->showUserMessage(QStringLiteral("A"));
    t.home->showUserMessage(QStringLiteral("B"));
    t.home->showUserMessage(QStringLiteral("C"), true);
    // B and C both wait behind A, yet A is dismissed once. B appears only after noticeClosed,
    // which the test calls by hand in the view's place.
    EXPECT_EQ(t.view.events, (QStringList{QStringLiteral("present:A"), QStringLiteral("dismiss")}));
    t.home->notices().noticeClosed();
    EXPECT_EQ(t.view.events.last(), QStringLiteral("present:B"));
    // C was asked for before B was on screen: B keeps its full time.
    EXPECT_EQ(t.view.events.count(QStringLiteral("dismiss")), 1);
    t.home->notices().noticeClosed();
    EXPECT_EQ(t.view.events.last(), QStringLiteral("present:C"));
    // Each is a marked line at once; only C, logged to the activity, is the status line.
    EXPECT_EQ(activityLines(*t.home), (QStringList{QStringLiteral("09:05  C"), QStringLiteral("09:05  B"),
                                                QStringLiteral("09:05  A")}));
    EXPECT_EQ(noticeFlags(*t.home), (QList<bool>{true, true, true}));
    EXPECT_EQ(t.home->folder().folderStatusMessage, QStringLiteral("C"));
}

TEST(Controller, VersionLabel)
{
    struct Case {
        PackageInfoSource source;
        QString label;
    };
    // An empty second field still leaves the plus sign after the version. When the source throws,
    // the label falls back to a version with no plus sign.
    const Case cases[] = {
        {builtPackageInfo, QStringLiteral("v1.0.0+1")},
        {[] { return PackageInfo{QStringLiteral("2.3.4"), QString()}; }, QStringLiteral("v2.3.4+")},
        {[]() -> PackageInfo { throw std::runtime_error("unavailable"); }, QStringLiteral("v1.0.0")},
    };
    for (const auto& c : cases) {
        TestHome t;
        auto services = t.services();
        services.packageInfo = c.source;
        DesktopHomeState home(services);
        runTask(testAccess(home).loadPackageInfo());
        EXPECT_EQ(home.page().appVersionLabel, c.label);
    }
}

TEST(Controller, RedrawsCoalesceIntoOneChangePerTurn)
{
    TestHome t;
    QSignalSpy changed(t.home.get(), &DesktopHomeState::changed);
    t.home->log(QStringLiteral("a"));
    t.home->log(QStringLiteral("b"));
    t.home->showUserMessage(QStringLiteral("c"), true);
    // Nothing is emitted during the calls themselves; the signal needs a turn of the event loop.
    // The processEvents after the wait gives a second emission the chance to show up.
    EXPECT_EQ(changed.count(), 0);
    ASSERT_TRUE(waitUntil([&] { return changed.count() == 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(changed.count(), 1);
}

TEST(Controller, WorkFinishingAfterDisposeChangesNothing)
{
    TestHome t;
    auto& home = *t.home;
    QSignalSpy changed(&home, &DesktopHomeState::changed);
    bool released = false;
    int runs = 0;
    auto running = home.runBusy([&] { return waitForRelease(&released, &runs); });
    home.dispose();
    // The action itself knows nothing of disposal and ends only once this flag is set.
    released = true;
    EXPECT_NO_THROW(runTask(std::move(running)));
    home.log(QStringLiteral("late"));
    home.showUserMessage(QStringLiteral("late"), true);
    runTask(testAccess(home).loadPackageInfo());
    QCoreApplication::processEvents();

    EXPECT_FALSE(home.attached());
    EXPECT_TRUE(home.activityLog().isEmpty());
    EXPECT_TRUE(home.page().appVersionLabel.isEmpty());
    EXPECT_TRUE(t.view.events.isEmpty());
    // The redraw that set busy was already queued; none follows it.
    EXPECT_EQ(changed.count(), 0);
}

TEST(Controller, StartsWithTheDocumentedState)
{
    TestHome t;
    const auto& home = *t.home;
    EXPECT_EQ(home.apiBaseUrlInput.text(), QStringLiteral("https://api.dovetrail.app"));
    EXPECT_EQ(home.apiKeyInput.text(), QStringLiteral("swap-this"));
    // 1 GiB, that is 1024 * 1024 * 1024 bytes.
    EXPECT_EQ(home.storage().accountQuotaBytes, 1073741824);
    EXPECT_EQ(home.folder().folderStatusMessage, fixedTexts::chooseGroupForFiles);
    EXPECT_EQ(home.page().selectedSection, 0);
    EXPECT_FALSE(home.session().loggedIn || home.operation().busy || home.session().registerMode || home.folder().draggingFiles || home.group().groupListLoading);
    EXPECT_FALSE(home.session().memberId || home.group().selectedGroupId || home.group().syncFolderId || home.session().apiToken || home.folder().localFolderPath);
}

}
}
