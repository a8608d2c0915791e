#include "core/app_error.h"
#include "home/desktop_home_state.h"
#include "home/home_view.h"
#include "service/api_request.h"
#include "service/json_readers.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <utility>

namespace dovetrail {

namespace {

const char* const platformName = "windows";
const char* const deviceLabel = "Dovetrail Desktop";

QByteArray jsonText(const nlohmann::ordered_json& body)
{
    return QByteArray::fromStdString(body.dump());
}

// What sign-in and sign-up answer with, read from the response body.
struct SignInResult {
    qint64 memberId = 0;
    std::optional<QString> token;
    std::optional<QString> label;
};

SignInResult readSignInResponse(const ApiResponse& response)
{
    const nlohmann::json value = parseJson(response.text());
    const nlohmann::json* object = readMap(value);
    if (!object)
        throw FormatError(QStringLiteral("The sign-in answer is not a JSON object"));
    const auto member = object->find("member");
    if (member == object->end() || !member->is_object())
        throw FormatError(QStringLiteral("The sign-in answer has no member object"));
    const auto idEntry = member->find("id");
    const auto id = idEntry != member->end() ? parseDecimalInt(jsonTextForm(*idEntry)) : std::nullopt;
    if (!id)
        throw FormatError(QStringLiteral("The sign-in answer has no integer member id"));
    SignInResult result;
    result.memberId = *id;
    if (const nlohmann::json* token = presentEntry(*object, "token"))
        result.token = jsonTextForm(*token);
    if (const nlohmann::json* name = presentEntry(*member, "name"))
        result.label = jsonTextForm(*name);
    else if (const nlohmann::json* loginId = presentEntry(*member, "login_id"))
        result.label = jsonTextForm(*loginId);
    return result;
}

}

QCoro::Task<> DesktopHomeState::login()
{
    if (loginIdInput.text().trimmed().isEmpty() || passwordInput.text().isEmpty()) {
        showUserMessage(QStringLiteral("아이디와 비밀번호를 입력해주세요."));
        co_return;
    }
    if (registerMode && (nicknameInput.text().trimmed().isEmpty() || emailInput.text().trimmed().isEmpty())) {
        showUserMessage(QStringLiteral("회원가입은 닉네임, 이메일이 필요합니다."));
        co_return;
    }
    if (registerMode && passwordInput.text() != passwordConfirmInput.text()) {
        showUserMessage(QStringLiteral("비밀번호 확인이 일치하지 않습니다."));
        co_return;
    }
    const auto hold = holdTask();
    co_await runBusy([this] { return signIn(); });
}

QCoro::Task<> DesktopHomeState::signIn()
{
    const auto hold = holdTask();
    const bool signUp = registerMode;
    const QString loginId = loginIdInput.text().trimmed();
    nlohmann::ordered_json body;
    body["login_id"] = loginId.toStdString();
    body["password"] = passwordInput.text().toStdString();
    body["platform"] = platformName;
    body["device_label"] = deviceLabel;
    if (signUp) {
        body["name"] = nicknameInput.text().trimmed().toStdString();
        body["email"] = emailInput.text().trimmed().toStdString();
    }
    const QString path = signUp ? QStringLiteral("/auth/register") : QStringLiteral("/auth/login");
    const ServiceAccess service = serviceAccess();
    ApiRequest request{"POST", service.uri(path), service.jsonHeaders, {}, service.timeouts.account};
    request.setJsonBody(jsonText(body));

    const ApiResponse response = co_await service.send(std::move(request));
    if (!response.succeeded())
        throw UserError(authErrorMessage(response));
    const SignInResult result = readSignInResponse(response);
    if (!attached_)
        co_return;
    redraw([&] {
        memberId = result.memberId;
        apiToken = result.token;
        userLabel = result.label.value_or(loginId);
        loggedIn = true;
    });
    co_await saveSession();
    co_await refreshGroups();
    log(QStringLiteral("로그인 완료: ") + userLabel.value_or(QString()));
}

QString DesktopHomeState::authErrorMessage(const ApiResponse& response) const
{
    const int status = response.status;
    if (!registerMode && (status == 400 || status == 401 || status == 403 || status == 404))
        return QStringLiteral("아이디 또는 비밀번호가 올바르지 않습니다.");
    return apiErrorMessage(response);
}

void DesktopHomeState::toggleRegisterMode()
{
    redraw([this] { registerMode = !registerMode; });
}

QCoro::Task<> DesktopHomeState::showForgotPasswordDialog()
{
    const auto hold = holdTask();
    if (!services_.view)
        co_return;
    const auto answer = co_await services_.view->askPasswordReset(loginIdInput.text().trimmed());
    if (!answer || !attached_)
        co_return;
    co_await requestPasswordReset(answer->first.trimmed(), answer->second.trimmed());
}

QCoro::Task<> DesktopHomeState::requestPasswordReset(QString loginId, QString email)
{
    const auto hold = holdTask();
    if (loginId.isEmpty() || email.isEmpty()) {
        showUserMessage(QStringLiteral("아이디와 이메일을 입력해주세요."));
        co_return;
    }
    // A named closure: g++ 12 destroys a capturing closure made inside a co_await operand too early.
    std::function<QCoro::Task<>()> action = [this, loginId, email] { return sendPasswordReset(loginId, email); };
    co_await runBusy(std::move(action));
}

QCoro::Task<> DesktopHomeState::sendPasswordReset(QString loginId, QString email)
{
    const auto hold = holdTask();
    const ServiceAccess service = serviceAccess();
    const nlohmann::ordered_json body = {
        {"login_id", loginId.toStdString()},
        {"email", email.toStdString()},
        {"platform", platformName},
        {"device_label", deviceLabel},
    };
    ApiResponse last;
    for (const char* path : {"/auth/password-reset", "/auth/forgot-password", "/auth/password/forgot",
                             "/auth/reset-password/request"}) {
        ApiRequest request{"POST", service.uri(QString::fromLatin1(path)), service.jsonHeaders, {},
                           service.timeouts.account};
        request.setJsonBody(jsonText(body));
        last = co_await service.send(std::move(request));
        if (last.succeeded()) {
            showUserMessage(QStringLiteral("비밀번호 재설정 안내를 요청했습니다."), true);
            co_return;
        }
        // 404 and 405 mean the service does not offer this path; any other status is its answer.
        if (last.status != 404 && last.status != 405)
            break;
    }
    throw UserError(apiErrorMessage(last));
}

}
