/*
 * Puts a yes-or-no question to the home screen, closes the dialog in four ways and checks that a
 * yes comes from the confirming button alone. ask() is a coroutine that pauses while the dialog is
 * open and stores the answer once it closes, so the test turns the event loop first until the
 * dialog exists and then until the answer is there.
 */
#include "core/app_locale.h"
#include "screens/confirm_dialog.h"
#include "screens/desktop_home.h"
#include "support/run_task.h"
#include "support/test_home.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace dovetrail::test {
namespace {

// The request is taken by value so that it lives in the coroutine across the pause. The home and
// the answer are pointers, so both must outlive the question.
QCoro::Task<> ask(DesktopHome* home, ConfirmationRequest request, std::optional<bool>* answer)
{
    *answer = co_await home->askConfirmation(std::move(request));
}

// The home screen answering the controller's yes-or-no questions with its dialog.
class Confirmation : public testing::Test {
protected:
    Confirmation()
    {
        appLocaleNotifier().setValue(AppLocale{QStringLiteral("en")});
        HomeServices services;
        services.preferences = temp.store;
        home = std::make_unique<DesktopHome>(services);
        home->resize(1180, 760);
        home->show();
        QApplication::processEvents();
    }
    ~Confirmation() override { appLocaleNotifier().setValue(std::nullopt); }

    const ConfirmationRequest request{QStringLiteral("Clean up"), QStringLiteral("Remove the files?"),
                                      QStringLiteral("Keep"), QStringLiteral("Remove")};
    // Declared before the home, so the preference store is still there while the home is
    // destroyed.
    TempStore temp;
    std::unique_ptr<DesktopHome> home;
};

TEST_F(Confirmation, OnlyTheConfirmingButtonAnswersYes)
{
    struct Case {
        const char* name;
        std::function<void(ConfirmDialog*)> close;
        bool answer;
    };
    // Closing the window and pressing Escape give no explicit choice, and both must count as a no.
    const std::vector<Case> cases{
        {"confirm button", [](ConfirmDialog* d) { QTest::mouseClick(d->confirmButton(), Qt::LeftButton); }, true},
        {"cancel button", [](ConfirmDialog* d) { QTest::mouseClick(d->cancelButton(), Qt::LeftButton); }, false},
        {"window closed", [](ConfirmDialog* d) { d->close(); }, false},
        {"escape", [](ConfirmDialog* d) { QTest::keyClick(d, Qt::Key_Escape); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Empty means not answered yet, which a plain bool could not tell apart from a no.
        std::optional<bool> answer;
        QCoro::Task<> asking = ask(home.get(), request, &answer);
        ASSERT_TRUE(waitUntil([&] { return home->confirmationDialog() != nullptr; }));
        ConfirmDialog* dialog = home->confirmationDialog();
        EXPECT_TRUE(dialog->isModal());
        EXPECT_EQ(dialog->windowTitle(), request.title);
        QStringList texts;
        for (const QLabel* label : dialog->findChildren<QLabel*>())
            texts << label->text();
        EXPECT_TRUE(texts.contains(request.title));
        EXPECT_TRUE(texts.contains(request.message));
        EXPECT_EQ(dialog->cancelButton()->text(), request.cancelLabel);
        EXPECT_EQ(dialog->confirmButton()->text(), request.confirmLabel);
        // Shown, the dialog puts the focus on the button that keeps the files: Space or Enter
        // pressed at once removes nothing. Tab then reaches the removing one.
        QApplication::setActiveWindow(dialog);
        ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() != nullptr; }));
        EXPECT_EQ(QApplication::focusWidget(), dialog->cancelButton());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), dialog->confirmButton());
        // The Tab above left the focus on the removing button. Putting it back lets each way of
        // closing start from the state the member first sees.
        dialog->cancelButton()->setFocus(Qt::TabFocusReason);

        c.close(dialog);
        ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
        EXPECT_EQ(*answer, c.answer);
        // The next pass waits for a dialog to exist, so the old one has to be gone first or that
        // wait would end on it at once.
        EXPECT_TRUE(waitUntil([&] { return home->confirmationDialog() == nullptr; }));
    }
}

}
}
