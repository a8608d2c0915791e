#pragma once

#include "sync/transfer_reply.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <deque>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace dovetrail {

// What one step of a plan did to its file.
struct FileOutcome {
    enum class Kind { done, skipped, refused };
    Kind kind = Kind::done;
    // For a refused file, the log line's head ("서버 파일 삭제 실패: ", say), the file and why.
    QString failure;
    QString relPath;
    QString reason;
    // The refusal came from the system's access rules, so the log also says how to allow it.
    bool permissionProblem = false;
    // A line the log gets about a file done (a local file kept aside on the way, say); empty for none.
    QString note;

    static FileOutcome done(QString note = {}) { return {.note = std::move(note)}; }
    static FileOutcome skipped() { return {.kind = Kind::skipped}; }
    static FileOutcome refused(QString failure, QString relPath, QString reason, bool permissionProblem = false)
    {
        return {Kind::refused, std::move(failure), std::move(relPath), std::move(reason), permissionProblem, {}};
    }
};

// What a file's transfer leaves: the file's outcome, or the rest of its step (writing it to the
// disk, say), already running, whose outcome follows while the next files transfer.
struct Transferred {
    FileOutcome outcome;
    std::optional<QCoro::Task<FileOutcome>> settling;
};

// Where a plan's course is reported: the activity log, and how far the plan has come.
class PropagationSink {
public:
    virtual ~PropagationSink() = default;
    virtual void log(const QString& line) = 0;
    // A plan starts: how many files it holds and how many bytes their transfers move.
    virtual void planStarted(qsizetype files, qint64 bytes)
    {
        Q_UNUSED(files);
        Q_UNUSED(bytes);
    }
    // One file's step starts; it is to move this many bytes.
    virtual void fileStarted(const QString& relPath, qint64 bytes)
    {
        Q_UNUSED(relPath);
        Q_UNUSED(bytes);
    }
    // The file in progress has moved this many of its bytes so far.
    virtual void fileBytesMoved(qint64 bytes) { Q_UNUSED(bytes); }
    // The file in progress has moved what it will; it may still be settling.
    virtual void fileTransferred() {}
    // A file is behind, done or not: how many of the plan's files are.
    virtual void fileSettled(qsizetype count) { Q_UNUSED(count); }
};

// Carries out a plan file by file under one failure policy: a file refused (by the service,
// the disk or a path rule) is logged with its reason, with the permission hint when the system
// refused access, and the next file follows; a stop, or any failure a step does not turn into
// a refusal, ends the plan and reaches the caller, keeping what was done before it.
//
// An item of a plan says what it is through plannedPath(item) and plannedBytes(item), found
// beside its type.
class Propagator {
public:
    // At most this many files settle while the next ones transfer: enough for the disk to take
    // their flushes together rather than one after another.
    static constexpr std::size_t settlingLimit = 16;

    explicit Propagator(PropagationSink& sink) : sink_(sink) {}

    // step(item, progress) is awaited for each item in order, progress told of the bytes its
    // transfer moves; the number of files done. A step that gives a Transferred may leave its
    // file settling; every settling file ends before the plan does, also when a failure ends
    // it, and a failure while settling ends the plan as well.
    template <class Item, class Step>
    QCoro::Task<int> run(const std::vector<Item>& plan, Step step)
    {
        qint64 bytes = 0;
        for (const Item& item : plan)
            bytes += plannedBytes(item);
        sink_.planStarted(qsizetype(plan.size()), bytes);
        const TransferProgress progress = [sink = &sink_](qint64 moved) { sink->fileBytesMoved(moved); };
        Tally tally;
        std::deque<QCoro::Task<>> settling;
        for (const Item& item : plan) {
            try {
                while (!settling.empty() && (settling.front().isReady() || settling.size() >= settlingLimit)) {
                    co_await settling.front();
                    settling.pop_front();
                }
                // A file that failed to settle ends the plan as a failed transfer would.
                if (tally.failure)
                    break;
                sink_.fileStarted(plannedPath(item), plannedBytes(item));
                auto result = co_await step(item, progress);
                sink_.fileTransferred();
                if constexpr (std::is_same_v<decltype(result), Transferred>) {
                    if (result.settling)
                        settling.push_back(settleWhenDone(std::move(*result.settling), tally));
                    else
                        settle(tally, result.outcome);
                } else {
                    settle(tally, result);
                }
            } catch (...) {
                if (!tally.failure)
                    tally.failure = std::current_exception();
                break;
            }
        }
        for (; !settling.empty(); settling.pop_front())
            co_await settling.front();
        if (tally.failure)
            std::rethrow_exception(tally.failure);
        co_return tally.done;
    }

private:
    struct Tally {
        int done = 0;
        qsizetype settled = 0;
        // The first failure that ends the plan.
        std::exception_ptr failure;
    };
    void settle(Tally& tally, const FileOutcome& outcome);
    // Reports the file as soon as it has settled, not when the plan comes to it.
    QCoro::Task<> settleWhenDone(QCoro::Task<FileOutcome> settling, Tally& tally);

    PropagationSink& sink_;
};

}
