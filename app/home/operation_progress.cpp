#include "core/cancellation.h"
#include "home/desktop_home_state.h"

#include <algorithm>

namespace dovetrail {

namespace {

// About ten screen updates a second, whatever the file count.
constexpr std::chrono::milliseconds progressInterval{100};

}

DesktopHomeState::StoppableOperation::StoppableOperation(DesktopHomeState& home) : home_(home)
{
    home_.operationStop_ = std::make_unique<Cancellation>(&home_.cancellation_);
    home_.working_ = OperationProgress();
    home_.redraw([this] {
        home_.progress = home_.working_;
        home_.stopRequested = false;
    });
}

DesktopHomeState::StoppableOperation::~StoppableOperation()
{
    home_.progressTimer_.stop();
    home_.redraw([this] {
        home_.progress.reset();
        home_.stopRequested = false;
    });
    home_.operationStop_.reset();
}

SyncContext DesktopHomeState::StoppableOperation::stoppable(SyncContext context) const
{
    context.service.cancellation = home_.operationStop_.get();
    context.service.unreachable = std::make_shared<std::exception_ptr>();
    return context;
}

void DesktopHomeState::enterPhase(OperationProgress::Phase phase)
{
    working_ = OperationProgress{.phase = phase};
    showProgressSoon();
}

void DesktopHomeState::stopOperation()
{
    if (!operationStop_ || stopRequested)
        return;
    redraw([this] { stopRequested = true; });
    operationStop_->cancel(
        QStringLiteral("작업 중지: 끝난 파일은 그대로 두고 남은 파일은 건너뛰었습니다. 다음 동기화에서 이어서 처리합니다."));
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

void DesktopHomeState::fileBytesMoved(qint64 bytes)
{
    // The listing's size is the server's word; the count never runs past it.
    working_.bytesDone = transferredBytes_ + std::clamp<qint64>(bytes, 0, currentFileBytes_);
    showProgressSoon();
}

void DesktopHomeState::fileTransferred()
{
    transferredBytes_ += currentFileBytes_;
    currentFileBytes_ = 0;
    working_.bytesDone = transferredBytes_;
    showProgressSoon();
}

void DesktopHomeState::fileSettled(qsizetype count)
{
    working_.filesDone = count;
    showProgressSoon();
}

void DesktopHomeState::showProgressSoon()
{
    if (!operationStop_ || !services_.reportsProgress || progressTimer_.isActive())
        return;
    progressTimer_.start(progressInterval);
}

void DesktopHomeState::showProgress()
{
    if (!operationStop_ || progress == working_)
        return;
    redraw([this] { progress = working_; });
}

}
