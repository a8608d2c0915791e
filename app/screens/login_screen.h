#pragma once

#include <QScrollArea>

class QLabel;

namespace dovetrail {

class DesktopHomeState;
class PasswordAuthCard;

// What the window shows while nobody is signed in: the logo, the tagline, the sign-in card and
// the terms notice in one centred column, scrolling when the window is short.
class LoginScreen : public QScrollArea {
    Q_OBJECT
public:
    explicit LoginScreen(DesktopHomeState& state, QWidget* parent = nullptr);

    void refresh();
    PasswordAuthCard* card() const { return card_; }

private:
    QLabel* tagline_;
    PasswordAuthCard* card_;
    QLabel* terms_;
};

LoginScreen* buildLoginScreen(DesktopHomeState& state, QWidget* parent);

}
