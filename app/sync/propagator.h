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

// What a file's transfer leaves: the file's outcome, or its placement (writing it to the disk,
// say), already running, whose outcome follows while the next files transfer.
struct TransferResult {
    FileOutcome outcome;
    std::optional<QCoro::Task<FileOutcome>> placing;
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
    // The file in progress has moved what it will; its placement may still be running.
    virtual void fileTransferred() {}
    // A file is finished, its placement too, whatever its outcome: how many of the plan's files are.
    virtual void fileFinished(qsizetype count) { Q_UNUSED(count); }
};

// Carries out a plan file by file under one failure policy: a file refused (by the service,
// the disk or a path rule) is logged with its reason, with the permission hint when the system
// refused access, and the next file follows; a stop, or any failure a step does not turn into
// a refusal (see fileRefusalFor), ends the plan and reaches the caller, keeping what was done
// before it.
//
// An item of a plan says what it is through plannedPath(item) and plannedBytes(item), found
// beside its type.
class Propagator {
public:
    // At most this many files are being placed while the next ones transfer: enough for the disk
    // to take their flushes together rather than one after another. A batch pays one flush of the
    // file system for all its files, and a small file waits in memory (256 KiB at most), so this
    // holds 16 MiB at most.
    static constexpr std::size_t placingLimit = 64;

    explicit Propagator(PropagationSink& sink) : sink_(sink) {}

    // step(item, progress) is awaited for each item in order, progress told of the bytes its
    // transfer moves; the number of files done. A step that gives a TransferResult may leave its
    // file's placement running; every placement ends before the plan does, also when a failure
    // ends it, and a failed placement ends the plan as well.
    template <class Item, class Step>
    QCoro::Task<int> run(const std::vector<Item>& plan, Step step)
    {
        qint64 bytes = 0;
        for (const Item& item : plan)
            bytes += plannedBytes(item);
        sink_.planStarted(qsizetype(plan.size()), bytes);
        const TransferProgress progress = [sink = &sink_](qint64 moved) { sink->fileBytesMoved(moved); };
        PlanState state;
        std::deque<QCoro::Task<>> placing;
        for (const Item& item : plan) {
            try {
                while (!placing.empty() && (placing.front().isReady() || placing.size() >= placingLimit)) {
                    co_await placing.front();
                    placing.pop_front();
                }
                // A failed placement ends the plan as a failed transfer would.
                if (state.failure)
                    break;
                sink_.fileStarted(plannedPath(item), plannedBytes(item));
                auto result = co_await step(item, progress);
                sink_.fileTransferred();
                if constexpr (std::is_same_v<decltype(result), TransferResult>) {
                    if (result.placing)
                        placing.push_back(finishWhenPlaced(std::move(*result.placing), state));
                    else
                        finish(state, result.outcome);
                } else {
                    finish(state, result);
                }
            } catch (...) {
                if (!state.failure)
                    state.failure = std::current_exception();
                break;
            }
        }
        for (; !placing.empty(); placing.pop_front())
            co_await placing.front();
        if (state.failure)
            std::rethrow_exception(state.failure);
        co_return state.done;
    }

private:
    // How far a running plan has come: the files done, the files finished whatever their
    // outcome, and the first failure that ends the plan.
    struct PlanState {
        int done = 0;
        qsizetype finished = 0;
        std::exception_ptr failure;
    };
    // Logs the file's outcome and counts it as finished.
    void finish(PlanState& state, const FileOutcome& outcome);
    // Finishes the file as soon as its placement ends, not when the plan comes to it.
    QCoro::Task<> finishWhenPlaced(QCoro::Task<FileOutcome> placing, PlanState& state);

    PropagationSink& sink_;
};

}
