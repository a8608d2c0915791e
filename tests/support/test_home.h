#pragma once

#include "home/desktop_home_state.h"
#include "home/home_view.h"
#include "support/qt_printers.h"

#include <QDateTime>
#include <QStringList>
#include <QTemporaryDir>

#include <map>
#include <memory>
#include <vector>

namespace dovetrail::test {

class FakeService;

// Records what the controller asks of the screens.
class RecordingView : public HomeView {
public:
    void presentNotice(const QString& message) override { events << QStringLiteral("present:") + message; }
    void dismissNotice() override { events << QStringLiteral("dismiss"); }
    QCoro::Task<std::optional<std::pair<QString, QString>>> askPasswordReset(QString loginId) override
    {
        events << QStringLiteral("askPasswordReset:") + loginId;
        co_return passwordResetAnswer;
    }
    void openUrl(const QUrl& url) override { events << QStringLiteral("openUrl:") + QString::fromUtf8(url.toEncoded()); }
    QCoro::Task<bool> askConfirmation(ConfirmationRequest request) override
    {
        events << QStringLiteral("askConfirmation:") + request.title;
        confirmations.push_back(request);
        co_return confirmationAnswer;
    }
    QCoro::Task<std::optional<QString>> chooseFolder(QString title, std::optional<QString> initialDirectory) override
    {
        events << QStringLiteral("chooseFolder:") + title + u'|' + initialDirectory.value_or(QString());
        co_return chosenFolder;
    }

    // What the password-reset dialog answers; none is a cancel.
    std::optional<std::pair<QString, QString>> passwordResetAnswer;
    // What the confirmation dialogs answer, and the questions they were asked.
    bool confirmationAnswer = false;
    std::vector<ConfirmationRequest> confirmations;
    // What the folder picker returns; none is a cancel.
    std::optional<QString> chosenFolder;

    QStringList events;
};

// The activity page's lines, newest first, as the page shows them before any notice mark: the
// time, two spaces, the text.
QStringList activityLines(const DesktopHomeState& home);
// Whether each of those lines is a notice, in the same order.
QList<bool> noticeFlags(const DesktopHomeState& home);

// An environment with exactly these variables and this current directory.
Environment fakeEnvironment(std::map<QString, QString> variables, QString currentDirectory = QStringLiteral("/work"));

// The controller as the member, signed in with the token the service gave them, with the group
// selected and folderId as its sync folder, which the service registers for the group too.
void enterGroupFolder(DesktopHomeState& home, FakeService& service, qint64 memberId, qint64 groupId, qint64 folderId);

// A preference store in its own temporary folder, removed with the fixture.
struct TempStore {
    TempStore();
    // Opens the same file again, as a restarted program would.
    std::shared_ptr<PreferenceStore> reopen() const;
    QString filePath() const;

    QTemporaryDir dir;
    std::shared_ptr<PreferenceStore> store;
};

// A controller with a temporary store, a recording view and a clock the test sets.
struct TestHome {
    explicit TestHome(std::map<QString, QString> environment = {{QStringLiteral("HOME"), QStringLiteral("/home/kim")}});
    // A controller that talks to the fake service (its base URL in apiBaseUrlInput) with these
    // request time-outs. Without an environment, HOME is a folder inside the fixture's temporary
    // folder, so the group folders that a selected group gets stay there.
    explicit TestHome(FakeService& service, RequestTimeouts timeouts = {}, std::map<QString, QString> environment = {});
    HomeServices services();

    TempStore temp;
    RecordingView view;
    QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(9, 5));
    std::map<QString, QString> environment;
    QNetworkAccessManager* network = nullptr;
    RequestTimeouts timeouts;
    std::unique_ptr<DesktopHomeState> home;
};

}
