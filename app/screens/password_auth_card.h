#pragma once

#include <QFrame>

class QLabel;
class QPushButton;

namespace dovetrail {

class BusyButton;
class DesktopHomeState;
class PasswordField;
class TextField;

// The card that signs in or, in sign-up mode, creates an account. Its inputs are the
// controller's, so switching modes or languages keeps what was typed. While an operation runs
// every action on it is disabled.
class PasswordAuthCard : public QFrame {
    Q_OBJECT
public:
    explicit PasswordAuthCard(DesktopHomeState& state, QWidget* parent = nullptr);

    void refresh();

    QLabel* title() const { return title_; }
    // Under the title in the sandbox only: which service this is.
    QLabel* sandboxNote() const { return sandboxNote_; }
    TextField* nicknameField() const { return nickname_; }
    TextField* emailField() const { return email_; }
    TextField* loginIdField() const { return loginId_; }
    PasswordField* passwordField() const { return password_; }
    PasswordField* passwordConfirmField() const { return passwordConfirm_; }
    BusyButton* submitButton() const { return submit_; }
    QPushButton* modeButton() const { return mode_; }
    QPushButton* forgotPasswordButton() const { return forgotPassword_; }

private:
    bool enabled() const;
    void submit();

    DesktopHomeState& state_;
    QLabel* title_;
    QLabel* sandboxNote_;
    TextField* nickname_;
    TextField* email_;
    TextField* loginId_;
    PasswordField* password_;
    PasswordField* passwordConfirm_;
    BusyButton* submit_;
    QPushButton* mode_;
    QPushButton* forgotPassword_;
};

}
