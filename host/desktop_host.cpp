#include "desktop_host.h"

#include "app_icon.h"
#include "screens/app_entry.h"
#include "single_instance.h"
#include "view_host_window.h"

#include <QApplication>

#include <cstdlib>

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
    ViewHostWindow window(icon);
    if (!window.OpenWindow(configuration->title, QPoint(10, 10), QSize(1280, 720)))
        return 1;
    QObject::connect(&instance, &SingleInstance::activationRequested, &window, &ViewHostWindow::restore);
    qInstallMessageHandler(defaultMessageHandler);
    window.AddTrayIcon(configuration->title);
    window.setExitOnDestroy(true);

    HomeServices services;
    services.network = configuration->network.get();
    services.environment = std::move(configuration->environment);
    startApplication(window, std::move(services), configuration->preferencesPath, hostArguments());
    return application.exec();
}

}
