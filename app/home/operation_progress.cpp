/*
 * Follows a long operation of the member's from start to end. A StoppableOperation opens it and
 * closes it by its lifetime, the run reports phases, plans, files and bytes through the callbacks
 * here, and these write to working_. showProgress copies working_ into operationState_.progress
 * inside a redraw, at a pace the timer sets. operationStop_ is set exactly while such an object
 * lives, so stopping and showing progress do nothing outside an operation. The other coroutines
 * hand a run the steps that the home already has.
 */
#include "core/app_locale.h"
#include "core/app_strings.h"
#include "core/cancellation.h"
#include "core/fixed_texts.h"
#include "home/desktop_home_state.h"
#include "service/error_text.h"
#include "sync/folder_scan.h"

#include <algorithm>

namespace dovetrail {

namespace {

// About ten screen updates a second, whatever the file count.
constexpr std::chrono::milliseconds progressInterval{100};

}

DesktopHomeState::StoppableOperation::StoppableOperation(DesktopHomeState& home, MemberOperation operation,
                                                         const SyncContext& context)
    : home_(home)
{
    // Kept apart from cancellation_, which the clients from serviceClient() carry: stopOperation
    // cancels this object and not the one that the home's other requests share.
    home_.operationStop_ = std::make_unique<Cancellation>(&home_.cancellation_);
    // Cleared here because fileFinished never lowers it: files finished by an earlier operation
    // would otherwise count as this one's when the destructor looks at it.
    home_.operationFinishedFiles_ = false;
    home_.userOperation_ = operation;
    home_.working_ = OperationProgress{.operation = operation, .groupId = context.groupId, .groupName = context.groupName};
    home_.redraw([this] {
        home_.operationState_.progress = home_.working_;
        home_.operationState_.stopRequested = false;
    });
}

DesktopHomeState::StoppableOperation::~StoppableOperation()
{
    home_.progressTimer_.stop();
    // The member's stop left the folder and the server as the files finished so far made them.
    if (home_.operationState_.stopRequested && home_.operationFinishedFiles_ && home_.attached_)
        home_.spawn(home_.showWhatTheStopLeft(), fixedTexts::usageFailed);
    // Must follow the test above, which still needs stopRequested.
    home_.redraw([this] {
        home_.operationState_.progress.reset();
        home_.operationState_.stopRequested = false;
    });
    home_.operationStop_.reset();
}

SyncContext DesktopHomeState::StoppableOperation::stoppable(SyncContext context) const
{
    // A plain pointer into operationStop_, which the destructor frees: no context made here may be
    // used after this object is gone.
    context.service.cancellation = home_.operationStop_.get();
    context.service.unreachable = std::make_shared<std::exception_ptr>();
    return context;
}

QCoro::Task<> DesktopHomeState::showWhatTheStopLeft()
{
    const auto hold = holdTask();
    // A completed operation ends with these itself; a stopped one leaves the folder and the
    // server changed by the files it finished: those downloaded, uploaded or deleted.
    co_await scanLocalFolder(folderState_.localFolderPath.value_or(QString()), true);
    // The overload without a context builds a new one, whose requests carry the home's
    // cancellation. The stopped operation's context would bring its cancelled one, which the
    // destructor frees.
    co_await refreshStorageUsage();
}

SyncRunSetup DesktopHomeState::runSetup(SyncContext context) const
{
    return {std::move(context), sessionStore_, services_.clock, currentAppStrings().conflictCopy()};
}

void DesktopHomeState::runFailed(const QString& line)
{
    logFailure(line);
}

QCoro::Task<QString> DesktopHomeState::folderForRun(SyncContext context)
{
    const auto hold = holdTask();
    co_return co_await ensureSharedFolder(std::move(context));
}

QCoro::Task<ScannedFolder> DesktopHomeState::scanForRun(QString folder)
{
    const auto hold = holdTask();
    co_return co_await scanLocalFolder(std::move(folder));
}

QCoro::Task<> DesktopHomeState::closingScanForRun(QString folder, bool runChangedFolder)
{
    const auto hold = holdTask();
    // The watch's mark speaks for its own folder only, so for another folder the mark stays empty.
    const std::optional<quint64> mark =
        folder == folderWatch_.folder() ? folderWatch_.changeMark() : std::optional<quint64>();
    // Nothing the watch saw changed the folder since the shown scan began: reading 100,000 files
    // again would find what it found.
    if (!runChangedFolder && shownScan_ && shownScan_->folder == folder && mark == shownScan_->watchMark
        && folderState_.localFolderPath == folder) {
        // The skipped scan still leaves its outcome in the log, taken from the files that the
        // shown scan kept.
        for (const QString& line : scanOutcomeLines(shownScan_->files, {}))
            log(line);
        co_return;
    }
    co_await scanLocalFolder(std::move(folder));
}

QCoro::Task<> DesktopHomeState::showListing(SyncContext context, bool logErrors)
{
    const auto hold = holdTask();
    co_await refreshRemoteFiles(std::move(context), logErrors);
}

void DesktopHomeState::showRunListing(const SyncContext& context, const RunListing& listing)
{
    // A listing that cannot be shown empties the list on screen, so that older entries do not pass
    // for the server's present state.
    if (listing.unshowable) {
        log(fixedTexts::listingFailed + diagnosticErrorMessage(listing.unshowable));
        showRemoteFiles(context, {});
        return;
    }
    showRemoteFiles(context, listing.shown);
}

QCoro::Task<> DesktopHomeState::showListingAfterUploads(SyncContext context,
                                                        std::shared_ptr<LocalSyncManifest> uploaded)
{
    const auto hold = holdTask();
    co_await refreshRemoteFilesAfterUploads(std::move(context), std::move(uploaded));
}

QCoro::Task<> DesktopHomeState::showStorageUsage(SyncContext context)
{
    const auto hold = holdTask();
    co_await refreshStorageUsage(std::move(context));
}

void DesktopHomeState::enterPhase(OperationProgress::Phase phase)
{
    // Built anew with just the operation and its group carried over, so counts, bytes and the
    // current file fall back to their defaults: 40 of 40 files becomes 0 of 0 until planStarted
    // gives the next totals.
    working_ = OperationProgress{.phase = phase,
                                 .operation = working_.operation,
                                 .groupId = working_.groupId,
                                 .groupName = working_.groupName};
    showProgressSoon();
}

void DesktopHomeState::stopOperation()
{
    if (!operationStop_ || operationState_.stopRequested)
        return;
    // Set before the cancel, so that whatever the cancel sets off, the destructor's test included,
    // already finds the stop requested.
    redraw([this] { operationState_.stopRequested = true; });
    // Activity lines are Korean whatever the screens' language.
    operationStop_->cancel(AppStrings(QStringLiteral("ko")).operationStopLine(working_.operation));
}

void DesktopHomeState::planStarted(qsizetype files, qint64 bytes)
{
    working_.filesDone = 0;
    working_.filesTotal = files;
    working_.bytesDone = 0;
    working_.bytesTotal = bytes;
    transferredBytes_ = 0;
    showProgressSoon();
}

void DesktopHomeState::fileStarted(const QString& relPath, qint64 bytes)
{
    working_.currentFile = relPath;
    currentFileBytes_ = bytes;
    showProgressSoon();
}

// Takes the bytes of the current file moved so far, not the step since the last call. With 300
// bytes in finished files and a current file of 100, a report of 40 shows 340 and a report of 120
// shows 400.
void DesktopHomeState::fileBytesMoved(qint64 bytes)
{
    // The listing's size is the server's word; the count never runs past it.
    working_.bytesDone = transferredBytes_ + std::clamp<qint64>(bytes, 0, currentFileBytes_);
    showProgressSoon();
}

void DesktopHomeState::fileTransferred()
{
    transferredBytes_ += currentFileBytes_;
    // With no current size left, a late byte report is clamped to 0 and cannot count this file
    // twice.
    currentFileBytes_ = 0;
    working_.bytesDone = transferredBytes_;
    showProgressSoon();
}

void DesktopHomeState::fileFinished(qsizetype count)
{
    // Stays true once set, even if a later plan reports a count of 0: files finished in an earlier
    // phase have changed things too.
    operationFinishedFiles_ = operationFinishedFiles_ || count > 0;
    working_.filesDone = count;
    showProgressSoon();
}

void DesktopHomeState::showProgressSoon()
{
    // A running timer is left alone. Starting it again at each change would put the update off for
    // as long as changes come less than 100 ms apart.
    if (!operationStop_ || !services_.reportsProgress || progressTimer_.isActive())
        return;
    progressTimer_.start(progressInterval);
}

void DesktopHomeState::showProgress()
{
    // A tick after the end must not bring back the progress that the destructor cleared, and an
    // unchanged state needs no redraw.
    if (!operationStop_ || operationState_.progress == working_)
        return;
    redraw([this] { operationState_.progress = working_; });
}

}
