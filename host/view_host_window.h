#pragma once

#include "home/user_operation_end.h"

#include <QIcon>
#include <QWidget>

#include <memory>

namespace dovetrail {

class StartAtLogin;
class TrayIcon;
#ifdef Q_OS_WIN
class NativeFrame;
#endif

// The program's main window. The application draws its own title bar in place of the system's
// caption (on Windows the window keeps the system's resize border, system menu, snapping and
// taskbar behaviour through NativeFrame) and is created hidden; the application's start-up sizes and shows it. While the tray icon
// exists, closing the window (its own close button, Alt+F4, the system menu: all arrive as a
// close event) only hides it, and the program goes on; the tray menu's exit command ends it.
class ViewHostWindow : public QWidget {
    Q_OBJECT
public:
    explicit ViewHostWindow(QIcon icon);
    ~ViewHostWindow() override;

    // Creates the native window, hidden, at the origin and size in logical units (the screen's
    // scale applies). Returns whether the window exists.
    bool OpenWindow(const QString& title, QPoint origin, QSize size);
    // Puts the application icon with the title as its tooltip into the notification area, its
    // menu offering startAtLogin when given (it must outlive the window). Returns whether the icon
    // was added; without it, closing the window ends the program.
    bool AddTrayIcon(const QString& title, StartAtLogin* startAtLogin = nullptr);

    // Ending the window ends the event loop with exit code 0.
    void setExitOnDestroy(bool exit) { exitOnDestroy_ = exit; }
    bool trayIconAdded() const { return trayIconAdded_; }
    bool exitRequested() const { return exitRequested_; }

    // Brings the window back in its normal size (also when it was maximised) and in front.
    void restore();
    // The tray's exit command: ends the program, also while the window is hidden.
    void requestExit();
    // Tells of a user-started operation's end with a tray message while the window is hidden;
    // a click on the message brings the window back.
    void announceOperationEnd(const UserOperationEnd& end);
    // The running operation's one-line summary under the title in the tray's tooltip; empty when
    // none runs.
    void showActivity(const QString& summary);

signals:
    // The user's session is ending (Windows: WM_ENDSESSION); the process ends once the handlers
    // return, so whatever must be saved is saved inside them.
    void sessionEnding();

protected:
    void closeEvent(QCloseEvent* event) override;
#ifdef Q_OS_WIN
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;
#endif

private:
    void destroyWindow();

    QIcon icon_;
    std::unique_ptr<TrayIcon> tray_;
    bool exitOnDestroy_ = false;
    bool exitRequested_ = false;
    bool trayIconAdded_ = false;
    bool toldKeepsRunning_ = false;
#ifdef Q_OS_WIN
    std::unique_ptr<NativeFrame> nativeFrame_;
#endif
};

}
