/*
 * Checks which tray message a finished user operation produces, and that clicking a message asks
 * for the window. The expected texts depend on the program-wide locale notifier, so the fixture
 * sets English before each of its tests and clears the value afterwards; one test switches
 * languages in between. Message cases call operationTrayMessage directly, while the click case
 * drives a real TrayIcon through the QSystemTrayIcon it owns.
 */
#include "app_icon.h"
#include "core/app_locale.h"
#include "operation_tray_message.h"
#include "tray_icon.h"

#include <QSet>
#include <QSystemTrayIcon>

#include <gtest/gtest.h>

#include <optional>

namespace dovetrail::test {
namespace {

using Kind = UserOperationEnd::Kind;

class OperationTrayMessage : public testing::Test {
protected:
    void SetUp() override { appLocaleNotifier().setValue(AppLocale{QStringLiteral("en")}); }
    // The notifier outlives the test, so a language left set here would carry over into later
    // tests.
    void TearDown() override { appLocaleNotifier().setValue(std::nullopt); }
};

TEST_F(OperationTrayMessage, ShownOnlyWhileTheWindowIsHidden)
{
    struct Case {
        UserOperationEnd end;
        QString body;
        QSystemTrayIcon::MessageIcon icon;
    };
    // The detail is passed on as it stands, under a headline in the current language. An empty
    // detail gives the headline alone, with no trailing line break.
    const Case cases[] = {
        {{Kind::completed, QStringLiteral("지금 동기화 완료: 로컬 파일 3개, 변경 1개, 업로드 1개")},
         QStringLiteral("Sync finished\n지금 동기화 완료: 로컬 파일 3개, 변경 1개, 업로드 1개"), QSystemTrayIcon::Information},
        {{Kind::completed, QString()}, QStringLiteral("Sync finished"), QSystemTrayIcon::Information},
        {{Kind::stopped, QStringLiteral("로그인이 만료되었습니다. 다시 로그인해주세요.")},
         QStringLiteral("Stopped\n로그인이 만료되었습니다. 다시 로그인해주세요."), QSystemTrayIcon::Warning},
        {{Kind::failed, QStringLiteral("폴더 ID가 응답에 없습니다.")},
         QStringLiteral("Failed\n폴더 ID가 응답에 없습니다."), QSystemTrayIcon::Critical},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        EXPECT_FALSE(operationTrayMessage(c.end, true).has_value());
        const std::optional<TrayMessage> message = operationTrayMessage(c.end, false);
        // Stops here on an empty result, because the lines below dereference it.
        ASSERT_TRUE(message.has_value());
        EXPECT_EQ(message->title, QStringLiteral("Dovetrail activity"));
        EXPECT_EQ(message->body, c.body);
        EXPECT_EQ(message->icon, c.icon);
    }
}

TEST_F(OperationTrayMessage, EachLanguageHasItsOwnWords)
{
    // One set serves all languages and all four texts, so a wording left untranslated in one
    // language turns up as a duplicate: 4 codes times 4 texts must give 16 different strings.
    QSet<QString> seen;
    for (const char* code : {"en", "ko", "ja", "zh"}) {
        appLocaleNotifier().setValue(AppLocale{QString::fromLatin1(code)});
        const AppStrings strings = currentAppStrings();
        const QString texts[] = {strings.operationMessageTitle(), strings.operationFinished(),
                                 strings.operationStopped(), strings.operationFailed()};
        for (const QString& text : texts) {
            EXPECT_FALSE(text.isEmpty()) << code;
            EXPECT_FALSE(seen.contains(text)) << code << ' ' << text.toStdString();
            seen.insert(text);
        }
    }
    appLocaleNotifier().setValue(AppLocale{QStringLiteral("ko")});
    const UserOperationEnd failed{Kind::failed, QStringLiteral("x")};
    EXPECT_EQ(operationTrayMessage(failed, false)->title, QStringLiteral("Dovetrail 활동"));
    EXPECT_EQ(operationTrayMessage(failed, false)->body, QStringLiteral("실패\nx"));
}

TEST(TrayIcon, ClickOnAMessageAsksForTheWindow)
{
    TrayIcon tray(appIcon(), QStringLiteral("Dovetrail Desktop"));
    auto* icon = tray.findChild<QSystemTrayIcon*>();
    ASSERT_NE(icon, nullptr);
    int opened = 0;
    QObject::connect(&tray, &TrayIcon::openChosen, [&] { ++opened; });
    // Emitting the signal by hand needs neither a visible message nor a notification area.
    emit icon->messageClicked();
    EXPECT_EQ(opened, 1);
}

}
}
