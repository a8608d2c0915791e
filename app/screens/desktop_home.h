#pragma once

#include "home/desktop_home_state.h"
#include "home/home_view.h"
#include "screens/confirm_dialog.h"
#include "screens/forgot_password_dialog.h"

#include <QFileDialog>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace dovetrail {

class DesktopWindowFrame;
class HomeShell;
class LoginScreen;
class NoticeBar;

// The home screen: creates the one controller and shows what it holds, framed by the window's own
// chrome: the sign-in screen while nobody is signed in, the signed-in shell otherwise, and the
// notices floating above. It lives as long as the window, so a language change redraws it
// without losing the controller's state.
class DesktopHome : public QWidget, public HomeView {
    Q_OBJECT
public:
    explicit DesktopHome(HomeServices services, QWidget* parent = nullptr);
    ~DesktopHome() override;

    DesktopHomeState& state() { return *state_; }
    // The window's title: the product's name, or the sandbox's in the language in effect.
    QString title() const;
    // Draws the screen again from the controller in the language in effect.
    void rebuild();

    DesktopWindowFrame* frame() const { return frame_; }
    // The content on show: exactly one of the two is set.
    LoginScreen* loginScreen() const { return login_; }
    HomeShell* shell() const { return shell_; }
    NoticeBar* noticeBar() const { return notice_; }
    // The password-reset dialog while it is open.
    ForgotPasswordDialog* passwordResetDialog() const { return resetDialog_; }
    // The confirmation dialog and the folder picker while they are open.
    ConfirmDialog* confirmationDialog() const { return confirmDialog_; }
    QFileDialog* folderDialog() const { return folderDialog_; }

    // What opens links and folders: the system's opener, or a test's. Whether it opened the URL.
    using UrlOpener = std::function<bool(const QUrl&)>;
    void setUrlOpener(UrlOpener opener) { urlOpener_ = std::move(opener); }

    void presentNotice(const QString& message) override;
    void presentLastingNotice(const QString& message) override;
    void dismissNotice() override;
    QCoro::Task<std::optional<std::pair<QString, QString>>> askPasswordReset(QString loginId) override;
    void openUrl(const QUrl& url) override;
    QCoro::Task<bool> askConfirmation(ConfirmationRequest request) override;
    QCoro::Task<std::optional<QString>> chooseFolder(QString title, std::optional<QString> initialDirectory) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::unique_ptr<DesktopHomeState> state_;
    DesktopWindowFrame* frame_;
    LoginScreen* login_ = nullptr;
    HomeShell* shell_ = nullptr;
    NoticeBar* notice_;
    QPointer<ForgotPasswordDialog> resetDialog_;
    QPointer<ConfirmDialog> confirmDialog_;
    QPointer<QFileDialog> folderDialog_;
    UrlOpener urlOpener_;
};

}
