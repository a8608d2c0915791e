#include "screens/desktop_home.h"

#include "core/app_locale.h"
#include "screens/confirm_dialog.h"
#include "screens/desktop_title_bar.h"
#include "screens/desktop_window_frame.h"
#include "screens/forgot_password_dialog.h"
#include "screens/home_shell.h"
#include "screens/login_screen.h"
#include "screens/notice_bar.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QScreen>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

namespace dovetrail {

namespace {

// Room for the picker's sidebar and columns.
constexpr QSize folderPickerSize(800, 560);

}

DesktopHome::DesktopHome(HomeServices services, QWidget* parent)
    : QWidget(parent), urlOpener_([](const QUrl& url) { return QDesktopServices::openUrl(url); })
{
    services.view = this;
    state_ = std::make_unique<DesktopHomeState>(std::move(services));
    frame_ = new DesktopWindowFrame(state_->services().preferences, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame_);
    notice_ = new NoticeBar(this);
    connect(notice_, &NoticeBar::closed, this, [this] { state_->notices().noticeClosed(); });
    connect(state_.get(), &DesktopHomeState::changed, this, &DesktopHome::rebuild);
    rebuild();
    state_->initState();
}

DesktopHome::~DesktopHome()
{
    state_->dispose();
    // An operation waiting for a dialog's answer gets one, so that it can end before the
    // controller goes (the controller waits for all of its work).
    for (QDialog* dialog : std::initializer_list<QDialog*>{resetDialog_, confirmDialog_, folderDialog_}) {
        if (dialog)
            dialog->reject();
    }
    state_.reset();
}

void DesktopHome::rebuild()
{
    if (state_->session().loggedIn && !shell_) {
        login_ = nullptr;
        shell_ = new HomeShell(*state_);
        frame_->setContent(shell_);
    } else if (!state_->session().loggedIn && !login_) {
        shell_ = nullptr;
        login_ = buildLoginScreen(*state_, nullptr);
        frame_->setContent(login_);
    } else if (shell_) {
        shell_->refresh();
    } else {
        login_->refresh();
    }
    frame_->refresh();
    frame_->titleBar()->moveArea()->setTitle(title());
    // Once shown; before that the start-up titles the window.
    if (window() != this && window()->isVisible())
        window()->setWindowTitle(title());
    notice_->refresh();
    notice_->raise();
}

QString DesktopHome::title() const
{
    return state_->services().sandbox ? currentAppStrings().sandboxTitle() : QStringLiteral("Dovetrail");
}

void DesktopHome::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    notice_->reposition();
}

void DesktopHome::presentNotice(const QString& message)
{
    notice_->present(message);
}

void DesktopHome::presentLastingNotice(const QString& message)
{
    notice_->present(message, true);
}

void DesktopHome::dismissNotice()
{
    notice_->dismiss();
}

QCoro::Task<std::optional<std::pair<QString, QString>>> DesktopHome::askPasswordReset(QString loginId)
{
    QPointer<ForgotPasswordDialog> dialog = new ForgotPasswordDialog(loginId, this);
    resetDialog_ = dialog;
    dialog->open();
    // The wait resumes from the event loop, after the closing dialog has been hidden: it is
    // deleted only once its answer has been read.
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    if (!dialog)
        co_return std::nullopt;
    const auto answer = dialog->answer();
    dialog->deleteLater();
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    co_return answer;
}

void DesktopHome::openUrl(const QUrl& url)
{
    if (urlOpener_(url) || !url.isLocalFile())
        return;
    // Without a file manager nothing would happen: the member gets the path to open by hand.
    state_->showFailureNotice(currentAppStrings().folderNotOpened(QDir::toNativeSeparators(url.toLocalFile())));
}

QCoro::Task<bool> DesktopHome::askConfirmation(ConfirmationRequest request)
{
    QPointer<ConfirmDialog> dialog = new ConfirmDialog(request, this);
    confirmDialog_ = dialog;
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    if (dialog)
        dialog->deleteLater();
    co_return result == QDialog::Accepted;
}

QCoro::Task<std::optional<QString>> DesktopHome::chooseFolder(QString title, std::optional<QString> initialDirectory)
{
    // Window-modal at most: the picker never locks the other windows of the program.
    QPointer<QFileDialog> dialog = new QFileDialog(this, title, initialDirectory.value_or(QString()));
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setWindowModality(Qt::NonModal);
    const QScreen* screen = this->screen();
    dialog->resize(screen ? folderPickerSize.boundedTo(screen->availableGeometry().size()) : folderPickerSize);
    folderDialog_ = dialog;
    dialog->show();
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    if (!dialog)
        co_return std::nullopt;
    const QStringList chosen = dialog->selectedFiles();
    dialog->deleteLater();
    if (result != QDialog::Accepted || chosen.isEmpty())
        co_return std::nullopt;
    co_return QDir::toNativeSeparators(chosen.first());
}

}
