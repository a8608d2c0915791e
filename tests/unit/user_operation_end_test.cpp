/*
 * Runs operations through runBusy and checks the userOperationEnded signal that follows: its kind,
 * its text and the notice that goes with a failure. The OperationEnd tests feed a scripted
 * coroutine, so each test picks the log lines and the error; FailedOperation drives the home's own
 * operations against a FakeService that drops the file listing. Both collect the signals in a
 * vector that is read once runTask has returned.
 */
#include "core/app_error.h"
#include "core/app_strings.h"
#include "core/operation_stop.h"
#include "fakeservice/fake_service.h"
#include "support/home_state_test_access.h"
#include "support/run_task.h"
#include "support/test_home.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

namespace dovetrail::test {
namespace {

using Kind = UserOperationEnd::Kind;

// An operation that writes its lines, then fails with error when one is given.
QCoro::Task<> operation(DesktopHomeState* home, QStringList lines, std::exception_ptr error)
{
    for (const QString& line : lines)
        home->log(line);
    if (error)
        std::rethrow_exception(error);
    // Makes this function a coroutine, so an exception thrown above is kept in the returned task
    // instead of leaving the call itself.
    co_return;
}

class OperationEnd : public testing::Test {
protected:
    OperationEnd()
    {
        QObject::connect(t.home.get(), &DesktopHomeState::userOperationEnded,
                         [this](const UserOperationEnd& end) { ends.push_back(end); });
    }

    // Clears ends first, so the count covers this call alone, while the home with its log and
    // notices carries over between calls. The count check does not stop the test, so an empty list
    // yields a default value rather than reaching back(), which is undefined there.
    UserOperationEnd run(QStringList lines, std::exception_ptr error = {})
    {
        ends.clear();
        DesktopHomeState* home = t.home.get();
        std::function<QCoro::Task<>()> action = [home, lines, error] { return operation(home, lines, error); };
        runTask(home->runBusy(std::move(action)));
        EXPECT_EQ(ends.size(), 1u);
        return ends.empty() ? UserOperationEnd{} : ends.back();
    }

    TestHome t;
    std::vector<UserOperationEnd> ends;
};

TEST_F(OperationEnd, CompletedCarriesTheLastLineTheOperationWrote)
{
    const QString done = fixedTexts::syncDone.arg(1).arg(1) + fixedTexts::uploadedCount.arg(1);
    // Two lines are written and only the second is expected, which tells the last line from the
    // first.
    const UserOperationEnd first = run({fixedTexts::syncStarted + QStringLiteral("/f"), done});
    EXPECT_EQ(first.kind, Kind::completed);
    EXPECT_EQ(first.text, done);

    // The same line again within the same minute is still this operation's own line.
    EXPECT_EQ(run({done}).text, done);

    // An earlier operation's line is not this one's.
    const UserOperationEnd silent = run({});
    EXPECT_EQ(silent.kind, Kind::completed);
    EXPECT_TRUE(silent.text.isEmpty());
}

TEST_F(OperationEnd, StopsAndFailuresCarryTheirText)
{
    struct Case {
        std::exception_ptr error;
        Kind kind;
        QString text;
        bool notice;
    };
    const Case cases[] = {
        {std::make_exception_ptr(SessionEndedError()), Kind::stopped,
         fixedTexts::stoppedBySignOut, false},
        {std::make_exception_ptr(OperationCancelled()), Kind::stopped, fixedTexts::operationCancelled, false},
        {std::make_exception_ptr(UserError(fixedTexts::noFolderId)), Kind::failed,
         fixedTexts::noFolderId, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // A line is logged before the error, so an end text equal to c.text shows that the error's
        // message wins over the last line.
        const UserOperationEnd end = run({fixedTexts::downloadStarted + QStringLiteral("/f")}, c.error);
        EXPECT_EQ(end.kind, c.kind);
        EXPECT_EQ(end.text, c.text);
        // A notice may be showing or still queued behind another, so both places count; an empty
        // current() compares unequal to any text.
        const bool noticed = t.home->notices().current() == c.text
            || std::find(t.home->notices().waiting().begin(), t.home->notices().waiting().end(), c.text)
                != t.home->notices().waiting().end();
        EXPECT_EQ(noticed, c.notice);
        EXPECT_FALSE(t.home->operation().busy);
    }
}

TEST_F(OperationEnd, SkippedOperationAnnouncesNothing)
{
    // With busy already set, runBusy skips the action. run() does not fit here because it expects
    // exactly one signal.
    testAccess(*t.home).operation().busy = true;
    std::function<QCoro::Task<>()> action = [home = t.home.get()] { return operation(home, {}, {}); };
    runTask(t.home->runBusy(std::move(action)));
    EXPECT_TRUE(ends.empty());
}

// Every user-started operation that cannot reach the service ends as a failure: a lasting notice
// beside its line, and no line that says it completed.
TEST(FailedOperation, EndsWithANoticeAndNeverSaysItCompleted)
{
    using Action = std::function<QCoro::Task<>(DesktopHomeState&)>;
    struct Case {
        const char* name;
        Action action;
        QString line;
        QString completed;
    };
    // section(u'%', 0, 0) keeps what precedes the first placeholder, so a completion line is
    // caught whatever numbers were filled in: "n %1 of %2" gives "n ".
    const Case cases[] = {
        {"sync now, empty folder", [](DesktopHomeState& home) { return home.syncNow(); },
         fixedTexts::listingFailed, fixedTexts::syncDone.section(u'%', 0, 0)},
        {"download", [](DesktopHomeState& home) { return home.downloadRemoteFilesToLocal(); },
         fixedTexts::downloadFailed, fixedTexts::downloadDone},
        {"clean-up", [](DesktopHomeState& home) { return home.cleanRemoteFilesMissingLocally(); },
         fixedTexts::cleanupFailed, fixedTexts::cleanupDeleted.section(u'%', 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own service and home, so no log line, notice or fault reaches the
        // next one. service is declared before t and so outlives the home built on it.
        FakeService service;
        const qint64 kim = service.addMember(QStringLiteral("kim"), QStringLiteral("pw"));
        const qint64 group = service.addGroup(QStringLiteral("Team"), {{kim, QStringLiteral("owner")}});
        TestHome t(service);
        QTemporaryDir folder;
        DesktopHomeState& home = *t.home;
        enterGroupFolder(home, service, kim, group, 50);
        testAccess(home).folder().localFolderPath = folder.path();
        testAccess(home).group().groupMembers = {{kim, QStringLiteral("owner")}};
        t.view.confirmationAnswer = true;
        std::vector<UserOperationEnd> ends;
        QObject::connect(&home, &DesktopHomeState::userOperationEnded,
                         [&](const UserOperationEnd& end) { ends.push_back(end); });
        // Set after the folder was entered, so the drop cannot hit that setup.
        service.injectFault(QStringLiteral("GET"), QStringLiteral("/sync/files"), {Fault::Kind::DropConnection});

        runTask(home.runBusy([&home, &c] { return c.action(home); }));
        const QString log = activityLines(home).join(u'\n');
        EXPECT_TRUE(log.contains(c.line)) << log.toStdString();
        EXPECT_FALSE(log.contains(c.completed)) << log.toStdString();
        // The asserts from here on end the test before back() or the dereference below could touch
        // something empty.
        ASSERT_EQ(ends.size(), 1u);
        EXPECT_EQ(ends.back().kind, Kind::failed);
        ASSERT_TRUE(home.notices().current().has_value());
        EXPECT_EQ(*home.notices().current(), ends.back().text);
        EXPECT_TRUE(t.view.events.contains(QStringLiteral("present:") + ends.back().text))
            << t.view.events.join(u'\n').toStdString();
    }
}

}
}
