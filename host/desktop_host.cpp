#include "desktop_host.h"

#include "app_icon.h"
#include "core/app_locale.h"
#include "screens/app_entry.h"
#include "screens/desktop_home.h"
#include "screens/dovetrail_desktop_app.h"
#include "screens/progress_text.h"
#include "single_instance.h"
#include "start_at_login.h"
#include "termination_signals.h"
#include "view_host_window.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdlib>
#include <memory>

#ifdef Q_OS_WIN
#include "windows/command_line.h"
#include "windows/console.h"

#include <windows.h>
#endif

namespace dovetrail {

namespace {

QtMessageHandler defaultMessageHandler = nullptr;

// Until the window exists, a fatal error (no display, no platform plugin) ends the program
// with exit code 1 instead of an abort, and no window has been shown.
void startupMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    defaultMessageHandler(type, context, message);
    if (type == QtFatalMsg)
        std::_Exit(1);
}

QStringList hostArguments()
{
#ifdef Q_OS_WIN
    QStringList arguments;
    for (const std::string& argument : applicationArguments(GetCommandLineW()))
        arguments << QString::fromStdString(argument);
    return arguments;
#else
    return QCoreApplication::arguments().mid(1);
#endif
}

}

int runDesktopHost(int argc, char** argv, const std::function<std::optional<HostConfiguration>()>& configure)
{
#ifdef Q_OS_WIN
    attachConsole();
#endif
    defaultMessageHandler = qInstallMessageHandler(startupMessageHandler);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Dovetrail"));
    QApplication::setOrganizationName(QStringLiteral("Dovetrail"));
    // The installed launcher entry the window belongs to: its icon and name in task bars, and
    // the application id on Wayland.
    QApplication::setDesktopFileName(QStringLiteral("app.dovetrail.Desktop"));
    // The window's close only hides it while the tray icon exists; the window decides when the
    // program ends.
    QApplication::setQuitOnLastWindowClosed(false);
    const QIcon icon = appIcon();
    QApplication::setWindowIcon(icon);

    // Made before the window, so the network manager outlives the application inside it.
    std::optional<HostConfiguration> configuration = configure();
    if (!configuration || !configuration->network)
        return 1;
    // Two clients on one preference store and one folder would overwrite each other's work.
    SingleInstance instance(singleInstanceServerName(configuration->instanceName));
    if (!instance.claim())
        return 0;
    // Made before the window, so the tray menu's item never outlives it.
    std::unique_ptr<StartAtLogin> startAtLogin;
    if (configuration->offersStartAtLogin)
        startAtLogin = std::make_unique<StartAtLogin>(QCoreApplication::applicationFilePath());
    ViewHostWindow window(icon);
    if (!window.OpenWindow(configuration->title, QPoint(10, 10), QSize(1280, 720)))
        return 1;
    QObject::connect(&instance, &SingleInstance::activationRequested, &window, &ViewHostWindow::restore);
    qInstallMessageHandler(defaultMessageHandler);
    window.AddTrayIcon(configuration->title, startAtLogin.get());
    window.setExitOnDestroy(true);

    HomeServices services;
    services.network = configuration->network.get();
    services.environment = std::move(configuration->environment);
    services.sandbox = configuration->sandbox;
    // Beside the preference store: the per-user application data folder of the product, the
    // sandbox's own data folder. A folder of its own, so opening it shows no store or key file.
    services.logDirectory = QFileInfo(configuration->preferencesPath).absoluteDir().filePath(QStringLiteral("logs"));
    DovetrailDesktopApp& root
        = startApplication(window, std::move(services), configuration->preferencesPath, hostArguments());
    QObject::connect(&root.home().state(), &DesktopHomeState::userOperationEnded, &window,
                     &ViewHostWindow::announceOperationEnd);
    const DesktopHomeState& state = root.home().state();
    QObject::connect(&state, &DesktopHomeState::changed, &window, [&window, &state] {
        window.showActivity(
            state.operation().progress ? progressSummary(*state.operation().progress, currentAppStrings()) : QString());
    });
    // The end of the session and a termination request end the program as the tray's exit does:
    // transfers are aborted (no partial file stays), the log and settings are flushed, exit code 0.
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::received, &window, &ViewHostWindow::requestExit);
    // The system ends the process as soon as it has been told that the session ends, so the
    // application is taken down before that answer: its operations stop and their files are cleaned.
    QObject::connect(&window, &ViewHostWindow::sessionEnding, &window, [&window, &root] {
        window.requestExit();
        delete &root;
    });
    if (startAtLogin) {
        startAtLogin->attachStore(root.home().state().services().preferences);
        // The change was asked for from the tray, maybe with the window hidden: it comes to the
        // front to show why the change did not happen.
        QObject::connect(startAtLogin.get(), &StartAtLogin::failed, &window, [&window, &root](const QString& message) {
            window.restore();
            root.home().state().showFailureNotice(message, true);
        });
    }
    return application.exec();
}

}
