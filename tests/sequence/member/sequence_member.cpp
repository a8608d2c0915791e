// A member's program for one operation, which the sequence test kills part way:
//   sequence_member <operation> <store folder> <home> <session...> [selected relative path...]
// It runs the operation against the test's fake service, as the member's program would after a
// start, prints "done" when it ends, and exits.
#include "core/credential_protector.h"
#include "core/preference_store.h"
#include "fakeservice/fake_network_manager.h"
#include "sequence/member_session.h"
#include "support/home_state_test_access.h"
#include "support/run_task.h"
#include "support/test_home.h"

#include <QCoreApplication>
#include <QDir>
#include <QSslCertificate>
#include <QUrl>

#include <cstdio>

using namespace dovetrail;
using namespace dovetrail::test;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    if (arguments.size() < 3 + MemberSession::argumentCount)
        return 2;
    const std::optional<Operation> operation = operationNamed(arguments.at(0));
    if (!operation)
        return 2;
    const QDir storeFolder(arguments.at(1));
    const MemberSession session = MemberSession::fromArguments(arguments.mid(3, MemberSession::argumentCount));
    const QStringList selected = arguments.mid(3 + MemberSession::argumentCount);

    FakeNetworkManager network(QUrl(session.baseUrl).port(),
                               QSslCertificate::fromPath(QStringLiteral(DOVETRAIL_TEST_TLS_DIR "/test-ca.pem")));
    RecordingView view;
    view.confirmationAnswer = true;
    HomeServices services;
    services.preferences = PreferenceStore::open(storeFolder.filePath(QStringLiteral("preferences.sqlite3")),
                                                 platformCredentialProtector(storeFolder.path()));
    services.network = &network;
    services.view = &view;
    services.environment = fakeEnvironment({{QStringLiteral("HOME"), arguments.at(2)}});
    services.folderWatch = {std::chrono::minutes(10), std::chrono::minutes(10)};
    DesktopHomeState home(services);
    session.enter(home);
    runTask(testAccess(home).refreshGroupDetails());
    if (!selected.isEmpty()) {
        runTask(testAccess(home).scanFolder(session.folder));
        runTask(testAccess(home).refreshRemoteFiles(false));
        for (const QString& path : selected)
            home.setSyncedFileSelected(path, true);
    }
    runTask(home.runBusy([&home, &operation] { return (*operation)(home); }), std::chrono::minutes(2));
    std::fputs("done\n", stdout);
    std::fflush(stdout);
    home.dispose();
    return 0;
}
