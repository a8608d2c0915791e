/*
 * Checks the signal that runBusy sends when a user operation ends: its kind, its text, and whether
 * a notice goes with it. The fixture collects the signals, and run() passes a small scripted
 * operation through runBusy and returns the one signal it caused. A completed operation carries
 * its own last log line, a stopped or failed one the text of its error. A call made while the home
 * is busy runs nothing and sends nothing.
 */
#include "core/app_error.h"
#include "core/operation_stop.h"
#include "support/run_task.h"
#include "support/test_home.h"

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
    // Makes this function a coroutine, so the error thrown above is kept in the task and comes out
    // where it is awaited. The parameters lines and error are taken by value and so live as long
    // as the task.
    co_return;
}

class OperationEnd : public testing::Test {
protected:
    OperationEnd()
    {
        QObject::connect(t.home.get(), &DesktopHomeState::userOperationEnded,
                         [this](const UserOperationEnd& end) { ends.push_back(end); });
    }

    // Clears the earlier ends first, so exactly one must arrive for this run. If none does, an
    // empty end is returned and the test fails in its checks instead of reading from an empty
    // vector.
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
    const UserOperationEnd first = run({QStringLiteral("지금 동기화 시작: /f"), QStringLiteral("지금 동기화 완료")});
    EXPECT_EQ(first.kind, Kind::completed);
    // The text is the line as the operation wrote it, without the time that the activity log puts
    // in front.
    EXPECT_EQ(first.text, QStringLiteral("지금 동기화 완료"));

    // The same line again within the same minute is still this operation's own line.
    EXPECT_EQ(run({QStringLiteral("지금 동기화 완료")}).text, QStringLiteral("지금 동기화 완료"));

    // An earlier operation's line is not this one's.
    const UserOperationEnd silent = run({});
    // Writing nothing is still a success, but the text stays empty although older lines are in the
    // log.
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
    // Logging out and cancelling count as stops and raise no notice. Only a real failure is also
    // put before the user.
    const Case cases[] = {
        {std::make_exception_ptr(SessionEndedError()), Kind::stopped,
         QStringLiteral("로그아웃되어 진행 중이던 작업을 멈췄습니다."), false},
        {std::make_exception_ptr(OperationCancelled()), Kind::stopped, QStringLiteral("작업이 취소되었습니다."), false},
        {std::make_exception_ptr(UserError(QStringLiteral("폴더 ID가 응답에 없습니다."))), Kind::failed,
         QStringLiteral("폴더 ID가 응답에 없습니다."), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // A line is logged before the error is thrown, so the expected text can only come from the
        // error and not from the last line.
        const UserOperationEnd end = run({QStringLiteral("서버 기준 내려받기 시작: /f")}, c.error);
        EXPECT_EQ(end.kind, c.kind);
        EXPECT_EQ(end.text, c.text);
        // The notice may be on display or still queued behind another one, so both places are
        // searched.
        const bool noticed = t.home->notices().current() == c.text
            || std::find(t.home->notices().waiting().begin(), t.home->notices().waiting().end(), c.text)
                != t.home->notices().waiting().end();
        EXPECT_EQ(noticed, c.notice);
        // The home must be free again after an exception too, or the next case would be skipped as
        // busy.
        EXPECT_FALSE(t.home->busy);
    }
}

TEST_F(OperationEnd, SkippedOperationAnnouncesNothing)
{
    // Stands in for an operation that is already running, which makes runBusy skip the action.
    t.home->busy = true;
    std::function<QCoro::Task<>()> action = [home = t.home.get()] { return operation(home, {}, {}); };
    runTask(t.home->runBusy(std::move(action)));
    EXPECT_TRUE(ends.empty());
}

}
}
