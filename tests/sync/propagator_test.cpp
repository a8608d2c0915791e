#include "sync/propagator.h"

#include "core/app_error.h"
#include "service/error_text.h"
#include "support/qt_printers.h"
#include "support/run_task.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace dovetrail {
namespace {

using test::runTask;

struct RecordingSink : PropagationSink {
    void log(const QString& line) override { lines << line; }
    void settled(qsizetype count, qsizetype total) override { progress << QStringLiteral("%1/%2").arg(count).arg(total); }
    QStringList lines;
    QStringList progress;
};

// A step that has its outcome at once, or fails the whole plan.
QCoro::Task<FileOutcome> step(std::optional<FileOutcome> outcome)
{
    if (!outcome)
        throw NetworkError(QStringLiteral("connection lost"));
    co_return *outcome;
}

TEST(Propagator, RefusedFilesAreLoggedAndTheNextFollows)
{
    RecordingSink sink;
    const std::vector<std::optional<FileOutcome>> plan{
        FileOutcome::done(),
        FileOutcome::refused(QStringLiteral("파일 업로드 실패: "), QStringLiteral("a.txt"), QStringLiteral("HTTP 500")),
        FileOutcome::skipped(),
        FileOutcome::refused(QStringLiteral("파일 읽기 실패: "), QStringLiteral("b.txt"), QStringLiteral("denied"), true),
        FileOutcome::done(),
    };
    const int done = runTask(Propagator(sink).run(plan, [](const std::optional<FileOutcome>& o) { return step(o); }));
    EXPECT_EQ(done, 2);
    EXPECT_EQ(sink.lines, (QStringList{QStringLiteral("파일 업로드 실패: a.txt HTTP 500"),
                                       QStringLiteral("파일 읽기 실패: b.txt denied"), permissionHintMessage()}));
    EXPECT_EQ(sink.progress, (QStringList{"1/5", "2/5", "3/5", "4/5", "5/5"}));
}

TEST(Propagator, AFailureOfThePlanEndsItAfterWhatWasDone)
{
    RecordingSink sink;
    const std::vector<std::optional<FileOutcome>> plan{FileOutcome::done(), std::nullopt, FileOutcome::done()};
    EXPECT_THROW(runTask(Propagator(sink).run(plan, [](const std::optional<FileOutcome>& o) { return step(o); })),
                 NetworkError);
    EXPECT_TRUE(sink.lines.isEmpty());
    EXPECT_EQ(sink.progress, QStringList{"1/3"});
}

}
}
