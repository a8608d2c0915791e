/*
 * Checks the message that the notification area shows when a user's operation ends.
 * operationTrayMessage turns a UserOperationEnd and the window's visibility into an optional
 * title, body and icon, and the tests compare these with words taken from AppStrings. The language
 * is process-wide state held by appLocaleNotifier, so the fixture sets it before a test and clears
 * it afterwards. A last test, outside the fixture, follows a click on such a message from
 * QSystemTrayIcon to the signal of TrayIcon.
 */
#include "app_icon.h"
#include "core/app_locale.h"
#include "core/fixed_texts.h"
#include "operation_tray_message.h"
#include "support/counted_text.h"
#include "tray_icon.h"

#include <QSet>
#include <QStringList>
#include <QSystemTrayIcon>

#include <gtest/gtest.h>

#include <optional>

namespace dovetrail::test {
namespace {

using Kind = UserOperationEnd::Kind;

class OperationTrayMessage : public testing::Test {
protected:
    void SetUp() override { appLocaleNotifier().setValue(AppLocale{QStringLiteral("en")}); }
    // Also runs after a failed assertion, so a test that switched to another language does not
    // pass it on to the next one in the process.
    void TearDown() override { appLocaleNotifier().setValue(std::nullopt); }
};

TEST_F(OperationTrayMessage, ShownOnlyWhileTheWindowIsHidden)
{
    // Rows that leave out kind expect the "finished" heading and the Information icon, so they
    // also pin down the default kind. Rows that leave out operation expect the general heading.
    struct Case {
        UserOperationEnd end;
        QString body;
        QSystemTrayIcon::MessageIcon icon;
    };
    // QString::arg fills the lowest-numbered marker first, so 3 goes into the first one and 1 into
    // the second.
    const QString syncLine = fixedTexts::syncDone.arg(3).arg(1) + fixedTexts::uploadedCount.arg(1);
    const QString expired = fixedTexts::sessionExpired;
    const QString noId = fixedTexts::noFolderId;
    const AppStrings en(QStringLiteral("en"));
    // Heading, line break, text. The row without a text expects the heading alone, with no line
    // break left at its end.
    const auto body = [](const QString& heading, const QString& text) { return heading + u'\n' + text; };
    const Case cases[] = {
        {{.text = syncLine, .operation = MemberOperation::syncNow}, body(en.operationFinished(MemberOperation::syncNow), syncLine),
         QSystemTrayIcon::Information},
        {{.operation = MemberOperation::syncNow}, en.operationFinished(MemberOperation::syncNow), QSystemTrayIcon::Information},
        {{.kind = Kind::stopped, .text = expired, .operation = MemberOperation::syncNow},
         body(en.operationStopped(MemberOperation::syncNow), expired), QSystemTrayIcon::Warning},
        {{.kind = Kind::failed, .text = noId, .operation = MemberOperation::syncNow},
         body(en.operationFailed(MemberOperation::syncNow), noId), QSystemTrayIcon::Critical},
        {{.text = fixedTexts::downloadDone + counted(2), .operation = MemberOperation::download},
         body(en.operationFinished(MemberOperation::download), fixedTexts::downloadDone + counted(2)), QSystemTrayIcon::Information},
        {{.kind = Kind::stopped, .text = QStringLiteral("x"), .operation = MemberOperation::download},
         body(en.operationStopped(MemberOperation::download), QStringLiteral("x")), QSystemTrayIcon::Warning},
        {{.kind = Kind::failed, .text = QStringLiteral("x"), .operation = MemberOperation::serverCleanup},
         body(en.operationFailed(MemberOperation::serverCleanup), QStringLiteral("x")), QSystemTrayIcon::Critical},
        {{.kind = Kind::stopped, .text = QStringLiteral("x"), .operation = MemberOperation::selectedDelete},
         body(en.operationStopped(MemberOperation::selectedDelete), QStringLiteral("x")), QSystemTrayIcon::Warning},
        // Any other user-started operation, or one that ended before it began its work.
        {{.text = QStringLiteral("x")}, body(en.operationFinished(), QStringLiteral("x")), QSystemTrayIcon::Information},
        {{.kind = Kind::failed, .text = noId}, body(en.operationFailed(), noId), QSystemTrayIcon::Critical},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        // The same end is asked about twice: with true for a visible window it gives no message,
        // with false it must give one.
        EXPECT_FALSE(operationTrayMessage(c.end, true).has_value());
        const std::optional<TrayMessage> message = operationTrayMessage(c.end, false);
        // Stops the test here, because the lines below dereference the optional.
        ASSERT_TRUE(message.has_value());
        EXPECT_EQ(message->title, en.operationMessageTitle());
        EXPECT_EQ(message->body, c.body);
        EXPECT_EQ(message->icon, c.icon);
    }
}

// Every heading is its own in each language, so no operation's end reads as another's.
TEST_F(OperationTrayMessage, EachLanguageHasItsOwnWords)
{
    // Listed by hand, so an operation added to the enum is not covered until it is added here too.
    const MemberOperation operations[] = {MemberOperation::syncNow, MemberOperation::download,
                                          MemberOperation::serverCleanup, MemberOperation::selectedDelete};
    // Kept outside the language loop, so a text shared by two languages fails just like one shared
    // by two operations. Each language adds 4 general texts and 4 for each of 4 operations, 20 in
    // all, which makes 80 different texts at the end.
    QSet<QString> seen;
    for (const char* code : {"en", "ko", "ja", "zh"}) {
        appLocaleNotifier().setValue(AppLocale{QString::fromLatin1(code)});
        // Fetched after the switch, so this also shows that currentAppStrings follows the
        // notifier.
        const AppStrings strings = currentAppStrings();
        QStringList texts{strings.operationMessageTitle(), strings.operationFinished(), strings.operationStopped(),
                          strings.operationFailed()};
        for (const MemberOperation operation : operations) {
            texts << strings.operationFinished(operation) << strings.operationStopped(operation)
                  << strings.operationFailed(operation) << strings.operationStopLine(operation);
        }
        for (const QString& text : std::as_const(texts)) {
            EXPECT_FALSE(text.isEmpty()) << code;
            EXPECT_FALSE(seen.contains(text)) << code << ' ' << text.toStdString();
            seen.insert(text);
        }
    }
    // The loop ended on "zh". operationTrayMessage gets no language as an argument, so Korean
    // words below prove that it reads the one in effect when it is called.
    appLocaleNotifier().setValue(AppLocale{QStringLiteral("ko")});
    const AppStrings ko(QStringLiteral("ko"));
    const UserOperationEnd failed{.kind = Kind::failed, .text = QStringLiteral("x")};
    EXPECT_EQ(operationTrayMessage(failed, false)->title, ko.operationMessageTitle());
    EXPECT_EQ(operationTrayMessage(failed, false)->body, ko.operationFailed() + QStringLiteral("\nx"));
    const UserOperationEnd synced{.text = QStringLiteral("x"), .operation = MemberOperation::syncNow};
    EXPECT_EQ(operationTrayMessage(synced, false)->body, ko.operationFinished(MemberOperation::syncNow) + QStringLiteral("\nx"));
}

TEST(TrayIcon, ClickOnAMessageAsksForTheWindow)
{
    TrayIcon tray(appIcon(), QStringLiteral("Dovetrail Desktop"));
    // Found as a child object, so the test depends on TrayIcon keeping its QSystemTrayIcon in its
    // own object tree.
    auto* icon = tray.findChild<QSystemTrayIcon*>();
    ASSERT_NE(icon, nullptr);
    int opened = 0;
    QObject::connect(&tray, &TrayIcon::openChosen, [&] { ++opened; });
    // Emitted by hand, since no real message can be clicked in a test.
    emit icon->messageClicked();
    EXPECT_EQ(opened, 1);
}

}
}
