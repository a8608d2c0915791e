#include "core/app_error.h"
#include "core/app_strings.h"
#include "home/desktop_home_state.h"
#include "home/home_view.h"

#include <utility>

namespace dovetrail {

QCoro::Task<> DesktopHomeState::login()
{
    if (loginIdInput.text().trimmed().isEmpty() || passwordInput.text().isEmpty()) {
        showUserMessage(fixedTexts::missingCredentials);
        co_return;
    }
    if (sessionState_.registerMode &&
        (nicknameInput.text().trimmed().isEmpty() || emailInput.text().trimmed().isEmpty())) {
        showUserMessage(fixedTexts::signUpNeedsProfile);
        co_return;
    }
    if (sessionState_.registerMode && passwordInput.text() != passwordConfirmInput.text()) {
        showUserMessage(fixedTexts::passwordMismatch);
        co_return;
    }
    const auto hold = holdTask();
    co_await runBusy([this] { return signIn(); });
}

QCoro::Task<> DesktopHomeState::signIn()
{
    const auto hold = holdTask();
    const QString loginId = loginIdInput.text().trimmed();
    SignInForm form{sessionState_.registerMode, loginId, passwordInput.text(), nicknameInput.text().trimmed(),
                    emailInput.text().trimmed()};
    const SignInAnswer answer = co_await serviceClient().signIn(std::move(form));
    if (!answer.signedIn)
        throw UserError(authErrorMessage(answer.response));
    const SignedIn& result = *answer.signedIn;
    if (!attached_)
        co_return;
    redraw([&] {
        sessionState_.memberId = result.memberId;
        sessionState_.apiToken = result.token;
        sessionState_.userLabel = result.label.value_or(loginId);
        sessionState_.loggedIn = true;
    });
    co_await saveSession();
    co_await refreshGroups();
    log(fixedTexts::signedIn + sessionState_.userLabel.value_or(QString()));
}

QString DesktopHomeState::authErrorMessage(const ApiResponse& response) const
{
    const int status = response.status;
    if (!sessionState_.registerMode && (status == 400 || status == 401 || status == 403 || status == 404))
        return fixedTexts::wrongCredentials;
    return apiErrorMessage(response);
}

void DesktopHomeState::toggleRegisterMode()
{
    redraw([this] { sessionState_.registerMode = !sessionState_.registerMode; });
}

QCoro::Task<> DesktopHomeState::showForgotPasswordDialog()
{
    const auto hold = holdTask();
    if (!services_.view)
        co_return;
    const auto answer = co_await services_.view->askPasswordReset(loginIdInput.text().trimmed());
    // No answer means the dialog was dismissed.
    if (!answer || !attached_)
        co_return;
    // The ID comes first and the e-mail second. Trimming turns blank input into empty text, which
    // the next check rejects.
    co_await requestPasswordReset(answer->first.trimmed(), answer->second.trimmed());
}

QCoro::Task<> DesktopHomeState::requestPasswordReset(QString loginId, QString email)
{
    const auto hold = holdTask();
    if (loginId.isEmpty() || email.isEmpty()) {
        showUserMessage(fixedTexts::missingResetFields);
        co_return;
    }
    co_await runBusy([this, loginId, email] { return sendPasswordReset(loginId, email); });
}

QCoro::Task<> DesktopHomeState::sendPasswordReset(QString loginId, QString email)
{
    const auto hold = holdTask();
    const ApiResponse answer = co_await serviceClient().requestPasswordReset(std::move(loginId), std::move(email));
    if (!answer.succeeded())
        throw UserError(apiErrorMessage(answer));
    showUserMessage(fixedTexts::passwordResetRequested, true);
}

}
