#pragma once

#include "core/environment.h"

#include <QNetworkAccessManager>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace dovetrail {

// What a program that hosts the application starts it with.
struct HostConfiguration {
    std::unique_ptr<QNetworkAccessManager> network;
    Environment environment = Environment::system();
    QString preferencesPath;
    // The main window's provisional title and the tray icon's tooltip.
    QString title = QStringLiteral("Dovetrail Desktop");
    // The program's name in its single-instance socket: programs with different names run side
    // by side, a second start of one brings the first to the front.
    QString instanceName = QStringLiteral("dovetrail-desktop");
    // Whether the tray menu offers starting the program when the user signs in.
    bool offersStartAtLogin = true;
    // The client of the sandbox's reference service: its screens say so.
    bool sandbox = false;
};

// The host's whole run: creates the QApplication, asks configure for the configuration (the
// application exists by then; none ends the program with exit code 1, configure having said why),
// hands over to an instance of the program already running for the user (exit code 0), opens
// the hidden main window and the tray icon, starts the application in the window and runs
// the event loop. Returns the process exit code.
int runDesktopHost(int argc, char** argv, const std::function<std::optional<HostConfiguration>()>& configure);

}
