#pragma once

#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>

namespace dovetrail {

class StartAtLogin;
struct TrayMessage;

// The tooltip for a title, with a line for the running operation under it when there is one: the
// notification area keeps at most 127 UTF-16 units, so longer texts are cut there (before a
// surrogate pair rather than through it).
QString trayToolTip(const QString& title, const QString& activity = {});

// The menu's exit command, as the messages that name it write it.
QString trayExitItemText();

// The notification-area icon with its menu: "열기", a separator, "종료". A double click on the
// icon or "열기" asks for the window, "종료" for the end of the program; a single click does
// nothing; a click on a message the icon showed asks for the window too. The menu opens at the pointer on a right click or the keyboard's context request.
// Given a start-at-sign-in setting, a checkable item for it follows "열기", in the language in
// effect, checked as the system has it registered; the setting must outlive the icon.
class TrayIcon : public QObject {
    Q_OBJECT
public:
    TrayIcon(const QIcon& icon, const QString& title, StartAtLogin* startAtLogin = nullptr,
             QObject* parent = nullptr);

    // Shows the icon when the desktop has a notification area; returns whether it did.
    bool add();
    void remove();
    // Shows the message beside the icon, where the desktop shows such messages.
    void showMessage(const TrayMessage& message);
    // Puts the running operation's summary under the title in the tooltip; empty when none runs.
    void showActivity(const QString& summary);
    QString toolTip() const { return icon_.toolTip(); }
    const QMenu& menu() const { return menu_; }
    // The start-at-sign-in item, none where it is not offered.
    QAction* startAtLoginItem() const { return startAtLogin_; }

signals:
    void openChosen();
    void exitChosen();

private:
    void onActivated(QSystemTrayIcon::ActivationReason reason);
    void addStartAtLoginItem(StartAtLogin& setting);

    QString title_;
    QMenu menu_;
    QSystemTrayIcon icon_;
    QAction* startAtLogin_ = nullptr;
};

}
