#pragma once

#include "core/clock.h"
#include "core/environment.h"
#include "core/notice_queue.h"
#include "core/package_info.h"
#include "core/text_input.h"
#include "service/sync_group.h"
#include "sync/local_file_entry.h"
#include "sync/remote_file_entry.h"

#include <QFileSystemWatcher>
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

// How long a request may take. The product's values; tests shorten them.
struct RequestTimeouts {
    std::chrono::milliseconds account{15000};
    std::chrono::milliseconds listing{20000};
    // For uploads and downloads: the longest time without a byte moving.
    std::chrono::milliseconds transferStall{30000};
};

// What the controller needs from its surroundings; tests pass their own.
struct HomeServices {
    std::shared_ptr<PreferenceStore> preferences;
    QNetworkAccessManager* network = nullptr;
    HomeView* view = nullptr;
    Clock clock = systemNow;
    Environment environment = Environment::system();
    PackageInfoSource packageInfo = builtPackageInfo;
    RequestTimeouts timeouts;
};

// The one controller: it owns every piece of state the screens show and runs every
// operation. Screens read the fields and call the operations; they never write a field.
// Each operation is defined in the source file of its capability.
class DesktopHomeState : public QObject {
    Q_OBJECT
public:
    explicit DesktopHomeState(HomeServices services, QObject* parent = nullptr);
    ~DesktopHomeState() override;

    // Lifecycle (desktop_home_state.cpp)
    void initState();
    void dispose();
    bool attached() const { return attached_; }

    // Shared mechanisms (desktop_home_state.cpp)
    QCoro::Task<> runBusy(std::function<QCoro::Task<>()> action);
    void showUserMessage(const QString& message, bool logToActivity = false);
    void log(const QString& message);
    QCoro::Task<> loadPackageInfo();
    NoticeQueue& notices() { return notices_; }

    // Settings and session (core/session.cpp)
    QCoro::Task<> load();
    QCoro::Task<> saveSession();
    QCoro::Task<> logout();
    static QString groupFolderPathKey(qint64 groupId);
    static QString groupSyncFolderIdKey(qint64 groupId);

    // The selected group's folder settings (service/group_share_settings.cpp)
    QCoro::Task<> loadSelectedGroupShareSettings(std::shared_ptr<PreferenceStore> store = {});
    QCoro::Task<> saveSelectedGroupShareSettings(std::shared_ptr<PreferenceStore> store = {});

    const HomeServices& services() const { return services_; }

    // State. The inputs, lists and set live as long as the controller; operations replace
    // their contents, never the objects.
    TextInput apiBaseUrlInput;
    TextInput apiKeyInput;
    TextInput loginIdInput;
    TextInput passwordInput;
    TextInput passwordConfirmInput;
    TextInput nicknameInput;
    TextInput emailInput;
    QString selectedGroupName;
    QStringList activityLog;
    std::vector<LocalFileEntry> localFiles;
    std::vector<RemoteFileEntry> remoteFiles;
    std::vector<SyncGroup> groups;
    std::vector<SyncGroupMember> groupMembers;
    QSet<QString> selectedSyncedPaths;
    std::unique_ptr<QFileSystemWatcher> folderWatchSubscription;
    std::unique_ptr<QTimer> scanDebounceTimer;
    std::unique_ptr<QTimer> periodicScanTimer;
    bool loggedIn = false;
    bool registerMode = false;
    bool busy = false;
    bool draggingFiles = false;
    bool groupListLoading = false;
    std::optional<qint64> memberId;
    std::optional<qint64> selectedGroupId;
    std::optional<qint64> syncFolderId;
    qint64 accountUsedBytes = 0;
    qint64 accountQuotaBytes = defaultAccountQuotaBytes;
    qint64 accountFileCount = 0;
    qint64 groupUsedBytes = 0;
    qint64 groupFileCount = 0;
    std::optional<QString> apiToken;
    std::optional<QString> userLabel;
    std::optional<QString> localFolderPath;
    QString appVersionLabel;
    QString folderStatusMessage;
    int selectedSection = 0;

    static constexpr qint64 defaultAccountQuotaBytes = 1073741824;
    static constexpr int activityLogLimit = 80;

signals:
    // Emitted once per event-loop turn after one or more redraws.
    void changed();

protected:
    // Applies a change the screens show and schedules one changed() for this turn. Does
    // nothing once the controller is detached from its screen.
    void redraw(const std::function<void()>& change);
    // Runs a task nobody waits for; whatever it throws is logged, never lost silently.
    void spawn(QCoro::Task<> task, QString failurePrefix);

private:
    HomeServices services_;
    NoticeQueue notices_;
    bool attached_ = true;
    bool changePending_ = false;
};

}
