#pragma once

#include "core/activity_line.h"
#include "core/activity_log_file.h"
#include "core/cancellation.h"
#include "core/clock.h"
#include "core/environment.h"
#include "core/package_info.h"
#include "core/task_tracker.h"
#include "core/text_input.h"
#include "home/home_views.h"
#include "home/notice_queue.h"
#include "home/operation_progress.h"
#include "home/user_operation_end.h"
#include "service/api_request.h"
#include "service/service_client.h"
#include "service/sync_group.h"
#include "sync/folder_watch.h"
#include "sync/local_file_entry.h"
#include "sync/local_sync_manifest.h"
#include "sync/propagator.h"
#include "sync/remote_file_entry.h"
#include "sync/sync_context.h"
#include "sync/sync_engine.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QNetworkAccessManager;

namespace dovetrail {

class HomeView;
class PreferenceStore;
class SessionStore;

// What the controller needs from its surroundings; tests pass their own.
struct HomeServices {
    std::shared_ptr<PreferenceStore> preferences;
    QNetworkAccessManager* network = nullptr;
    HomeView* view = nullptr;
    Clock clock = systemNow;
    Environment environment = Environment::system();
    PackageInfoSource packageInfo = builtPackageInfo;
    RequestTimeouts timeouts;
    FolderWatchSettings folderWatch;
    // Whether long operations report their progress; benchmarks turn it off to measure its cost.
    bool reportsProgress = true;
    // The folder of the activity log file (activity lines and notices, with date and time);
    // empty for none.
    QString logDirectory;
    // The client runs against the sandbox's reference service; its screens say so.
    bool sandbox = false;
};

// The one controller: it owns every piece of state the screens show and runs every
// operation. Screens read its state through const views (home_views.h) and change it only
// through its public operations.
// Each operation is defined in the source file of its capability. An operation takes its
// context (SyncContext, ServiceClient) once when it starts and works on that copy, hands the
// work to the objects behind it (the service client, the sync's plans and their Propagator, the
// manifest and session stores) and applies what they return. A folder operation guards its start,
// takes its context, hands it to its run in the sync engine (sync_engine.h) and applies the
// summary. Every coroutine of the controller holds tasks_ while it runs, so the controller
// outlives them all. It is also the sink of the runs and plans it starts: their lines go to the
// activity log, their progress and outcomes to the fields the screens show.
class DesktopHomeState : public QObject, public SyncRunSink {
    Q_OBJECT
public:
    explicit DesktopHomeState(HomeServices services, QObject* parent = nullptr);
    // Waits for every coroutine of the controller to end first.
    ~DesktopHomeState() override;

    // Lifecycle (desktop_home_state.cpp)
    void initState();
    // Detaches the controller from its screen and cancels its work: requests in flight are
    // aborted, none is sent any more, the folder watch stops and the screen port is let go.
    void dispose();
    bool attached() const { return attached_; }

    // Shared mechanisms (desktop_home_state.cpp)
    // Runs an operation started from a screen, which nobody awaits; a stop is logged, any
    // other failure that escapes goes to the debug output.
    void start(QCoro::Task<> task);
    // Runs a user-started operation, skipped while another runs; a failure (an error that escapes,
    // or a line logged with logFailure) becomes a notice, and its end is announced with
    // userOperationEnded.
    QCoro::Task<> runBusy(std::function<QCoro::Task<>()> action);
    // Posts a notice; it also goes to the activity log and the log file, marked as a notice there,
    // and becomes the status line too when asked.
    void showUserMessage(const QString& message, bool logToActivity = false);
    // The same for a failure: its notice stays until the member dismisses it or starts another
    // operation.
    void showFailureNotice(const QString& message, bool logToActivity = false);
    void log(const QString& message) override;
    // Logs the line with which a user-started operation ends in failure without an error escaping
    // it; runBusy makes it the operation's failed end.
    void logFailure(const QString& line);
    // Opens the log file's folder with the operating system (HomeView::openUrl), creating it
    // first; nothing without a log folder.
    void openLogFolder();
    NoticeQueue& notices() { return notices_; }

    // Settings and session (session.cpp)
    QCoro::Task<> load();
    QCoro::Task<> logout();

    // Sign-in, sign-up and password reset (authentication.cpp)
    QCoro::Task<> login();
    void toggleRegisterMode();
    QCoro::Task<> showForgotPasswordDialog();

    // Groups and members (groups.cpp)
    QCoro::Task<> refreshGroups();
    bool canCleanRemoteFiles() const;

    // Local folder and scan (local_folder.cpp)
    // The user picks another folder for the selected group; the watch moves with it.
    QCoro::Task<> pickFolder();
    qint64 localStorageUsedBytes() const;

    // Sync now (sync_now.cpp)
    QCoro::Task<> syncNow();

    // Download from the server (download.cpp)
    QCoro::Task<> downloadRemoteFilesToLocal();

    // Server clean-up (server_cleanup.cpp)
    QCoro::Task<> cleanRemoteFilesMissingLocally();

    // Stops the running Sync now, download, clean-up or selective delete: the transfer in flight
    // is aborted, what was finished stays, the remaining files are skipped (operation_progress.cpp).
    void stopOperation();

    // Tick-box selection and selective deletion (selected_files.cpp)
    QCoro::Task<> deleteSelectedSyncedFiles();
    void toggleSyncedFileSelected(const QString& relPath);
    void setSyncedFileSelected(const QString& relPath, bool selected);
    void clearSelectedSyncedFiles();

    // Folder watch and background rescan (background_rescan.cpp)
    const FolderWatch& folderWatch() const { return folderWatch_; }

    // Files dropped onto the window (drop_import.cpp)
    QCoro::Task<> importDroppedFiles(QStringList paths);
    void setDraggingFiles(bool dragging);

    // Navigation of the signed-in window (home_navigation.cpp)
    // Shows the page with this index: 1 the activity page, any other the shared-folder page.
    void selectSection(int section);
    // A group chosen in the group tree: back to the shared-folder page, then selectGroup.
    QCoro::Task<> chooseGroup(SyncGroup group);

    // Links opened with the operating system (external_links.cpp)
    void contactSupport();
    void openCompanySite();
    void openExternalUrl(const QString& url);

    const HomeServices& services() const { return services_; }

    // The edit fields the screens bind to in both directions; operations read them and rewrite
    // them (a normalised base URL, a cleared password). They live as long as the controller.
    TextInput apiBaseUrlInput;
    TextInput apiKeyInput;
    TextInput loginIdInput;
    TextInput passwordInput;
    TextInput passwordConfirmInput;
    TextInput nicknameInput;
    TextInput emailInput;

    // The shown state, read-only to everyone but the controller's operations.
    const SessionState& session() const { return sessionState_; }
    const GroupState& group() const { return groupState_; }
    const FolderState& folder() const { return folderState_; }
    const StorageState& storage() const { return storageState_; }
    const OperationState& operation() const { return operationState_; }
    const PageState& page() const { return pageState_; }
    // The activity page's lines, newest first, at most activityLogLimit; the page marks the notices.
    const QList<ActivityLine>& activityLog() const { return activityLog_; }

    static constexpr int activityLogLimit = 80;

signals:
    // Emitted once per event-loop turn after one or more redraws.
    void changed();
    // A user-started operation (runBusy) ended; not emitted once the controller is detached.
    void userOperationEnded(const dovetrail::UserOperationEnd& end);

protected:
    // Applies a change the screens show and schedules one changed() for this turn. Does
    // nothing once the controller is detached from its screen.
    void redraw(const std::function<void()>& change);
    // Runs a task nobody waits for; whatever it throws is logged, never lost silently.
    void spawn(QCoro::Task<> task, QString failurePrefix);

private:
    // The steps the controller's own operations run; tests reach them through
    // HomeStateTestAccess.

    // Shared mechanisms (desktop_home_state.cpp)
    // The hold every coroutine of the controller keeps while it runs.
    TaskTracker::Hold holdTask() const { return tasks_.hold(); }
    QCoro::Task<> loadPackageInfo();

    // Settings and session (session.cpp)
    QCoro::Task<> saveSession();

    // The selected group's folder settings (group_share_settings.cpp)
    QCoro::Task<> loadSelectedGroupShareSettings();
    QCoro::Task<> saveSelectedGroupShareSettings();

    // Requests to the service (service_context.cpp)
    // The base URL (normalised and written back into apiBaseUrlInput), the headers and the
    // session as they are now, for the requests of one operation.
    ServiceClient serviceClient();
    // The member, group, server folder and local folder as they are now, with serviceClient().
    SyncContext syncContext();
    // Whether the screen still shows the context's group, so its results may be shown.
    bool showsGroupOf(const SyncContext& context) const;
    // The base URL normalised (and written back into apiBaseUrlInput) followed by path.
    QUrl apiUri(const QString& path);

    // Sign-in, sign-up and password reset (authentication.cpp)
    QString authErrorMessage(const ApiResponse& response) const;
    QCoro::Task<> requestPasswordReset(QString loginId, QString email);

    // Groups and members (groups.cpp)
    QCoro::Task<> refreshGroupDetails();
    QCoro::Task<> selectGroup(SyncGroup group);
    // The steps that prepare the selected group once its folder settings are loaded, in
    // their fixed order; the one place where each capability adds its step.
    QCoro::Task<> prepareSelectedGroup();
    std::optional<SyncGroupMember> currentGroupMember() const;

    // Storage usage (storage_usage.cpp). Figures of a group no longer shown are dropped.
    QCoro::Task<> refreshStorageUsage();
    QCoro::Task<> refreshStorageUsage(SyncContext context);
    QCoro::Task<> refreshAccountStorageUsage(SyncContext context);
    QCoro::Task<> refreshAccountStorageUsageFromFileList(SyncContext context);
    QCoro::Task<> refreshGroupStorageUsage(SyncContext context);
    QCoro::Task<> refreshGroupStorageUsageFromFileList(SyncContext context);

    // Local folder and scan (local_folder.cpp)
    // The folder to use now, created if missing; the group's default folder is adopted and
    // saved when none is set. Throws UserError when no group is selected.
    QCoro::Task<QString> ensureSharedFolder();
    // The same for the context's group and folder.
    QCoro::Task<QString> ensureSharedFolder(SyncContext context);
    QCoro::Task<std::optional<QString>> folderPickerInitialDirectory();
    // Scans localFolderPath, replaces localFiles and logs the outcome; the scanned entries.
    QCoro::Task<std::vector<LocalFileEntry>> scanFolder();
    // Scans this folder; the file list shows the result only while it is still the folder of
    // the screen.
    QCoro::Task<std::vector<LocalFileEntry>> scanFolder(QString folder);

    // The folder's sync manifest (sync_manifest.cpp)
    QCoro::Task<> saveLocalSyncManifest(QString folder, LocalSyncManifest manifest);
    // Never fails on a missing or unreadable file: it is logged and read as empty.
    QCoro::Task<LocalSyncManifest> loadLocalSyncManifest(QString folder);

    // The server sync folder and its listing (remote_sync_folder.cpp)
    // The known or newly registered folder id; none when none could be had (logged).
    QCoro::Task<std::optional<qint64>> ensureRemoteSyncFolder(SyncContext context);
    // The files the context's server folder lists, as the page shows them; none when it cannot be
    // listed, logged when asked. The folder id comes with the context.
    QCoro::Task<std::vector<RemoteFileEntry>> fetchRemoteFileEntries(SyncContext context, bool logErrors);
    // The relative paths the context's server folder lists, each with its file's version (the
    // path is the key, the version its value); none when it cannot be listed (logged). A
    // connection failure or time-out is thrown after its line: the service is out of reach.
    QCoro::Task<QHash<QString, QString>> fetchRemoteRelativePaths(SyncContext context);
    // Shows the listing of the context's server folder, when the screen still shows its group.
    QCoro::Task<> refreshRemoteFiles(bool logErrors = false);
    QCoro::Task<> refreshRemoteFiles(SyncContext context, bool logErrors);
    // The same after uploads, unlogged; the versions the uploads recorded in uploaded learn their
    // files' ids from the listing.
    QCoro::Task<> refreshRemoteFilesAfterUploads(SyncContext context, std::shared_ptr<LocalSyncManifest> uploaded);
    QHash<QString, RemoteFileEntry> remoteFilesByPath() const;

    // Sync now (sync_now.cpp)
    // Uploads each changed file the server lacks or whose upload record differs, under its server
    // path (manifest: the manifest Sync now saves, whose server paths name files downloaded under
    // other names, and which records the version each upload made); the count.
    QCoro::Task<int> uploadChangedFiles(SyncContext context, std::vector<LocalFileEntry> changed,
                                        QSet<QString> missing, std::shared_ptr<LocalSyncManifest> manifest = {});

    // Server clean-up (server_cleanup.cpp)
    // Deletes the server files whose relative path is not among these local entries (nor the
    // server path a download placed one of them from); the count, none when the clean-up failed.
    // Never throws: failures are logged (logFailure).
    QCoro::Task<std::optional<int>> deleteRemoteFilesMissingLocally(SyncContext context,
                                                                     std::vector<LocalFileEntry> entries);

    // Folder watch and background rescan (background_rescan.cpp)
    // Stops the folder watch, then watches and periodically rescans the folder to use now
    // (ensureSharedFolder); once the controller is disposed, nothing is watched again.
    QCoro::Task<> startAsyncFolderSync();
    // Asks for a background rescan of the watched folder once the watch's quiet time has passed
    // (each call starts it again).
    void scheduleAsyncFolderScan();

    // Logs a stop's text (a refused sign-in ends the session instead); a failure to turn into a
    // notice or a log line otherwise.
    bool logIfStopped(const std::exception_ptr& error);
    // A line for the activity page and the log file; an aside leaves the status line as it is.
    void writeActivityLine(const QString& message, bool aside);
    // Puts a line on the activity page, without the log file; it becomes the status line unless
    // it is an aside.
    void showActivityLine(const QDateTime& at, const QString& message, bool aside = false, bool notice = false);
    // The id of the newest line of the activity log that is not a notice; none when there is none.
    std::optional<quint64> newestOrdinaryLine() const;
    // Where a notice's line goes on the activity page: a line of its own, a line that is also the
    // status line, or none, marking instead the line the failing operation has logged with the
    // same text (one line on the page, not the same text twice).
    enum class NoticeLine { own, asStatus, marksLogged };
    void postNotice(const QString& message, NoticeLine line, bool lasting);
    void markLoggedLineAsNotice(const QString& message);
    // The service refused the session's sign-in: the member signs in again. Once per session.
    void endRejectedSession(const SessionRejectedError& rejection);
    // The signed-in state and the stored sign-in go, and work of the session stops (session.cpp).
    void endSession();
    // Makes the group the selected one. What was shown of another goes at once (groups.cpp).
    void showGroup(qint64 id, const QString& name);

    // The key and token as the inputs and the session hold them now (service_context.cpp).
    ApiHeaders headers(const QString& contentType) const;

    // Steps of the service client's operations (authentication.cpp)
    QCoro::Task<> signIn();
    QCoro::Task<> sendPasswordReset(QString loginId, QString email);
    // What reader takes from the listing of the context's server folder; an empty result when
    // it cannot be listed or read, logged when asked (remote_sync_folder.cpp).
    template <class Result>
    QCoro::Task<Result> readListing(SyncContext context, Result (*reader)(const FileListing&), bool logErrors);
    // Shows a listing's files when the screen still shows the context's group and folder.
    void showRemoteFiles(const SyncContext& context, std::vector<RemoteFileEntry> entries);
    // What scanFolder does, also saying whether every file and directory of the folder was read
    // (local_folder.cpp). A scan starting drops the rescan the watch's reports so far asked for.
    // A rescan whose files are those the list shows keeps the status line.
    QCoro::Task<ScannedFolder> scanLocalFolder(QString folder, bool rescan = false);
    // The folder watch's rescan, which nobody awaits (background_rescan.cpp).
    void rescanInBackground();
    QCoro::Task<> rescanForWatch();

    // One operation the member may stop, for as long as it runs: its own cancellation under the
    // controller's, and the progress the screen shows (operation_progress.cpp).
    class StoppableOperation {
    public:
        // The operation works on the context's group.
        StoppableOperation(DesktopHomeState& home, MemberOperation operation, const SyncContext& context);
        ~StoppableOperation();
        StoppableOperation(const StoppableOperation&) = delete;
        StoppableOperation& operator=(const StoppableOperation&) = delete;

        // The context with requests that the member's stop aborts.
        SyncContext stoppable(SyncContext context) const;

    private:
        DesktopHomeState& home_;
    };
    // The local files and storage figures after the member stopped an operation that had finished
    // files, which nobody awaits.
    QCoro::Task<> showWhatTheStopLeft();
    // What a run of the sync engine takes with the context: the stores, the clock and the
    // language in effect as they are now (operation_progress.cpp).
    SyncRunSetup runSetup(SyncContext context) const;
    // The running stoppable operation moves on to its next phase; nothing when none runs.
    void enterPhase(OperationProgress::Phase phase) override;
    // The run's outcomes, shown with the controller's own steps.
    void runFailed(const QString& line) override;
    QCoro::Task<QString> folderForRun(SyncContext context) override;
    QCoro::Task<ScannedFolder> scanForRun(QString folder) override;
    QCoro::Task<> closingScanForRun(QString folder, bool runChangedFolder) override;
    QCoro::Task<> showListing(SyncContext context, bool logErrors) override;
    void showRunListing(const SyncContext& context, const RunListing& listing) override;
    QCoro::Task<> showListingAfterUploads(SyncContext context, std::shared_ptr<LocalSyncManifest> uploaded) override;
    QCoro::Task<> showStorageUsage(SyncContext context) override;
    void planStarted(qsizetype files, qint64 bytes) override;
    void fileStarted(const QString& relPath, qint64 bytes) override;
    void fileBytesMoved(qint64 bytes) override;
    void fileTransferred() override;
    void fileFinished(qsizetype count) override;
    // Shows the progress at the next tick of progressTimer_, which limits the screen's updates.
    void showProgressSoon();
    void showProgress();

    // Tests set up state and drive internal steps through this one seam (tests/support).
    friend class HomeStateTestAccess;

    SessionState sessionState_;
    GroupState groupState_;
    FolderState folderState_;
    StorageState storageState_;
    OperationState operationState_;
    PageState pageState_;
    QList<ActivityLine> activityLog_;
    HomeServices services_;
    std::shared_ptr<SessionStore> sessionStore_;
    FolderWatch folderWatch_;
    NoticeQueue notices_;
    TaskTracker tasks_;
    Cancellation cancellation_;
    // The running stoppable operation's, under cancellation_; none while none runs.
    std::unique_ptr<Cancellation> operationStop_;
    // The progress as it is now; progress is what the screen was last shown.
    OperationProgress working_;
    QTimer progressTimer_;
    qint64 transferredBytes_ = 0;
    qint64 currentFileBytes_ = 0;
    // The session that signing out ends; a sign-in starts a new one.
    std::shared_ptr<SessionLease> session_ = std::make_shared<SessionLease>();
    bool attached_ = true;
    bool changePending_ = false;
    // The files the last scan left out for their names, as last logged.
    QStringList reportedUnnameable_;
    // The scan whose entries the screen shows, when it read the whole folder while the folder
    // watch vouched for it: its file count, and the watch's change mark when it began.
    struct ShownScan {
        QString folder;
        std::size_t files = 0;
        quint64 watchMark = 0;
    };
    std::optional<ShownScan> shownScan_;
    // None without a log folder.
    std::unique_ptr<ActivityLogFile> logFile_;
    // The id the next activity line gets.
    quint64 nextActivityLineId_ = 1;
    // The failure line of the user-started operation that runs (logFailure).
    std::optional<QString> operationFailure_;
    // The member's folder operation that the user-started operation ran, if it began one.
    std::optional<MemberOperation> userOperation_;
    // The running stoppable operation has finished a file, so a stop leaves the storage changed.
    bool operationFinishedFiles_ = false;
};

}
