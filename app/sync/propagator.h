#pragma once

#include "sync/transfer_reply.h"

#include <QString>

#include <qcoro/qcorotask.h>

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
    explicit Propagator(PropagationSink& sink) : sink_(sink) {}

    // step(item, progress) is awaited for each item in order, progress told of the bytes its
    // transfer moves; the number of files done.
    template <class Item, class Step>
    QCoro::Task<int> run(const std::vector<Item>& plan, Step step)
    {
        qint64 bytes = 0;
        for (const Item& item : plan)
            bytes += plannedBytes(item);
        sink_.planStarted(qsizetype(plan.size()), bytes);
        const TransferProgress progress = [sink = &sink_](qint64 moved) { sink->fileBytesMoved(moved); };
        int done = 0;
        qsizetype settled = 0;
        for (const Item& item : plan) {
            sink_.fileStarted(plannedPath(item), plannedBytes(item));
            const FileOutcome outcome = co_await step(item, progress);
            if (outcome.kind == FileOutcome::Kind::done)
                ++done;
            report(outcome);
            sink_.fileSettled(++settled);
        }
        co_return done;
    }

private:
    void report(const FileOutcome& outcome);

    PropagationSink& sink_;
};

}
