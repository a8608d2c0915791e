/*
 * Drives the login card and the forgot-password dialog with key and mouse events and compares the
 * widgets with the controller's state. Typed text goes from the fields into the controller's
 * inputs; a mode switch or a busy state comes back through the changed signal, which refreshes the
 * screen. What an action asked for is read from the recording view's events and from notices().
 * The dialog is tested without a controller of its own: it is given a login ID and read through
 * result() and answer().
 */
#include "screens/busy_button.h"
#include "screens/forgot_password_dialog.h"
#include "screens/login_screen.h"
#include "screens/password_auth_card.h"
#include "screens/password_field.h"
#include "screens/progress_ring.h"
#include "screens/required_input_label.h"
#include "screens/screen_fixture.h"
#include "support/home_state_test_access.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace dovetrail::test {
namespace {

class SignIn : public ScreenTest {
protected:
    // The screen is built on the base's controller and, as a member of the derived fixture, is
    // destroyed before it.
    SignIn() : screen(state(), nullptr)
    {
        QObject::connect(&state(), &DesktopHomeState::changed, &screen, &LoginScreen::refresh);
        screen.resize(900, 900);
        screen.show();
        // Keyboard focus belongs to the active window, so the hasFocus() checks and the Tab walk
        // depend on this.
        QApplication::setActiveWindow(&screen);
    }

    PasswordAuthCard& card() { return *screen.card(); }
    // Key events go to the inner line edit, as a user's would, so the way from the widget to the
    // controller's input is tested as well.
    static void type(TextField* field, const QString& text) { QTest::keyClicks(field->edit(), text); }

    LoginScreen screen;
    const AppStrings en{QStringLiteral("en")};
};

// In both modes Tab goes from the first field down the card to its last button.
TEST_F(SignIn, TabWalksTheCardInReadingOrder)
{
    ASSERT_TRUE(QTest::qWaitForWindowActive(&screen));
    for (const bool registering : {false, true}) {
        // The mode is written straight into the session, which sends no signal; redraw() emits
        // changed so that the card follows.
        testAccess(state()).session().registerMode = registering;
        redraw();
        // The nickname field is hidden when signing in, so the walk starts at the login ID there.
        TextField* first = registering ? card().nicknameField() : card().loginIdField();
        first->setFocus(Qt::TabFocusReason);
        // A field can hand its focus to the line edit inside it, so the walk starts from the
        // widget that really has the focus.
        const QList<QWidget*> walked = tabWalk(QApplication::focusWidget());
        // An empty string means reading order; otherwise it names the two widgets out of order.
        // The two checks below keep a walk that ended too early from passing.
        EXPECT_EQ(outOfReadingOrder(walked), std::string()) << registering;
        EXPECT_TRUE(walked.contains(card().submitButton())) << registering;
        EXPECT_TRUE(walked.contains(card().modeButton())) << registering;
    }
}

TEST_F(SignIn, SwitchingModesChangesTheFieldsAndKeepsWhatWasTyped)
{
    EXPECT_EQ(card().title()->text(), en.loginTitle());
    EXPECT_FALSE(card().nicknameField()->isVisible());
    EXPECT_FALSE(card().emailField()->isVisible());
    EXPECT_FALSE(card().passwordConfirmField()->isVisible());
    EXPECT_TRUE(card().forgotPasswordButton()->isVisible());
    EXPECT_EQ(card().submitButton()->text(), en.login());
    EXPECT_EQ(card().modeButton()->text(), en.signUpTitle());
    type(card().loginIdField(), QStringLiteral("kim"));
    type(card().passwordField(), QStringLiteral("secret"));
    // The text must reach the controller while it is typed, without a submit.
    EXPECT_EQ(state().loginIdInput.text(), QStringLiteral("kim"));
    EXPECT_EQ(state().passwordInput.text(), QStringLiteral("secret"));

    QTest::mouseClick(card().modeButton(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(state().session().registerMode);
    EXPECT_EQ(card().title()->text(), en.signUpTitle());
    EXPECT_TRUE(card().nicknameField()->isVisible());
    EXPECT_TRUE(card().emailField()->isVisible());
    EXPECT_TRUE(card().passwordConfirmField()->isVisible());
    EXPECT_FALSE(card().forgotPasswordButton()->isVisible());
    EXPECT_EQ(card().submitButton()->text(), en.signUp());
    EXPECT_EQ(card().modeButton()->text(), en.alreadyAccount());
    // Nickname and e-mail above the login ID, the confirmation below the password.
    EXPECT_LT(card().emailField()->y(), card().loginIdField()->y());
    EXPECT_LT(card().nicknameField()->y(), card().emailField()->y());
    EXPECT_GT(card().passwordConfirmField()->y(), card().passwordField()->y());
    // Typed in a field that the next switch hides, to show that hiding it does not drop the text.
    type(card().nicknameField(), QStringLiteral("Kim"));

    QTest::mouseClick(card().modeButton(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(state().session().registerMode);
    EXPECT_TRUE(card().forgotPasswordButton()->isVisible());
    // Two switches later the line edits themselves still hold the text, not just the controller's
    // inputs.
    EXPECT_EQ(card().loginIdField()->edit()->text(), QStringLiteral("kim"));
    EXPECT_EQ(card().passwordField()->edit()->text(), QStringLiteral("secret"));
    // The nickname field is hidden again, so its text is read from the controller.
    EXPECT_EQ(state().nicknameInput.text(), QStringLiteral("Kim"));
}

TEST_F(SignIn, EnterMovesThroughThePlainInputsAndSubmitsFromAPassword)
{
    // Register mode shows all five inputs, so the whole chain can be followed: nickname, e-mail,
    // login ID, password.
    QTest::mouseClick(card().modeButton(), Qt::LeftButton);
    settle();
    card().nicknameField()->setFocus();
    QTest::keyClick(card().nicknameField()->edit(), Qt::Key_Return);
    EXPECT_TRUE(card().emailField()->edit()->hasFocus());
    QTest::keyClick(card().emailField()->edit(), Qt::Key_Return);
    EXPECT_TRUE(card().loginIdField()->edit()->hasFocus());
    QTest::keyClick(card().loginIdField()->edit(), Qt::Key_Return);
    EXPECT_TRUE(card().passwordField()->edit()->hasFocus());
    // A submit with empty inputs would have posted a notice, so none here means that Enter in the
    // plain inputs just moved the focus.
    EXPECT_TRUE(notices().isEmpty());

    // Empty inputs: login's own check answers with a notice, which shows that login ran.
    QTest::keyClick(card().passwordField()->edit(), Qt::Key_Return);
    // notices() counts the notices shown and those still waiting, so the number grows with each
    // attempt, 1, 2, 3, even if a later notice waits behind the first.
    EXPECT_EQ(notices().size(), 1);
    QTest::keyClick(card().passwordConfirmField()->edit(), Qt::Key_Return);
    EXPECT_EQ(notices().size(), 2);
    QTest::mouseClick(card().submitButton(), Qt::LeftButton);
    EXPECT_EQ(notices().size(), 3);
}

TEST_F(SignIn, BusyDisablesEveryActionAndShowsTheRing)
{
    testAccess(state()).operation().busy = true;
    redraw();
    EXPECT_FALSE(card().submitButton()->isEnabled());
    EXPECT_TRUE(card().submitButton()->ring()->isVisible());
    // The ring takes the place of the caption while the operation runs.
    EXPECT_TRUE(card().submitButton()->text().isEmpty());
    EXPECT_FALSE(card().modeButton()->isEnabled());
    EXPECT_FALSE(card().forgotPasswordButton()->isEnabled());

    card().passwordField()->setFocus();
    // Enter in a password field submits without the button, so a disabled button alone would not
    // stop it; the key is tried separately.
    QTest::keyClick(card().passwordField()->edit(), Qt::Key_Return);
    QTest::mouseClick(card().modeButton(), Qt::LeftButton);
    // Work that had started by mistake gets the chance to reach the view before the checks.
    settle();
    EXPECT_TRUE(home.view.events.isEmpty());
    EXPECT_FALSE(state().session().registerMode);

    // Ending the operation must bring back both the button's state and its caption, which was
    // emptied above.
    testAccess(state()).operation().busy = false;
    redraw();
    EXPECT_TRUE(card().submitButton()->isEnabled());
    EXPECT_FALSE(card().submitButton()->ring()->isVisible());
    EXPECT_EQ(card().submitButton()->text(), en.login());
}

TEST_F(SignIn, EachPasswordFieldTogglesOnlyItselfAndKeepsItsChoiceOverRedraws)
{
    // Register mode shows the password and its confirmation together, which is needed to see that
    // they do not affect each other.
    QTest::mouseClick(card().modeButton(), Qt::LeftButton);
    settle();
    PasswordField* password = card().passwordField();
    PasswordField* confirm = card().passwordConfirmField();
    for (PasswordField* field : {password, confirm}) {
        EXPECT_TRUE(field->obscured());
        EXPECT_EQ(field->edit()->echoMode(), QLineEdit::Password);
        EXPECT_EQ(field->toggle()->toolTip(), en.showPassword());
    }
    password->toggle()->trigger();
    // A refresh runs over both fields here and must not set the echo mode back to hidden.
    redraw();
    EXPECT_EQ(password->edit()->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(password->toggle()->toolTip(), en.hidePassword());
    EXPECT_EQ(confirm->edit()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(confirm->toggle()->toolTip(), en.showPassword());
}

TEST_F(SignIn, EveryLabelCarriesTheRedRequiredMarker)
{
    QTest::mouseClick(card().modeButton(), Qt::LeftButton);
    settle();
    const auto labels = card().findChildren<RequiredInputLabel*>();
    // Nickname, e-mail, login ID, password and confirmation have one label apiece.
    ASSERT_EQ(labels.size(), 5);
    for (const RequiredInputLabel* label : labels) {
        EXPECT_TRUE(label->text().contains(QStringLiteral("#dc2626; font-weight:900\"> *</span>"))) << label->text().toStdString();
        // A label holding nothing but the marker would pass the check above, so the caption is
        // checked too.
        EXPECT_FALSE(label->label().isEmpty());
    }
    const AppStrings en(QStringLiteral("en"));
    EXPECT_EQ(card().emailField()->label(), en.email());
    EXPECT_EQ(card().loginIdField()->label(), en.loginId());
}

TEST_F(SignIn, ForgotPasswordAsksWithTheTrimmedLoginId)
{
    state().loginIdInput.setText(QStringLiteral("  kim  "));
    QTest::mouseClick(card().forgotPasswordButton(), Qt::LeftButton);
    settle();
    // The trimming applies to the request alone: the view is asked for "kim", while the input
    // keeps its spaces.
    EXPECT_EQ(home.view.events, QStringList{QStringLiteral("askPasswordReset:kim")});
    EXPECT_EQ(state().loginIdInput.text(), QStringLiteral("  kim  "));
}

// Needs no login screen; the base class sets the interface language and resets it afterwards.
class ForgotPassword : public ScreenTest {};

TEST_F(ForgotPassword, EnterMovesToTheEmailAndThenAcceptsWithTrimmedValues)
{
    ForgotPasswordDialog dialog(QStringLiteral("  kim "));
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    // The spaces around the given login ID are already gone when the dialog opens.
    EXPECT_EQ(dialog.loginIdField()->edit()->text(), QStringLiteral("kim"));
    EXPECT_TRUE(dialog.emailField()->edit()->text().isEmpty());
    dialog.loginIdField()->setFocus();
    QTest::keyClick(dialog.loginIdField()->edit(), Qt::Key_Return);
    // Enter in the first field must not accept the dialog while the e-mail is still to be filled
    // in.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.emailField()->edit()->hasFocus());
    // The spaces are typed into the field on purpose; answer() has to leave them out.
    QTest::keyClicks(dialog.emailField()->edit(), QStringLiteral(" kim@example.test "));
    QTest::keyClick(dialog.emailField()->edit(), Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.answer(), std::make_pair(QStringLiteral("kim"), QStringLiteral("kim@example.test")));
}

TEST_F(ForgotPassword, RequestWithAnEmptyEmailStillAcceptsAndCancelRejects)
{
    ForgotPasswordDialog requested(QString{});
    requested.show();
    QTest::mouseClick(requested.requestButton(), Qt::LeftButton);
    EXPECT_EQ(requested.result(), QDialog::Accepted);
    // The dialog accepts empty fields and passes them on as they are. QString treats a null and an
    // empty text as equal, so either form satisfies this.
    EXPECT_EQ(requested.answer(), std::make_pair(QString(), QString()));

    ForgotPasswordDialog cancelled(QStringLiteral("kim"));
    cancelled.show();
    QTest::mouseClick(cancelled.cancelButton(), Qt::LeftButton);
    EXPECT_EQ(cancelled.result(), QDialog::Rejected);
}

}
}
