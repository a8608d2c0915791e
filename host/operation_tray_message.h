#pragma once

#include "home/user_operation_end.h"

#include <QString>
#include <QSystemTrayIcon>

#include <optional>

namespace dovetrail {

// A message shown beside the tray icon.
struct TrayMessage {
    QString title;
    QString body;
    QSystemTrayIcon::MessageIcon icon = QSystemTrayIcon::Information;
    int displayMs = 10000;
};

// What the tray tells of a user-started operation's end: nothing while the window is shown,
// where the screen itself tells it; otherwise the outcome, headed with the operation's name, in the
// language in effect over the operation's own line.
std::optional<TrayMessage> operationTrayMessage(const UserOperationEnd& end, bool windowShown);

// What the tray tells the first time the window closes to it: the program keeps running there,
// and how to end it.
TrayMessage keepsRunningTrayMessage();

}
