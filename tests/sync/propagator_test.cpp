/*
 * Runs Propagator over small in-memory plans and checks the count it returns, the failure it lets
 * through and what it reports to its sink. Each Item scripts how its file ends, so no network or
 * disk takes part. The first two tests use step, which ends a file within the transfer itself. The
 * last uses PlacingSteps, whose transfers hand back a placement task suspended at a Gate until the
 * test calls let, so the test sets the order in which placements end.
 */
#include "core/fixed_texts.h"
#include "sync/propagator.h"

#include "core/app_error.h"
#include "service/error_text.h"
#include "support/qt_printers.h"
#include "support/run_task.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <coroutine>
#include <memory>
#include <optional>

namespace dovetrail {
namespace {

using test::runTask;

// Log lines and events are kept apart, so a test can compare the order of the progress calls
// without the message texts between them.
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
    void fileTransferred() override { events << QStringLiteral("transferred"); }
    void fileFinished(qsizetype count) override { events << QStringLiteral("finished %1").arg(count); }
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
    // Progress is reported before the outcome is looked at, so a failing item has moved bytes too;
    // 10 bytes give 5.
    progress(item.bytes / 2);
    if (!item.outcome)
        throw NetworkError(QStringLiteral("connection lost"));
    co_return *item.outcome;
}

// Both arguments are taken by value, so they live in this coroutine's frame until the awaited run
// ends.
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
         FileOutcome::refused(fixedTexts::uploadFailed, QStringLiteral("b.txt"), QStringLiteral("HTTP 500"))},
        {"c.txt", 0, FileOutcome::skipped()},
        {"d.txt", 4,
         FileOutcome::refused(fixedTexts::readFailed, QStringLiteral("d.txt"), QStringLiteral("denied"), true)},
        {"e.txt", 6, FileOutcome::done()},
    };
    // Only a.txt and e.txt are done; the refused and skipped files are left out of the result.
    EXPECT_EQ(runTask(run(Propagator(sink), plan)), 2);
    // The true given for d.txt adds the permission hint after its line; b.txt has none.
    EXPECT_EQ(sink.lines, (QStringList{fixedTexts::uploadFailed + QStringLiteral("b.txt HTTP 500"),
                                       fixedTexts::readFailed + QStringLiteral("d.txt denied"), permissionHintMessage()}));
    EXPECT_EQ(sink.events.first(), QStringLiteral("plan 5 files 40 bytes"));
    EXPECT_EQ(sink.events.mid(1, 4), (QStringList{"start a.txt 10", "moved 5", "transferred", "finished 1"}));
    // Unlike the result of 2, this count takes in refused and skipped files.
    EXPECT_EQ(sink.events.last(), QStringLiteral("finished 5"));
}

TEST(Propagator, AFailureOfThePlanEndsItAfterWhatWasDone)
{
    RecordingSink sink;
    const std::vector<Item> plan{{"a.txt", 2, FileOutcome::done()}, {"b.txt", 2, std::nullopt},
                                 {"c.txt", 2, FileOutcome::done()}};
    EXPECT_THROW(runTask(run(Propagator(sink), plan)), NetworkError);
    EXPECT_TRUE(sink.lines.isEmpty());
    EXPECT_FALSE(sink.events.contains(QStringLiteral("start c.txt 2")));
    EXPECT_EQ(sink.events.filter(QStringLiteral("finished")), QStringList{"finished 1"});
}

// Holds a file's placement until the test lets it go with its outcome.
struct Gate {
    std::optional<FileOutcome> outcome;
    // Null until a coroutine suspends here. It is not cleared after a resume, so a gate may be let
    // go only once.
    std::coroutine_handle<> waiter;

    bool await_ready() const { return outcome.has_value(); }
    void await_suspend(std::coroutine_handle<> caller) { waiter = caller; }
    FileOutcome await_resume() const { return *outcome; }
};

// Steps whose files are placed while the next ones transfer, each placement behind a gate.
struct PlacingSteps {
    std::vector<std::shared_ptr<Gate>> pending;

    // The shared pointer taken by value keeps the gate alive in the coroutine's frame. A QCoro
    // task starts at once, so this runs up to the gate before step returns.
    static QCoro::Task<FileOutcome> place(std::shared_ptr<Gate> gate) { co_return co_await *gate; }
    QCoro::Task<TransferResult> step(const Item& item)
    {
        if (!item.outcome)
            throw NetworkError(QStringLiteral("connection lost"));
        // Gates are added in the order of the transfers, so index 0 is the first file of the plan.
        pending.push_back(std::make_shared<Gate>());
        co_return TransferResult{{}, place(pending.back())};
    }
    void let(std::size_t index, const FileOutcome& outcome)
    {
        Gate& gate = *pending.at(index);
        // Set before the resume, because await_resume reads it. With no waiter yet, await_ready
        // finds it later and the coroutine does not suspend.
        gate.outcome = outcome;
        if (gate.waiter)
            gate.waiter.resume();
    }
};

// Files are placed while the next ones transfer; each is counted when its placement ends,
// whatever the order, and every placement ends before the plan does, also when a later transfer
// fails and so ends the plan.
TEST(Propagator, PlacedFilesAreCountedAsTheirPlacementEndsAndAllEndBeforeThePlan)
{
    const FileOutcome refused =
        FileOutcome::refused(fixedTexts::downloadFileFailed, QStringLiteral("b.txt"), QStringLiteral("full"));
    RecordingSink sink;
    PlacingSteps placing;
    const auto step = [&placing](const Item& item, const TransferProgress&) { return placing.step(item); };
    const std::vector<Item> plan{{"a.txt", 1, FileOutcome::done()}, {"b.txt", 1, FileOutcome::done()}};
    Propagator propagator(sink);
    QCoro::Task<int> running = propagator.run(plan, step);
    ASSERT_EQ(placing.pending.size(), 2u);
    // The second file ends first: the count goes by placements ended, so b.txt gives 1 while a.txt
    // is still held.
    placing.let(1, refused);
    EXPECT_TRUE(sink.events.contains(QStringLiteral("finished 1")));
    EXPECT_EQ(sink.lines, QStringList{fixedTexts::downloadFileFailed + QStringLiteral("b.txt full")});
    EXPECT_FALSE(running.isReady());
    placing.let(0, FileOutcome::done());
    EXPECT_EQ(runTask(std::move(running)), 1);
    EXPECT_EQ(sink.events.filter(QStringLiteral("finished")), (QStringList{"finished 1", "finished 2"}));

    RecordingSink failing;
    PlacingSteps held;
    const auto heldStep = [&held](const Item& item, const TransferProgress&) { return held.step(item); };
    const std::vector<Item> broken{{"a.txt", 1, FileOutcome::done()}, {"b.txt", 1, std::nullopt}};
    Propagator ends(failing);
    QCoro::Task<int> ending = ends.run(broken, heldStep);
    // The transfer of b.txt has already thrown, but the task stays open until the placement of
    // a.txt ends; only then does the exception come out.
    EXPECT_FALSE(ending.isReady());
    held.let(0, FileOutcome::done());
    EXPECT_THROW(runTask(std::move(ending)), NetworkError);
    EXPECT_EQ(failing.events.filter(QStringLiteral("finished")), QStringList{"finished 1"});
}

}
}
