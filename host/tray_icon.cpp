#include "tray_icon.h"

namespace dovetrail {

QString trayToolTip(const QString& title)
{
    constexpr qsizetype maxUnits = 127;
    if (title.size() <= maxUnits)
        return title;
    const qsizetype cut = title.at(maxUnits - 1).isHighSurrogate() ? maxUnits - 1 : maxUnits;
    return title.left(cut);
}

TrayIcon::TrayIcon(const QIcon& icon, const QString& title, QObject* parent)
    : QObject(parent), icon_(icon)
{
    icon_.setToolTip(trayToolTip(title));
    connect(menu_.addAction(QStringLiteral("열기")), &QAction::triggered, this, &TrayIcon::openChosen);
    menu_.addSeparator();
    connect(menu_.addAction(QStringLiteral("종료")), &QAction::triggered, this, &TrayIcon::exitChosen);
    icon_.setContextMenu(&menu_);
    connect(&icon_, &QSystemTrayIcon::activated, this, &TrayIcon::onActivated);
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

void TrayIcon::onActivated(QSystemTrayIcon::ActivationReason reason)
{
    if (reason == QSystemTrayIcon::DoubleClick)
        emit openChosen();
}

}
