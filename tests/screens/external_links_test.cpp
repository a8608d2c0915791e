/*
 * Checks that addresses leaving the application stay whole whatever the member's data contains. It
 * goes from the inside out: the percent-encoding, the mail link built with it, and then the
 * controller's two link actions, whose calls the test view records as texts. The last test
 * compares with a link from the same builder, so it relies on the first two for the encoding
 * itself.
 */
#include "build_config.h"
#include "screens/screen_fixture.h"
#include "service/support_mail_link.h"
#include "support/home_state_test_access.h"

#include <QUrl>

namespace dovetrail::test {
namespace {

TEST(SupportMailLink, EncodesEverythingButTheUnreservedMarks)
{
    EXPECT_EQ(encodeUriComponent(QStringLiteral("Az09-_.!~*'()")), QStringLiteral("Az09-_.!~*'()"));
    // A space must become %20 and not a plus sign, which a mail program would show as a plus.
    EXPECT_EQ(encodeUriComponent(QStringLiteral(" &=?/#+%\n")), QStringLiteral("%20%26%3D%3F%2F%23%2B%25%0A"));
    // Two-byte and three-byte UTF-8 forms, upper-case hex.
    EXPECT_EQ(encodeUriComponent(QString::fromUtf8("\xC2\xB7\xEA\xB0\x80")), QStringLiteral("%C2%B7%EA%B0%80"));
}

TEST(SupportMailLink, CarriesBothHeadingsAlsoWithoutLabelAndMember)
{
    const QString link = supportMailLink(QStringLiteral("help@example.test"), std::nullopt, std::nullopt,
                                         QStringLiteral("v1.0.0+1"));
    ASSERT_TRUE(link.startsWith(QStringLiteral("mailto:help@example.test?subject=")));
    const QUrl url = QUrl::fromEncoded(link.toUtf8(), QUrl::StrictMode);
    ASSERT_TRUE(url.isValid());
    // The body is cut out while still encoded, 6 being the length of "&body=". Decoding first
    // would turn an encoded & in a value into something that looks like a separator.
    const QString body = link.mid(link.indexOf(QStringLiteral("&body=")) + 6);
    const QString decoded = QUrl::fromPercentEncoding(body.toUtf8());
    const QStringList lines = decoded.split(QLatin1Char('\n'));
    // Stops the test here if lines are missing, since the checks below read them by index.
    ASSERT_GE(lines.size(), 5);
    // "account: " and "member number: " with empty values, then the version.
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(": ")));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(": ")));
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral(": v1.0.0+1")));
    // A bare space would break the address, and a bare & would end the body and start another
    // field.
    EXPECT_FALSE(body.contains(QLatin1Char(' ')));
    EXPECT_FALSE(body.contains(QLatin1Char('&')));

    // The label holds an & of its own, which has to come back as part of the first line.
    const QString named = supportMailLink(QStringLiteral("help@example.test"), QStringLiteral("Kim & Lee"), 42,
                                          QStringLiteral("v2"));
    const QString namedBody = QUrl::fromPercentEncoding(named.mid(named.indexOf(QStringLiteral("&body=")) + 6).toUtf8());
    EXPECT_TRUE(namedBody.split(QLatin1Char('\n'))[0].endsWith(QStringLiteral(": Kim & Lee")));
    EXPECT_TRUE(namedBody.split(QLatin1Char('\n'))[1].endsWith(QStringLiteral(": 42")));
}

class ExternalLinks : public ScreenTest {};

TEST_F(ExternalLinks, SupportAndSiteLinksGoToThePlatformOpenerWhole)
{
    // The quote, the spaces and the & must not split the link on its way to the opener.
    testAccess(state()).session().userLabel = QStringLiteral("kim\" & calc");
    testAccess(state()).session().memberId = 7;
    testAccess(state()).page().appVersionLabel = QStringLiteral("v1.0.0+1");
    state().contactSupport();
    state().openCompanySite();
    // Two actions, two calls: a link cut in pieces would add events, and the indexes below need
    // both.
    ASSERT_EQ(home.view.events.size(), 2);
    const QString expectedMail = supportMailLink(QString::fromUtf8(buildConfig::supportEmail),
                                                 state().session().userLabel, 7, QStringLiteral("v1.0.0+1"));
    EXPECT_EQ(home.view.events[0], QStringLiteral("openUrl:") + expectedMail);
    EXPECT_EQ(home.view.events[1], QStringLiteral("openUrl:") + QString::fromUtf8(buildConfig::companySite));
}

}
}
