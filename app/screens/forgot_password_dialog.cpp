/*
 * Builds the modal form for a password-reset request and hands back what was typed. The two text
 * fields work on the dialog's own inputs, and answer() reads those inputs instead of the widgets.
 * The dialog sends nothing itself: the caller runs it and uses answer() after it was accepted.
 */
#include "screens/forgot_password_dialog.h"

#include "core/app_locale.h"
#include "screens/app_theme.h"
#include "screens/text_field.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace dovetrail {

ForgotPasswordDialog::ForgotPasswordDialog(const QString& loginId, QWidget* parent)
    : QDialog(parent),
      loginId_(loginId.trimmed()),
      loginIdField_(new TextField(loginId_, this)),
      emailField_(new TextField(email_, this)),
      cancel_(new QPushButton(this)),
      request_(new QPushButton(this))
{
    const AppStrings strings = currentAppStrings();
    setWindowTitle(strings.forgotPasswordTitle());
    setModal(true);

    auto* title = new QLabel(strings.forgotPasswordTitle(), this);
    setTextStyle(title, 20, QFont::Bold);
    auto* message = new QLabel(strings.forgotPasswordMessage(), this);
    message->setProperty(toneProperty, "muted");
    message->setWordWrap(true);
    setTextStyle(message, bodyTextPixels, QFont::Bold);
    loginIdField_->setLabel(strings.loginId());
    emailField_->setLabel(strings.email());
    emailField_->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);

    // Enter must not reach a default button: in the login ID it moves on, in the e-mail it accepts.
    cancel_->setText(strings.cancel());
    cancel_->setProperty(kindProperty, "text");
    // Push buttons in a QDialog are auto-default unless told otherwise, so both need this.
    cancel_->setAutoDefault(false);
    request_->setText(strings.forgotPasswordSubmit());
    request_->setProperty(kindProperty, "filled");
    request_->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 22, 24, 18);
    layout->setSpacing(14);
    layout->addWidget(title);
    layout->addWidget(message);
    layout->addWidget(loginIdField_);
    layout->addWidget(emailField_);
    auto* actions = new QHBoxLayout;
    actions->addStretch();
    actions->addWidget(cancel_);
    actions->addWidget(request_);
    layout->addLayout(actions);
    // 420 pixels of content plus the left and right margins of 24 each; a change to the margins
    // has to be made here too.
    setFixedWidth(420 + 48);

    // Enter only moves the focus here, so the form cannot be accepted before the e-mail box was
    // reached by that key.
    connect(loginIdField_, &TextField::submitted, this, [this] { emailField_->setFocus(); });
    connect(emailField_, &TextField::submitted, this, &QDialog::accept);
    connect(request_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

// Trims again because the user may have edited the pre-filled ID: " ab12 " comes back as "ab12". A
// box left blank gives an empty string.
std::pair<QString, QString> ForgotPasswordDialog::answer() const
{
    return {loginId_.text().trimmed(), email_.text().trimmed()};
}

}
