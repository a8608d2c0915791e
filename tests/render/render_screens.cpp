// Renders the sign-in screen (also the sandbox's), the signed-in shell (both pages, wide and narrow,
// and the folder page while another group's operation runs),
// the password dialog, the folder picker, a failure notice and the notice of a folder that cannot
// be opened in Korean and in English (or the languages given) to PNG files, to look at them by eye:
//     render_screens [output folder [language codes...]]   (default: /tmp/dovetrail-render ko en)
#include "core/app_locale.h"
#include "core/app_strings.h"
#include "core/credential_protector.h"
#include "core/preference_store.h"
#include "home/desktop_home_state.h"
#include "screens/desktop_home.h"
#include "screens/dovetrail_desktop_app.h"
#include "screens/forgot_password_dialog.h"
#include "screens/notice_bar.h"
#include "support/home_state_test_access.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QUrl>
#include <QVBoxLayout>

#include <cstdio>

namespace {

using namespace dovetrail;

// Keeps handling events for at least the given time, so that layouts, timers and animations move
// on before a picture is taken. Running the queue once would not do, since an animation needs real
// time to pass. Each pass is limited to about 20 ms, so the wait overruns only a little. Callers
// pass 400 ms or more where a notice, a drag or the folder picker comes into view.
void settle(int ms = 250)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Paints the widget into a pixmap, so no real screen is needed. The name comes without its suffix,
// and ".png" also selects the format. A file that cannot be written is reported and the run goes
// on to the next picture.
void save(QWidget& widget, const QString& folder, const QString& name)
{
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    if (!widget.grab().save(path))
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
    else
        std::printf("%s\n", qPrintable(path));
}

// Writes sample data straight into the state's parts through testAccess. These writes do not tell
// the widgets anything, so the caller has to emit changed() afterwards. The order inside matters
// too: the selected name is read from the groups, the prefix from the folder path and the
// selection from the finished file list.
void fillSignedInState(DesktopHomeState& state)
{
    testAccess(state).session().loggedIn = true;
    testAccess(state).session().memberId = 7;
    testAccess(state).session().userLabel = QStringLiteral("Kim Haneul");
    // 384 MiB for the account and, below, 150 MiB for the group.
    testAccess(state).storage().accountUsedBytes = 402653184;
    testAccess(state).storage().accountFileCount = 128;
    testAccess(state).storage().groupUsedBytes = 157286400;
    testAccess(state).storage().groupFileCount = 42;
    testAccess(state).group().groups = {
        SyncGroup{1, QStringLiteral("Design team"), 11, std::nullopt},
        SyncGroup{2, QStringLiteral("Brand assets 2026"), 12, 1},
        SyncGroup{3, QStringLiteral("A group with a rather long name that does not fit"), 13, 1},
        SyncGroup{4, QStringLiteral("Field reports"), 14, std::nullopt},
    };
    testAccess(state).group().selectedGroupId = 2;
    // Index 1 is the group with id 2, matching the selected id set just above.
    testAccess(state).group().selectedGroupName = testAccess(state).group().groups[1].name;
    testAccess(state).folder().localFolderPath =
        QStringLiteral("C:\\Users\\kim\\Documents\\Dovetrail\\Quarterly planning and reviews\\Brand assets 2026");
    const QString prefix = *state.folder().localFolderPath + QLatin1Char('\\');
    // Forty files, every third one in drafts. Those with an even number are also listed as remote,
    // half of them with 7, the signed-in member's id, and half with 9, while the odd ones exist
    // only locally. The sizes grow with the square of the position, from 1.5 KiB for the first to
    // 1536 * 40 * 40 = 2457600 bytes for the last, so small and large figures both appear.
    for (int i = 0; i < 40; ++i) {
        const QString rel = i % 3 == 0 ? QStringLiteral("drafts\\sketch-%1.png").arg(i)
                                       : QStringLiteral("report-%1-final-version.pdf").arg(i);
        testAccess(state).folder().localFiles.push_back({rel, 1536LL * (i + 1) * (i + 1), {}, prefix});
        if (i % 2 == 0)
            testAccess(state).folder().remoteFiles.push_back({100 + i, rel, i % 4 == 0 ? 7 : 9});
    }
    // Files 0 and 4 have even numbers, so both are among the remote files as well.
    testAccess(state).folder().selectedSyncedPaths = {testAccess(state).folder().localFiles[0].relPath, testAccess(state).folder().localFiles[4].relPath};
    testAccess(state).group().groupMembers = {SyncGroupMember{7, QStringLiteral("owner")}};
    state.log(fixedTexts::signedIn + *state.session().userLabel);
    // The count is written out by hand and has to match the loop above.
    state.log(fixedTexts::scanDone + QStringLiteral("40") +
              fixedTexts::scanFileCount);
    state.log(fixedTexts::groupsFailed +
              QStringLiteral("A very long failure message that goes on and on to show how a long line wraps "
                             "inside the activity list without being cut off at the edge of the panel"));
}

// The application in the window at its start size, shown.
DovetrailDesktopApp* showApplication(QWidget& window, const std::shared_ptr<PreferenceStore>& store, bool sandbox)
{
    // Set before show(), since changing window flags hides a window that is already visible.
    window.setWindowFlag(Qt::FramelessWindowHint);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    HomeServices services;
    services.preferences = store;
    services.sandbox = sandbox;
    // Owned by the window through its parent. The returned pointer is valid only as long as the
    // caller's window is.
    auto* root = new DovetrailDesktopApp(services, &window);
    layout->addWidget(root);
    window.resize(1180, 760);
    window.show();
    settle();
    return root;
}

// Takes one application through a series of screens, so each picture starts from what the one
// before left behind. The pattern is to change the state, emit changed(), settle and then save. A
// flag set for one picture has to be reset before the next that should not show it.
void renderLanguage(const QString& code, const QString& folder, const std::shared_ptr<PreferenceStore>& store)
{
    // Set before the window is built, so its first texts are already in this language.
    appLocaleNotifier().setValue(AppLocale{code});
    QWidget window;
    DovetrailDesktopApp* root = showApplication(window, store, false);
    save(window, folder, QStringLiteral("sign-in-") + code);

    DesktopHomeState& state = root->home().state();
    testAccess(state).session().registerMode = true;
    testAccess(state).operation().busy = true;
    emit state.changed();
    settle();
    save(window, folder, QStringLiteral("sign-up-busy-") + code);
    // No signal is emitted for these two resets. They reach the widgets with the changed() that
    // follows the sample data.
    testAccess(state).session().registerMode = false;
    testAccess(state).operation().busy = false;

    fillSignedInState(state);
    emit state.changed();
    settle();
    save(window, folder, QStringLiteral("shell-") + code);
    window.resize(1600, 900);
    settle();
    save(window, folder, QStringLiteral("shell-wide-") + code);
    testAccess(state).folder().draggingFiles = true;
    testAccess(state).operation().busy = true;
    emit state.changed();
    settle(400);
    save(window, folder, QStringLiteral("shell-wide-busy-dragging-") + code);
    testAccess(state).folder().draggingFiles = false;
    // The first group's download seen on the second group's page.
    testAccess(state).operation().progress = OperationProgress{.phase = OperationProgress::Phase::downloading,
                                                               .filesDone = 3,
                                                               .filesTotal = 12,
                                                               .bytesDone = 4718592,
                                                               .bytesTotal = 13631488,
                                                               .currentFile = QStringLiteral("drafts\\sketch-3.png"),
                                                               .operation = MemberOperation::download,
                                                               .groupId = state.group().groups[0].id,
                                                               .groupName = state.group().groups[0].name};
    // The progress belongs to groups[0], id 1, while group 2 is selected. It stands at 3 of 12
    // files and 4.5 of 13 MiB, and busy is still true from the dragging picture.
    emit state.changed();
    settle();
    save(window, folder, QStringLiteral("shell-wide-progress-other-group-") + code);
    testAccess(state).operation().progress.reset();
    testAccess(state).operation().busy = false;
    testAccess(state).page().selectedSection = 1;
    emit state.changed();
    settle();
    // Raised after the page change has settled, so the notice appears over the finished activity
    // page.
    state.showFailureNotice(fixedTexts::groupsFailed + QStringLiteral("timeout"));
    settle(400);
    save(window, folder, QStringLiteral("activity-") + code);
    // Taken down so that the next picture shows only the notice of the folder that cannot be
    // opened.
    root->home().noticeBar()->dismiss();
    testAccess(state).page().selectedSection = 0;
    emit state.changed();
    settle(400);
    // Stands in for the desktop's opener and reports failure, so no file manager is started and
    // openUrl takes its failure path.
    root->home().setUrlOpener([](const QUrl&) { return false; });
    root->home().openUrl(QUrl::fromLocalFile(*state.folder().localFolderPath));
    settle(400);
    save(window, folder, QStringLiteral("folder-not-opened-") + code);
    testAccess(state).page().selectedSection = 1;
    emit state.changed();
    settle();
    // Resized with section 1 still selected, so the narrow picture shows the activity page.
    window.resize(740, 700);
    settle();
    save(window, folder, QStringLiteral("narrow-") + code);

    // The blanks around the name are deliberate sample input. show() is used rather than exec(),
    // which would not return until the dialog was closed.
    ForgotPasswordDialog dialog(QStringLiteral("  kim  "), root);
    dialog.show();
    settle();
    save(dialog, folder, QStringLiteral("forgot-password-") + code);

    // The call returns while the picker is still open. Its result is kept in a local variable, so
    // it lasts until the function ends.
    auto choosing = root->home().chooseFolder(QStringLiteral("Folder"), QStringLiteral("/usr"));
    settle(600);
    // Without a picker this picture is left out and the run continues.
    if (QFileDialog* picker = root->home().folderDialog()) {
        save(*picker, folder, QStringLiteral("folder-picker-") + code);
        // Closes the picker without a choice. The settling after it lets that be handled before
        // the window is destroyed.
        picker->reject();
        settle();
    }
}

// Builds a window of its own because the sandbox setting is passed in when the application is
// created. Only the sign-in screen is rendered.
void renderSandboxSignIn(const QString& code, const QString& folder, const std::shared_ptr<PreferenceStore>& store)
{
    appLocaleNotifier().setValue(AppLocale{code});
    QWidget window;
    showApplication(window, store, true);
    save(window, folder, QStringLiteral("sandbox-sign-in-") + code);
}

}

int main(int argc, char** argv)
{
    // Has to come before QApplication, whose constructor picks the platform plugin. It replaces a
    // value already in the environment, so the pictures do not depend on the desktop.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/dovetrail-render");
    QDir().mkpath(folder);
    // Declared before the store, so the store is released before the folder is removed. The
    // preferences are shared by all the windows of a run and gone afterwards.
    QTemporaryDir storeFolder;
    const auto store = PreferenceStore::open(storeFolder.filePath(QStringLiteral("preferences.sqlite3")),
                                             platformCredentialProtector(storeFolder.path()));
    QStringList languages{QStringLiteral("ko"), QStringLiteral("en")};
    if (argc > 2) {
        // Codes on the command line replace the default pair and are not added to it. Since they
        // start at the second argument, the folder has to be given as well.
        languages.clear();
        for (int i = 2; i < argc; ++i)
            languages << QString::fromLatin1(argv[i]);
    }
    for (const QString& code : languages) {
        renderLanguage(code, folder, store);
        renderSandboxSignIn(code, folder, store);
    }
    return 0;
}
