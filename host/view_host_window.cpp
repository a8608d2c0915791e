#include "view_host_window.h"

#include "operation_tray_message.h"
#include "tray_icon.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QWindow>

#include <optional>

#ifdef Q_OS_WIN
#include "screens/desktop_title_bar.h"
#include "windows/frame_theme.h"
#include "windows/native_frame.h"

#include <QtMath>

#include <windows.h>
#endif

namespace dovetrail {

#ifdef Q_OS_WIN
namespace {

// Physical pixels from the client area's top to the bottom of the application's title bar.
int captionHeightOf(const QWidget* window)
{
    const auto* bar = window->findChild<const DesktopTitleBar*>();
    if (!bar || !bar->isVisible())
        return 0;
    return qRound(bar->mapTo(window, QPoint(0, bar->height())).y() * window->devicePixelRatioF());
}

// Whether a client point (physical pixels) is on one of the title bar's controls. Its move area
// (logo and name) and the gaps between the controls are the caption.
bool isCaptionControl(const QWidget* window, POINT point)
{
    const auto* bar = window->findChild<const DesktopTitleBar*>();
    if (!bar)
        return false;
    const qreal ratio = window->devicePixelRatioF();
    const QPoint logical(qFloor(point.x / ratio), qFloor(point.y / ratio));
    const QWidget* hit = bar->childAt(bar->mapFrom(window, logical));
    return hit && hit != bar->moveArea() && !bar->moveArea()->isAncestorOf(hit);
}

}
#endif

ViewHostWindow::ViewHostWindow(QIcon icon) : icon_(std::move(icon))
{
    // Kept on Windows too, where OpenWindow gives the frame's styles back: with the hint Qt takes
    // the whole window for its client area, as the native frame makes it; without it Qt 6.4 works
    // out frame margins from the styles and places the content off by them.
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
    const auto handle = reinterpret_cast<HWND>(winId());
    nativeFrame_ = std::make_unique<NativeFrame>([this] { return captionHeightOf(this); },
                                                 [this](POINT point) { return isCaptionControl(this, point); });
    NativeFrame::applyStyles(handle);
    ApplyFrameTheme(handle);
#endif
    return true;
}

bool ViewHostWindow::AddTrayIcon(const QString& title, StartAtLogin* startAtLogin)
{
    // The icon is added once, and not again after it was removed.
    if (!windowHandle() || tray_)
        return trayIconAdded_;
    auto tray = std::make_unique<TrayIcon>(icon_, title, startAtLogin);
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

void ViewHostWindow::announceOperationEnd(const UserOperationEnd& end)
{
    if (!trayIconAdded_)
        return;
    if (const std::optional<TrayMessage> message = operationTrayMessage(end, isVisible()))
        tray_->showMessage(*message);
}

void ViewHostWindow::showActivity(const QString& summary)
{
    if (trayIconAdded_)
        tray_->showActivity(summary);
}

void ViewHostWindow::closeEvent(QCloseEvent* event)
{
    if (trayIconAdded_ && !exitRequested_) {
        // Only the window goes: the application, its timers and background rescans keep running.
        event->ignore();
        hide();
        // Once a run: a window that went away should not look like a program that ended.
        if (!toldKeepsRunning_) {
            toldKeepsRunning_ = true;
            tray_->showMessage(keepsRunningTrayMessage());
        }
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
    // The program never holds up a logout or shutdown: it agrees, and ends cleanly when the session
    // does end (the system gives no second chance once WM_ENDSESSION has been answered).
    if (msg->message == WM_QUERYENDSESSION) {
        *result = TRUE;
        return true;
    }
    if (msg->message == WM_ENDSESSION) {
        if (msg->wParam)
            emit sessionEnding();
        *result = 0;
        return true;
    }
    if (nativeFrame_) {
        if (const auto answer = nativeFrame_->handleMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam)) {
            *result = *answer;
            return true;
        }
    }
    return QWidget::nativeEvent(eventType, message, result);
}
#endif

}
