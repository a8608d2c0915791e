#pragma once

#include "core/text_input.h"

#include <QDialog>

#include <utility>

class QPushButton;

namespace dovetrail {

class TextField;

// Asks for the login ID (pre-filled) and the e-mail address to send password-reset instructions
// to. Request, or Enter in the e-mail box, accepts; any other way out cancels. The dialog keeps
// its own two inputs, so the sign-in screen's login ID is never changed by it.
class ForgotPasswordDialog : public QDialog {
    Q_OBJECT
public:
    ForgotPasswordDialog(const QString& loginId, QWidget* parent = nullptr);

    // The login ID and the e-mail address, trimmed.
    std::pair<QString, QString> answer() const;

    TextField* loginIdField() const { return loginIdField_; }
    TextField* emailField() const { return emailField_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* requestButton() const { return request_; }

private:
    TextInput loginId_;
    TextInput email_;
    TextField* loginIdField_;
    TextField* emailField_;
    QPushButton* cancel_;
    QPushButton* request_;
};

}
