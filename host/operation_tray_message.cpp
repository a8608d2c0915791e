/*
 * Builds the tray's messages as plain values, in the language currentAppStrings() gives at the
 * moment of the call; showing them is left to the caller.
 */
#include "operation_tray_message.h"

#include "core/app_locale.h"
#include "tray_icon.h"

namespace dovetrail {

std::optional<TrayMessage> operationTrayMessage(const UserOperationEnd& end, bool windowShown)
{
    if (windowShown)
        return std::nullopt;
    const AppStrings strings = currentAppStrings();
    const std::optional<MemberOperation>& operation = end.operation;
    TrayMessage message;
    message.title = strings.operationMessageTitle();
    // A completed end sets no icon and so keeps TrayMessage's default, Information; the overloads
    // without an argument serve an end that carries no operation.
    switch (end.kind) {
    case UserOperationEnd::Kind::completed:
        message.body = operation ? strings.operationFinished(*operation) : strings.operationFinished();
        break;
    case UserOperationEnd::Kind::stopped:
        message.body = operation ? strings.operationStopped(*operation) : strings.operationStopped();
        message.icon = QSystemTrayIcon::Warning;
        break;
    case UserOperationEnd::Kind::failed:
        message.body = operation ? strings.operationFailed(*operation) : strings.operationFailed();
        message.icon = QSystemTrayIcon::Critical;
        break;
    }
    // The outcome stays the first line: body "A" with text "B" becomes "A", a line break, "B"; an
    // empty text leaves no trailing break.
    if (!end.text.isEmpty())
        message.body += QLatin1Char('\n') + end.text;
    return message;
}

TrayMessage keepsRunningTrayMessage()
{
    const AppStrings strings = currentAppStrings();
    TrayMessage message;
    message.title = strings.keepsRunningTitle();
    message.body = strings.keepsRunning(trayExitItemText());
    // Short: it only confirms where the window went.
    message.displayMs = 5000;
    return message;
}

}
