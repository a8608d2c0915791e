#include "sync/download_settler.h"

#include "core/cancellation.h"
#include "core/disk_flush.h"
#include "core/fixed_texts.h"
#include "core/worker.h"
#include "service/error_text.h"
#include "sync/conflict_copy.h"
#include "sync/default_folders.h"
#include "sync/file_failure.h"
#include "sync/file_system.h"
#include "sync/path_rules.h"
#include "sync/placement_journal.h"

#include <QDir>
#include <QFile>

#include <atomic>
#include <coroutine>
#include <exception>
#include <functional>
#include <utility>

namespace dovetrail {

struct DownloadSettler::Job {
    FetchedFile file;
    // The directories made on the way to the target, which go again when it is not placed.
    QStringList madeDirectories;
    std::optional<Placement> placement;
    std::exception_ptr error;
    std::coroutine_handle<> waiter;
    bool done = false;
    // Its caller stopped waiting: the batch leaves the file out of place.
    std::atomic<bool> abandoned = false;
};

namespace {

using Job = DownloadSettler::Job;

// Resumes the caller when the job is done, or when the cancellation is raised before that, which
// abandons the job.
class JobDone {
public:
    JobDone(std::shared_ptr<Job> job, const Cancellation* cancellation)
        : job_(std::move(job)), cancellation_(cancellation)
    {
    }

    bool await_ready() const { return job_->done || (cancellation_ && cancellation_->isCancelled()); }
    void await_suspend(std::coroutine_handle<> caller)
    {
        job_->waiter = caller;
        if (cancellation_) {
            // Queued: the caller resumes from the event loop, not from within whoever cancelled.
            cancelled_ = QObject::connect(
                cancellation_, &Cancellation::cancelled, cancellation_,
                [job = job_] {
                    if (const std::coroutine_handle<> waiter = std::exchange(job->waiter, {}))
                        waiter.resume();
                },
                Qt::QueuedConnection);
        }
    }
    void await_resume()
    {
        QObject::disconnect(cancelled_);
        if (!job_->done)
            job_->abandoned = true;
    }

private:
    std::shared_ptr<Job> job_;
    const Cancellation* cancellation_;
    QMetaObject::Connection cancelled_;
};

void fail(Job& job)
{
    job.error = std::current_exception();
    job.file.content->discard();
}

// A failure that refuses this file only (a name the file system refuses, a local file where the
// path needs a directory, a link out of the folder on the way) is its placement; any other is the
// job's error.
void refuseOrFail(Job& job)
{
    const std::optional<FileRefusal> refusal = fileRefusalFor(std::current_exception(), ConnectionLoss::endsPlan);
    if (!refusal)
        return fail(job);
    job.placement = Placement{.refusal = refusal->reason, .permissionProblem = refusal->permissionProblem};
    job.file.content->discard();
}

// Directories made for files that did not take their place go again, deepest first, when empty:
// after the whole batch, since another file of it may have been placed in one.
void removeUnusedDirectories(const std::vector<std::shared_ptr<Job>>& batch)
{
    for (const std::shared_ptr<Job>& job : batch) {
        if (job->placement && !job->placement->refusal)
            continue;
        for (auto directory = job->madeDirectories.crbegin(); directory != job->madeDirectories.crend(); ++directory)
            QDir().rmdir(*directory);
    }
}

std::function<void(const QString& target)>& beforePlacingHook()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

// The local file at the target is kept aside first when it may hold edits. Whatever an editor
// saved there after that check is what the move swaps out (see TemporaryDownload::moveTo): kept as
// a conflict copy too when it may hold edits, else removed. None when the file's caller stopped
// waiting before the move: then nothing changes.
std::optional<Placement> moveIntoPlace(const FetchedFile& file, const std::atomic<bool>& abandoned)
{
    Placement placement;
    if (mayHoldUnsyncedEdits(file.target, file.recorded)) {
        try {
            placement.keptCopy = keepConflictCopy(file.target, file.copyLabel, file.time);
        } catch (const FileSystemError&) {
            const std::exception_ptr error = std::current_exception();
            placement.refusal = fixedTexts::copyNotKept
                                + diagnosticErrorMessage(error);
            placement.permissionProblem = isPermissionError(error);
            return placement;
        }
    }
    if (beforePlacingHook())
        beforePlacingHook()(file.target);
    const auto restoreKeptCopy = [&] {
        if (placement.keptCopy) {
            const QString directory = file.target.left(file.target.lastIndexOf(nativePathSeparator) + 1);
            restoreConflictCopy(directory + *placement.keptCopy, file.target);
        }
    };
    if (abandoned) {
        restoreKeptCopy();
        return std::nullopt;
    }
    bool swapped = false;
    try {
        swapped = file.content->moveTo(file.target);
    } catch (...) {
        restoreKeptCopy();
        throw;
    }
    const QString swappedOut = file.content->filePath();
    if (!swapped || !mayHoldUnsyncedEdits(swappedOut, file.recorded)) {
        if (swapped)
            QFile::remove(swappedOut);
        return placement;
    }
    try {
        const QString copy = keepConflictCopy(swappedOut, file.target, file.copyLabel, file.time);
        placement.keptCopy = placement.keptCopy.value_or(copy);
    } catch (const FileSystemError&) {
        // The save stays where its editor put it; the fetched file goes.
        file.content->swapBack(file.target);
        const std::exception_ptr error = std::current_exception();
        placement.refusal = fixedTexts::copyNotKept
                            + diagnosticErrorMessage(error);
        placement.permissionProblem = isPermissionError(error);
    }
    return placement;
}

Placed placedFile(const FetchedFile& file, QString signature)
{
    return {serviceRelativePath(relativePath(file.folder, file.target)), std::move(signature), file.serverPath};
}

// Blocking: writes the batch's files out, flushes them together, journals them and moves them
// into place.
void placeFiles(const std::vector<std::shared_ptr<Job>>& batch)
{
    std::vector<Job*> written;
    std::vector<Placed> placed;
    for (const std::shared_ptr<Job>& job : batch) {
        const FetchedFile& file = job->file;
        if (job->abandoned) {
            file.content->discard();
            continue;
        }
        try {
            prepareTargetDirectories(file.folder, file.target, job->madeDirectories);
            if (file.content->sameContentAs(file.target)) {
                file.content->discard();
                job->placement = Placement{.signature = fileSignatureOnDisk(file.target)};
                if (job->placement->signature)
                    placed.push_back(placedFile(file, *job->placement->signature));
                continue;
            }
            file.content->writeOut();
            written.push_back(job.get());
        } catch (...) {
            refuseOrFail(*job);
        }
    }
    std::vector<int> handles;
    for (const Job* job : written)
        handles.push_back(job->file.content->handle());
    const std::vector<int> flushErrors = flushToDisk(handles);
    std::vector<std::optional<QString>> signatures(written.size());
    for (std::size_t i = 0; i < written.size(); ++i) {
        Job& job = *written[i];
        try {
            job.file.content->close(flushErrors[i]);
            // Renaming keeps the time, so this is the placed file's signature.
            signatures[i] = fileSignatureOnDisk(job.file.content->filePath());
            if (signatures[i])
                placed.push_back(placedFile(job.file, *signatures[i]));
        } catch (...) {
            refuseOrFail(job);
        }
    }
    // A journal that cannot be written costs only what a kill would take before the manifest is saved.
    try {
        appendPlacements(batch.front()->file.folder, placed);
    } catch (const FileSystemError&) {
    }
    for (std::size_t i = 0; i < written.size(); ++i) {
        Job& job = *written[i];
        if (job.error || job.placement)
            continue;
        try {
            job.placement = moveIntoPlace(job.file, job.abandoned);
            if (!job.placement || job.placement->refusal)
                job.file.content->discard();
            else
                job.placement->signature = signatures[i];
        } catch (...) {
            refuseOrFail(job);
        }
    }
    removeUnusedDirectories(batch);
}

// Every job ends with a placement or an error, so that no caller waits forever.
void placeBatch(const std::vector<std::shared_ptr<Job>>& batch)
{
    try {
        placeFiles(batch);
    } catch (...) {
        for (const std::shared_ptr<Job>& job : batch) {
            if (!job->placement && !job->error)
                fail(*job);
        }
    }
}

}

void setBeforePlacingHookForTests(std::function<void(const QString& target)> hook)
{
    beforePlacingHook() = std::move(hook);
}

std::shared_ptr<DownloadSettler> DownloadSettler::create()
{
    return std::shared_ptr<DownloadSettler>(new DownloadSettler());
}

QCoro::Task<Placement> DownloadSettler::place(FetchedFile file, const Cancellation* cancellation)
{
    const auto job = std::make_shared<Job>();
    job->file = std::move(file);
    waiting_.push_back(job);
    if (!busy_)
        placeWaiting();
    co_await JobDone(job, cancellation);
    if (job->abandoned)
        cancellation->throwIfCancelled();
    if (job->error)
        std::rethrow_exception(job->error);
    co_return *job->placement;
}

QCoro::Task<> DownloadSettler::placeWaiting()
{
    // The settler stays until the last batch is done and its files' callers have heard.
    const auto self = shared_from_this();
    busy_ = true;
    while (!waiting_.empty()) {
        const std::vector<std::shared_ptr<Job>> batch = std::exchange(waiting_, {});
        co_await onWorker([batch] { placeBatch(batch); }, diskWaitPool(), WorkerWait::untilDone);
        // A caller resumed here may hand in its next file; it joins the next batch.
        for (const std::shared_ptr<Job>& job : batch) {
            job->done = true;
            if (const std::coroutine_handle<> waiter = std::exchange(job->waiter, {}))
                waiter.resume();
        }
    }
    busy_ = false;
}

}
