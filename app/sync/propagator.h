#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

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
    // After each file, done or not: how many of the plan's files are behind it.
    virtual void settled(qsizetype count, qsizetype total)
    {
        Q_UNUSED(count);
        Q_UNUSED(total);
    }
};

// Carries out a plan file by file under one failure policy: a file refused (by the service,
// the disk or a path rule) is logged with its reason, with the permission hint when the system
// refused access, and the next file follows; a stop, or any failure a step does not turn into
// a refusal, ends the plan and reaches the caller, keeping what was done before it.
class Propagator {
public:
    explicit Propagator(PropagationSink& sink) : sink_(sink) {}

    // step(item) is awaited for each item in order; the number of files done.
    template <class Item, class Step>
    QCoro::Task<int> run(const std::vector<Item>& plan, Step step)
    {
        const qsizetype total = qsizetype(plan.size());
        int done = 0;
        qsizetype settled = 0;
        for (const Item& item : plan) {
            const FileOutcome outcome = co_await step(item);
            if (outcome.kind == FileOutcome::Kind::done)
                ++done;
            report(outcome);
            sink_.settled(++settled, total);
        }
        co_return done;
    }

private:
    void report(const FileOutcome& outcome);

    PropagationSink& sink_;
};

}
