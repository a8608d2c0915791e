#pragma once

#include "core/desktop_home_state.h"
#include "core/home_view.h"

#include <QDateTime>
#include <QStringList>
#include <QTemporaryDir>

#include <map>
#include <memory>

namespace dovetrail::test {

// Records what the controller asks of the screens.
class RecordingView : public HomeView {
public:
    void presentNotice(const QString& message) override { events << QStringLiteral("present:") + message; }
    void dismissNotice() override { events << QStringLiteral("dismiss"); }

    QStringList events;
};

// An environment with exactly these variables and this current directory.
Environment fakeEnvironment(std::map<QString, QString> variables, QString currentDirectory = QStringLiteral("/work"));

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
    HomeServices services();

    TempStore temp;
    RecordingView view;
    QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(9, 5));
    std::map<QString, QString> environment;
    std::unique_ptr<DesktopHomeState> home;
};

}
