#include "tray_icon.h"

#include "core/app_locale.h"
#include "core/fixed_texts.h"
#include "operation_tray_message.h"
#include "start_at_login.h"

namespace dovetrail {

QString trayToolTip(const QString& title, const QString& activity)
{
    constexpr qsizetype maxUnits = 127;
    const QString text = activity.isEmpty() ? title : title + u'\n' + activity;
    if (text.size() <= maxUnits)
        return text;
    // Index 126 is the last unit that fits. If it holds the first half of a surrogate pair, 126
    // units are kept, otherwise 127.
    const qsizetype cut = text.at(maxUnits - 1).isHighSurrogate() ? maxUnits - 1 : maxUnits;
    return text.left(cut);
}

QString trayExitItemText()
{
    return fixedTexts::trayExitItem;
}

TrayIcon::TrayIcon(const QIcon& icon, const QString& title, StartAtLogin* startAtLogin, QObject* parent)
    : QObject(parent), title_(title), icon_(icon, this)
{
    icon_.setToolTip(trayToolTip(title));
    connect(menu_.addAction(fixedTexts::trayOpenItem), &QAction::triggered, this, &TrayIcon::openChosen);
    if (startAtLogin)
        addStartAtLoginItem(*startAtLogin);
    menu_.addSeparator();
    connect(menu_.addAction(trayExitItemText()), &QAction::triggered, this, &TrayIcon::exitChosen);
    icon_.setContextMenu(&menu_);
    connect(&icon_, &QSystemTrayIcon::activated, this, &TrayIcon::onActivated);
    connect(&icon_, &QSystemTrayIcon::messageClicked, this, &TrayIcon::openChosen);
}

bool TrayIcon::add()
{
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return false;
    icon_.show();
    return true;
}

void TrayIcon::remove()
{
    icon_.hide();
}

void TrayIcon::showMessage(const TrayMessage& message)
{
    icon_.showMessage(message.title, message.body, message.icon, message.displayMs);
}

void TrayIcon::showActivity(const QString& summary)
{
    // An empty summary gives the title alone, which clears the line of an operation that ended.
    const QString text = trayToolTip(title_, summary);
    // The state changes many times a second during work; an unchanged tooltip is not sent again.
    if (text != icon_.toolTip())
        icon_.setToolTip(text);
}

void TrayIcon::addStartAtLoginItem(StartAtLogin& setting)
{
    startAtLogin_ = menu_.addAction(currentAppStrings().startAtLogin());
    startAtLogin_->setCheckable(true);
    startAtLogin_->setChecked(setting.registered());
    // The entry may have been added or removed outside the program since the menu last opened.
    connect(&menu_, &QMenu::aboutToShow, this, [this, &setting] { startAtLogin_->setChecked(setting.registered()); });
    // triggered comes from the user's click and not from setChecked(), so correcting the mark here
    // does not start another change.
    connect(startAtLogin_, &QAction::triggered, this, [this, &setting](bool on) {
        setting.setRegistered(on);
        // A failed change leaves the item as the system has it, not as it was clicked.
        startAtLogin_->setChecked(setting.registered());
    });
    // The item is the connection's context, so the connection ends when the menu deletes it.
    connect(&appLocaleNotifier(), &AppLocaleNotifier::changed, startAtLogin_,
            [this] { startAtLogin_->setText(currentAppStrings().startAtLogin()); });
}

void TrayIcon::onActivated(QSystemTrayIcon::ActivationReason reason)
{
    if (reason == QSystemTrayIcon::DoubleClick)
        emit openChosen();
}

}
