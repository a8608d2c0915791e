#include "app_icon.h"
#include "core/preference_store.h"
#include "screens/app_entry.h"
#include "view_host_window.h"

#include <QApplication>
#include <QNetworkAccessManager>

#include <cstdlib>

#ifdef Q_OS_WIN
#include "windows/command_line.h"
#include "windows/console.h"

#include <windows.h>
#endif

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

QStringList applicationArguments()
{
#ifdef Q_OS_WIN
    QStringList arguments;
    for (const std::string& argument : dovetrail::applicationArguments(GetCommandLineW()))
        arguments << QString::fromStdString(argument);
    return arguments;
#else
    return QCoreApplication::arguments().mid(1);
#endif
}

}

int main(int argc, char** argv)
{
#ifdef Q_OS_WIN
    dovetrail::attachConsole();
#endif
    defaultMessageHandler = qInstallMessageHandler(startupMessageHandler);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Dovetrail"));
    QApplication::setOrganizationName(QStringLiteral("Dovetrail"));
    // The window's close only hides it while the tray icon exists; the window decides when the
    // program ends.
    QApplication::setQuitOnLastWindowClosed(false);
    const QIcon icon = dovetrail::appIcon();
    QApplication::setWindowIcon(icon);

    // Declared before the window, so it outlives the application inside it.
    QNetworkAccessManager network;
    const QString title = QStringLiteral("Dovetrail Desktop");
    dovetrail::ViewHostWindow window(icon);
    if (!window.OpenWindow(title, QPoint(10, 10), QSize(1280, 720)))
        return 1;
    qInstallMessageHandler(defaultMessageHandler);
    window.AddTrayIcon(title);
    window.setExitOnDestroy(true);

    dovetrail::HomeServices services;
    services.network = &network;
    dovetrail::startApplication(window, std::move(services), dovetrail::PreferenceStore::defaultFilePath(),
                                applicationArguments());
    return application.exec();
}
