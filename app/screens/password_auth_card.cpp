#include "screens/password_auth_card.h"

#include "core/app_locale.h"
#include "home/desktop_home_state.h"
#include "screens/app_theme.h"
#include "screens/busy_button.h"
#include "screens/password_field.h"
#include "screens/text_field.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace dovetrail {

namespace {

QPushButton* textButton(QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setProperty(kindProperty, "text");
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

}

// The card keeps a reference to the state and binds its fields to the state's inputs, so the state
// has to outlive it. The widgets are children of the card and are deleted with it.
PasswordAuthCard::PasswordAuthCard(DesktopHomeState& state, QWidget* parent)
    : QFrame(parent),
      state_(state),
      title_(new QLabel(this)),
      sandboxNote_(new QLabel(this)),
      nickname_(new TextField(state.nicknameInput, this)),
      email_(new TextField(state.emailInput, this)),
      loginId_(new TextField(state.loginIdInput, this)),
      password_(new PasswordField(state.passwordInput, this)),
      passwordConfirm_(new PasswordField(state.passwordConfirmInput, this)),
      submit_(new BusyButton(this)),
      mode_(textButton(this)),
      forgotPassword_(textButton(this))
{
    setProperty("card", true);
    setObjectName(QStringLiteral("PasswordAuthCard"));
    setTextStyle(title_, 22, QFont::Bold);
    sandboxNote_->setWordWrap(true);
    // Shows the notice literally; a QLabel otherwise guesses whether its text is markup.
    sandboxNote_->setTextFormat(Qt::PlainText);
    sandboxNote_->setProperty(toneProperty, "accent");
    setTextStyle(sandboxNote_, 13, QFont::DemiBold);
    // Read once, here; refresh() later changes only the note's text.
    sandboxNote_->setVisible(state.services().sandbox);
    email_->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 26, 28, 22);
    layout->setSpacing(12);
    layout->addWidget(title_);
    layout->addWidget(sandboxNote_);
    layout->addSpacing(4);
    // A layout gives hidden widgets no room, so in login mode the card closes up to login ID and
    // password.
    for (QWidget* field : std::initializer_list<QWidget*>{nickname_, email_, loginId_, password_, passwordConfirm_})
        layout->addWidget(field);
    layout->addSpacing(4);
    layout->addWidget(submit_);
    layout->addWidget(mode_, 0, Qt::AlignHCenter);
    layout->addWidget(forgotPassword_, 0, Qt::AlignHCenter);

    // Enter in a plain input moves on; in a password input it submits.
    connect(nickname_, &TextField::submitted, this, [this] { email_->setFocus(); });
    connect(email_, &TextField::submitted, this, [this] { loginId_->setFocus(); });
    connect(loginId_, &TextField::submitted, this, [this] { password_->setFocus(); });
    connect(password_, &TextField::submitted, this, &PasswordAuthCard::submit);
    connect(passwordConfirm_, &TextField::submitted, this, &PasswordAuthCard::submit);
    connect(submit_, &QPushButton::clicked, this, &PasswordAuthCard::submit);
    // The click checks the flag again because the state may have become busy since refresh() last
    // set the button.
    connect(mode_, &QPushButton::clicked, this, [this] {
        if (enabled())
            state_.toggleRegisterMode();
    });
    connect(forgotPassword_, &QPushButton::clicked, this, [this] {
        if (enabled())
            state_.start(state_.showForgotPasswordDialog());
    });
    refresh();
}

bool PasswordAuthCard::enabled() const
{
    return !state_.operation().busy;
}

// Enter in a password field gets here without passing through the submit button, so the button's
// disabled look does not stop it; this check does. Both modes start login(), which leaves the
// choice between signing in and registering to the state.
void PasswordAuthCard::submit()
{
    if (enabled())
        state_.start(state_.login());
}

void PasswordAuthCard::refresh()
{
    const AppStrings strings = currentAppStrings();
    const bool signUp = state_.session().registerMode;
    title_->setText(signUp ? strings.signUpTitle() : strings.loginTitle());
    sandboxNote_->setText(strings.sandboxNotice());
    nickname_->setLabel(strings.name());
    email_->setLabel(strings.t(QStringLiteral("Email"), QStringLiteral("メール"),
                               QStringLiteral("이메일"),
                               QStringLiteral("邮箱")));
    loginId_->setLabel(strings.t(QStringLiteral("Login ID"), QStringLiteral("ログインID"),
                                 QStringLiteral("아이디"),
                                 QStringLiteral("登录账号")));
    password_->setLabel(strings.password());
    passwordConfirm_->setLabel(strings.passwordConfirm());
    password_->retranslate();
    passwordConfirm_->retranslate();
    nickname_->setVisible(signUp);
    email_->setVisible(signUp);
    passwordConfirm_->setVisible(signUp);

    submit_->setLabel(signUp ? strings.signUp() : strings.login());
    submit_->setBusy(state_.operation().busy);
    submit_->setEnabled(enabled());
    mode_->setText(signUp ? strings.alreadyAccount() : strings.signUpTitle());
    mode_->setEnabled(enabled());
    forgotPassword_->setText(strings.forgotPassword());
    forgotPassword_->setVisible(!signUp);
    forgotPassword_->setEnabled(enabled());
}

}
