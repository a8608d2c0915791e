#include "home/desktop_home_state.h"

#include "build_config.h"
#include "core/app_strings.h"
#include "core/operation_stop.h"
#include "core/session_store.h"
#include "core/worker.h"
#include "home/home_view.h"
#include "service/error_text.h"

#include <QDir>
#include <QUrl>
#include <QtDebug>

#include <algorithm>
#include <exception>
#include <utility>

namespace dovetrail {

namespace {

constexpr int placingGraceMs = 5000;

}

DesktopHomeState::DesktopHomeState(HomeServices services, QObject* parent)
    : QObject(parent),
      apiBaseUrlInput(QString::fromUtf8(buildConfig::defaultApiBaseUrl)),
      apiKeyInput(QString::fromUtf8(buildConfig::builtinApiKey)),
      folderState_{.folderStatusMessage = fixedTexts::chooseGroupForFiles},
      services_(std::move(services)),
      sessionStore_(std::make_shared<SessionStore>(services_.preferences)),
      folderWatch_(services_.folderWatch)
{
    if (!services_.logDirectory.isEmpty())
        logFile_ = std::make_unique<ActivityLogFile>(services_.logDirectory);
    notices_.setView(services_.view);
    connect(&folderWatch_, &FolderWatch::report, this, &DesktopHomeState::log);
    connect(&folderWatch_, &FolderWatch::rescanRequested, this, &DesktopHomeState::rescanInBackground);
    progressTimer_.setSingleShot(true);
    connect(&progressTimer_, &QTimer::timeout, this, &DesktopHomeState::showProgress);
}

DesktopHomeState::~DesktopHomeState()
{
    dispose();
    tasks_.drain();
    // A download's batch being placed when the operation stopped goes on on the disk pool, and its
    // temporary files go when it ends: it ends before the program does. Bounded, as the drain is,
    // since the kernel may hold a hung folder's work forever.
    diskWaitPool()->waitForDone(placingGraceMs);
}

void DesktopHomeState::initState()
{
    spawn(loadPackageInfo(), fixedTexts::packageInfoFailed);
    spawn(load(), fixedTexts::settingsLoadFailed);
}

void DesktopHomeState::dispose()
{
    if (!attached_)
        return;
    attached_ = false;
    services_.view = nullptr;
    for (TextInput* input : {&apiBaseUrlInput, &apiKeyInput, &loginIdInput, &passwordInput, &passwordConfirmInput,
                             &nicknameInput, &emailInput})
        input->disconnect();
    folderWatch_.stop();
    notices_.setView(nullptr);
    cancellation_.cancel();
}

void DesktopHomeState::start(QCoro::Task<> task)
{
    tasks_.start(std::move(task), [this](const std::exception_ptr& error) {
        if (!logIfStopped(error))
            qWarning().noquote() << "An operation started from the screen failed:" << diagnosticErrorMessage(error);
    });
}

bool DesktopHomeState::logIfStopped(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const SessionRejectedError& rejection) {
        endRejectedSession(rejection);
        return true;
    } catch (const OperationStopped& stop) {
        log(stop.text());
        return true;
    } catch (...) {
        return false;
    }
}

void DesktopHomeState::endRejectedSession(const SessionRejectedError& rejection)
{
    // Ended already: another operation was refused in the same session, or the member signed out
    // while this one's request was under way. Its one notice has been given, or none is due.
    if (rejection.session() && rejection.session() != session_)
        return;
    // The login ID stays in its input, so signing in again takes only the password.
    endSession();
    showFailureNotice(rejection.text(), true);
}

QCoro::Task<> DesktopHomeState::runBusy(std::function<QCoro::Task<>()> action)
{
    const auto hold = holdTask();
    if (operationState_.busy)
        co_return;
    // The member has moved on from the last failure.
    notices_.dismissLasting();
    operationFailure_.reset();
    userOperation_.reset();
    redraw([this] { operationState_.busy = true; });
    const std::optional<quint64> lastLineBefore = newestOrdinaryLine();
    std::exception_ptr failure;
    try {
        co_await action();
    } catch (...) {
        failure = std::current_exception();
    }
    UserOperationEnd end{.operation = std::exchange(userOperation_, std::nullopt)};
    if (!failure && operationFailure_) {
        end.kind = UserOperationEnd::Kind::failed;
        end.text = *std::exchange(operationFailure_, std::nullopt);
        postNotice(end.text, NoticeLine::marksLogged, true);
    } else if (!failure) {
        const std::optional<quint64> lastLine = newestOrdinaryLine();
        const bool wroteLine = lastLine && lastLine != lastLineBefore;
        // The line without its time, as log() keeps it.
        end.text = wroteLine ? folderState_.folderStatusMessage : QString();
    } else if (logIfStopped(failure)) {
        end.kind = UserOperationEnd::Kind::stopped;
        end.text = userErrorMessage(failure);
    } else {
        end.kind = UserOperationEnd::Kind::failed;
        end.text = userErrorMessage(failure);
        showFailureNotice(end.text);
    }
    // Cleared on every outcome; a detached controller keeps its last state untouched.
    redraw([this] { operationState_.busy = false; });
    if (attached_)
        emit userOperationEnded(end);
}

void DesktopHomeState::showUserMessage(const QString& message, bool logToActivity)
{
    postNotice(message, logToActivity ? NoticeLine::asStatus : NoticeLine::own, false);
}

void DesktopHomeState::showFailureNotice(const QString& message, bool logToActivity)
{
    postNotice(message, logToActivity ? NoticeLine::asStatus : NoticeLine::own, true);
}

void DesktopHomeState::postNotice(const QString& message, NoticeLine line, bool lasting)
{
    if (!attached_)
        return;
    const QDateTime now = services_.clock();
    if (logFile_)
        logFile_->append(now, fixedTexts::noticeMark + message);
    if (line == NoticeLine::marksLogged)
        markLoggedLineAsNotice(message);
    else
        showActivityLine(now, message, line == NoticeLine::own, true);
    notices_.post(message, lasting);
}

void DesktopHomeState::markLoggedLineAsNotice(const QString& message)
{
    for (ActivityLine& line : activityLog_) {
        if (line.kind == ActivityLine::Kind::ordinary && line.text == message) {
            redraw([&] { line.kind = ActivityLine::Kind::notice; });
            return;
        }
    }
}

void DesktopHomeState::log(const QString& message)
{
    writeActivityLine(message, false);
}

void DesktopHomeState::logFailure(const QString& line)
{
    log(line);
    if (operationState_.busy)
        operationFailure_ = line;
}

void DesktopHomeState::writeActivityLine(const QString& message, bool aside)
{
    if (!attached_)
        return;
    const QDateTime now = services_.clock();
    if (logFile_)
        logFile_->append(now, message);
    showActivityLine(now, message, aside);
}

void DesktopHomeState::showActivityLine(const QDateTime& at, const QString& message, bool aside, bool notice)
{
    redraw([&] {
        if (!aside)
            folderState_.folderStatusMessage = message;
        activityLog_.prepend({.id = nextActivityLineId_++,
                             .at = at,
                             .kind = notice ? ActivityLine::Kind::notice : ActivityLine::Kind::ordinary,
                             .text = message});
        if (activityLog_.size() > activityLogLimit)
            activityLog_.removeLast();
    });
}

std::optional<quint64> DesktopHomeState::newestOrdinaryLine() const
{
    const auto ordinary = std::find_if(activityLog_.cbegin(), activityLog_.cend(), [](const ActivityLine& line) {
        return line.kind == ActivityLine::Kind::ordinary;
    });
    if (ordinary == activityLog_.cend())
        return std::nullopt;
    return ordinary->id;
}

void DesktopHomeState::openLogFolder()
{
    if (!services_.view || services_.logDirectory.isEmpty())
        return;
    // The writer makes the folder with its first line; the member may look before that.
    QDir().mkpath(services_.logDirectory);
    services_.view->openUrl(QUrl::fromLocalFile(services_.logDirectory));
}

QCoro::Task<> DesktopHomeState::loadPackageInfo()
{
    const auto hold = holdTask();
    QString label;
    try {
        const PackageInfo info = services_.packageInfo();
        label = QStringLiteral("v") + info.version + QStringLiteral("+") + info.buildNumber;
    } catch (...) {
        label = QStringLiteral("v1.0.0");
    }
    redraw([&] { pageState_.appVersionLabel = label; });
    co_return;
}

void DesktopHomeState::redraw(const std::function<void()>& change)
{
    if (!attached_)
        return;
    change();
    if (changePending_)
        return;
    changePending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            changePending_ = false;
            if (attached_)
                emit changed();
        },
        Qt::QueuedConnection);
}

void DesktopHomeState::spawn(QCoro::Task<> task, QString failurePrefix)
{
    tasks_.start(std::move(task), [this, failurePrefix](const std::exception_ptr& error) {
        if (!logIfStopped(error))
            log(failurePrefix + userErrorMessage(error));
    });
}

}
