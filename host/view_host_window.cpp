#include "view_host_window.h"

#include "tray_icon.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QWindow>

#ifdef Q_OS_WIN
#include "windows/frame_theme.h"

#include <windows.h>
#endif

namespace dovetrail {

ViewHostWindow::ViewHostWindow(QIcon icon) : icon_(std::move(icon))
{
    setWindowFlag(Qt::FramelessWindowHint);
}

ViewHostWindow::~ViewHostWindow() = default;

bool ViewHostWindow::OpenWindow(const QString& title, QPoint origin, QSize size)
{
    setWindowTitle(title);
    setWindowIcon(icon_);
    setGeometry(QRect(origin, size));
    // winId() creates the native window without showing it.
    if (!winId() || !windowHandle())
        return false;
#ifdef Q_OS_WIN
    ApplyFrameTheme(reinterpret_cast<HWND>(winId()));
#endif
    return true;
}

bool ViewHostWindow::AddTrayIcon(const QString& title)
{
    // The icon is added once, and not again after it was removed.
    if (!windowHandle() || tray_)
        return trayIconAdded_;
    auto tray = std::make_unique<TrayIcon>(icon_, title);
    if (!tray->add())
        return false;
    connect(tray.get(), &TrayIcon::openChosen, this, &ViewHostWindow::restore);
    connect(tray.get(), &TrayIcon::exitChosen, this, &ViewHostWindow::requestExit);
    tray_ = std::move(tray);
    trayIconAdded_ = true;
    return true;
}

void ViewHostWindow::restore()
{
    showNormal();
    raise();
    activateWindow();
}

void ViewHostWindow::requestExit()
{
    exitRequested_ = true;
    destroyWindow();
}

void ViewHostWindow::closeEvent(QCloseEvent* event)
{
    if (trayIconAdded_ && !exitRequested_) {
        // Only the window goes: the application, its timers and background rescans keep running.
        event->ignore();
        hide();
        return;
    }
    event->accept();
    destroyWindow();
}

void ViewHostWindow::destroyWindow()
{
    // The icon goes now; the tray object stays until the window goes, since its menu may be
    // the caller.
    if (trayIconAdded_) {
        tray_->remove();
        trayIconAdded_ = false;
    }
    hide();
    if (exitOnDestroy_)
        QCoreApplication::exit(0);
}

#ifdef Q_OS_WIN
bool ViewHostWindow::nativeEvent(const QByteArray& eventType, void* message, qintptr* result)
{
    const auto* msg = static_cast<const MSG*>(message);
    if (msg->message == WM_DWMCOLORIZATIONCOLORCHANGED)
        ApplyFrameTheme(msg->hwnd);
    return QWidget::nativeEvent(eventType, message, result);
}
#endif

}
