#include "sync/propagator.h"

#include "core/app_error.h"
#include "service/error_text.h"
#include "support/qt_printers.h"
#include "support/run_task.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <optional>

namespace dovetrail {
namespace {

using test::runTask;

struct RecordingSink : PropagationSink {
    void log(const QString& line) override { lines << line; }
    void planStarted(qsizetype files, qint64 bytes) override
    {
        events << QStringLiteral("plan %1 files %2 bytes").arg(files).arg(bytes);
    }
    void fileStarted(const QString& relPath, qint64 bytes) override
    {
        events << QStringLiteral("start %1 %2").arg(relPath).arg(bytes);
    }
    void fileBytesMoved(qint64 bytes) override { events << QStringLiteral("moved %1").arg(bytes); }
    void fileSettled(qsizetype count) override { events << QStringLiteral("settled %1").arg(count); }
    QStringList lines;
    QStringList events;
};

// A file of a plan and what its step does: moves half its bytes, then has its outcome, or fails
// the whole plan.
struct Item {
    QString path;
    qint64 bytes = 0;
    std::optional<FileOutcome> outcome;
};

const QString& plannedPath(const Item& item)
{
    return item.path;
}

qint64 plannedBytes(const Item& item)
{
    return item.bytes;
}

QCoro::Task<FileOutcome> step(Item item, TransferProgress progress)
{
    progress(item.bytes / 2);
    if (!item.outcome)
        throw NetworkError(QStringLiteral("connection lost"));
    co_return *item.outcome;
}

QCoro::Task<int> run(Propagator propagator, std::vector<Item> plan)
{
    co_return co_await propagator.run(plan, [](const Item& item, const TransferProgress& progress) {
        return step(item, progress);
    });
}

TEST(Propagator, RefusedFilesAreLoggedAndTheNextFollows)
{
    RecordingSink sink;
    const std::vector<Item> plan{
        {"a.txt", 10, FileOutcome::done()},
        {"b.txt", 20,
         FileOutcome::refused(QStringLiteral("파일 업로드 실패: "), QStringLiteral("b.txt"), QStringLiteral("HTTP 500"))},
        {"c.txt", 0, FileOutcome::skipped()},
        {"d.txt", 4,
         FileOutcome::refused(QStringLiteral("파일 읽기 실패: "), QStringLiteral("d.txt"), QStringLiteral("denied"), true)},
        {"e.txt", 6, FileOutcome::done()},
    };
    EXPECT_EQ(runTask(run(Propagator(sink), plan)), 2);
    EXPECT_EQ(sink.lines, (QStringList{QStringLiteral("파일 업로드 실패: b.txt HTTP 500"),
                                       QStringLiteral("파일 읽기 실패: d.txt denied"), permissionHintMessage()}));
    EXPECT_EQ(sink.events.first(), QStringLiteral("plan 5 files 40 bytes"));
    EXPECT_EQ(sink.events.mid(1, 3), (QStringList{"start a.txt 10", "moved 5", "settled 1"}));
    EXPECT_EQ(sink.events.last(), QStringLiteral("settled 5"));
}

TEST(Propagator, AFailureOfThePlanEndsItAfterWhatWasDone)
{
    RecordingSink sink;
    const std::vector<Item> plan{{"a.txt", 2, FileOutcome::done()}, {"b.txt", 2, std::nullopt},
                                 {"c.txt", 2, FileOutcome::done()}};
    EXPECT_THROW(runTask(run(Propagator(sink), plan)), NetworkError);
    EXPECT_TRUE(sink.lines.isEmpty());
    EXPECT_FALSE(sink.events.contains(QStringLiteral("start c.txt 2")));
    EXPECT_EQ(sink.events.filter(QStringLiteral("settled")), QStringList{"settled 1"});
}

}
}
