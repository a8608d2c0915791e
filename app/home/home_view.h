#pragma once

#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <optional>
#include <utility>

namespace dovetrail {

// The texts of a confirmation dialog.
struct ConfirmationRequest {
    QString title;
    QString message;
    QString cancelLabel;
    QString confirmLabel;
};

// What the controller asks of the screens. The screens implement it; tests script it.
class HomeView {
public:
    virtual ~HomeView() = default;

    // Shows a transient notice with this text; the view reports its end through
    // NoticeQueue::noticeClosed once it has left the screen.
    virtual void presentNotice(const QString& message) = 0;
    // The same for a notice that stays until the member dismisses it (or the controller does, when
    // the member starts another operation).
    virtual void presentLastingNotice(const QString& message) { presentNotice(message); }
    // Starts the early exit of the notice on screen.
    virtual void dismissNotice() = 0;
    // Shows the password-reset dialog with the login ID pre-filled and waits until it closes:
    // none when cancelled, otherwise the entered (login ID, e-mail address), both trimmed.
    virtual QCoro::Task<std::optional<std::pair<QString, QString>>> askPasswordReset(QString loginId) = 0;
    // Opens a web or mail link with the user's default program, never through a command line.
    virtual void openUrl(const QUrl& url) = 0;
    // Asks a yes-or-no question in a modal dialog and waits for the answer: true only for the
    // confirming button; the cancelling button and closing the dialog both give false.
    virtual QCoro::Task<bool> askConfirmation(ConfirmationRequest request) = 0;
    // Shows the folder picker without locking the window and waits: the chosen existing folder,
    // or none when cancelled.
    virtual QCoro::Task<std::optional<QString>> chooseFolder(QString title, std::optional<QString> initialDirectory) = 0;
};

}
