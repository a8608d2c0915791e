/*
 * Checks how the interface language is chosen, applied and saved. Pure functions turn language
 * tags into supported codes, pick the language in effect and order the fonts for it. The fixture
 * tests then go through the process-wide notifier, whose value drives languageInEffect() and
 * currentAppStrings(), and through setAppLocale(), which also writes the choice to a preference
 * store.
 */
#include "core/app_locale.h"
#include "core/credential_protector.h"
#include "core/preference_store.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

namespace dovetrail {
namespace {

// Wraps the code without checking that it is supported. The optional return type lets table rows
// and comparisons use it next to std::nullopt.
std::optional<AppLocale> locale(const char* code)
{
    return AppLocale{QString::fromLatin1(code)};
}

TEST(AppLocaleTest, LocaleFromLanguageCodeMatchesExactlyAfterTrimming)
{
    // Only surrounding blanks are forgiven: " ja " matches, while another case, a region suffix or
    // an unknown code gives none. A null string and a missing one are separate rows, since both
    // can stand for no saved choice.
    const std::vector<std::pair<std::optional<QString>, std::optional<AppLocale>>> cases{
        {QStringLiteral(" ja "), locale("ja")},
        {QStringLiteral("ko"), locale("ko")},
        {QStringLiteral("en"), locale("en")},
        {QStringLiteral("zh"), locale("zh")},
        {QStringLiteral("JA"), std::nullopt},
        {QStringLiteral("jp"), std::nullopt},
        {QStringLiteral("fr"), std::nullopt},
        {QStringLiteral("ko-KR"), std::nullopt},
        {QStringLiteral("  "), std::nullopt},
        {QString(), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& [code, expected] : cases)
        EXPECT_EQ(localeFromLanguageCode(code), expected)
            << code.value_or(QStringLiteral("<none>")).toStdString();
}

TEST(AppLocaleTest, LanguageCodeOfDropsScriptAndRegionAndReplacesDeprecatedCodes)
{
    // The tag is cut at the first separator and lowercased, and a deprecated code is then
    // replaced: "iw-IL" becomes "iw" and then "he". The result need not be a language the
    // application supports.
    const std::vector<std::pair<const char*, const char*>> cases{
        {"zh-Hant-TW", "zh"}, {"ko_KR", "ko"}, {"ko_KR.UTF-8", "ko"}, {"EN-us", "en"},
        {"ja", "ja"},         {"iw", "he"},    {"iw-IL", "he"},       {"in", "id"},
        {"ji", "yi"},         {"jw", "jv"},    {"mo", "ro"},
    };
    for (const auto& [tag, expected] : cases)
        EXPECT_EQ(languageCodeOf(QString::fromLatin1(tag)), QString::fromLatin1(expected)) << tag;
}

TEST(AppLocaleTest, ResolvesLanguageInEffect)
{
    struct Case {
        std::optional<AppLocale> chosen;
        QStringList system;
        const char* expected;
    };
    // A chosen locale wins outright. Otherwise the system list is read in order and the first
    // supported language is taken: "de-DE" is skipped and "ja-JP" gives "ja". "iw-IL" is skipped
    // too, so "en" follows. With no match or an empty list the result is "ko".
    const std::vector<Case> cases{
        {std::nullopt, {QStringLiteral("de-DE"), QStringLiteral("ja-JP")}, "ja"},
        {std::nullopt, {QStringLiteral("de-DE")}, "ko"},
        {std::nullopt, {}, "ko"},
        {std::nullopt, {QStringLiteral("zh-Hant-TW")}, "zh"},
        {std::nullopt, {QStringLiteral("ko-KR")}, "ko"},
        {std::nullopt, {QStringLiteral("iw-IL"), QStringLiteral("en")}, "en"},
        {std::nullopt, {QStringLiteral("en-US"), QStringLiteral("ko-KR")}, "en"},
        {locale("ja"), {QStringLiteral("en-US"), QStringLiteral("ko-KR")}, "ja"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resolveLanguageCode(c.chosen, c.system), QString::fromLatin1(c.expected))
            << c.system.join(u',').toStdString();
}

TEST(AppLocaleTest, FontOrderFollowsLanguage)
{
    // Shared by Korean, English and no choice. Japanese and Chinese move their own font to the
    // front and keep the others in this order, with Arial last.
    const QStringList koreanOrder{QStringLiteral("NotoSansKR"), QStringLiteral("NotoSansJP"),
                                  QStringLiteral("NotoSansSC"), QStringLiteral("Arial")};
    const std::vector<std::pair<std::optional<AppLocale>, QStringList>> cases{
        {locale("ko"), koreanOrder},
        {locale("en"), koreanOrder},
        {std::nullopt, koreanOrder},
        {locale("ja"),
         {QStringLiteral("NotoSansJP"), QStringLiteral("NotoSansKR"), QStringLiteral("NotoSansSC"),
          QStringLiteral("Arial")}},
        {locale("zh"),
         {QStringLiteral("NotoSansSC"), QStringLiteral("NotoSansKR"), QStringLiteral("NotoSansJP"),
          QStringLiteral("Arial")}},
    };
    for (const auto& [loc, expected] : cases) {
        const QString name = loc ? loc->languageCode : QStringLiteral("<none>");
        EXPECT_EQ(fontFallbackForLocale(loc), expected) << name.toStdString();
        // The single family must be the head of the fallback list, so the two functions cannot
        // drift apart.
        EXPECT_EQ(fontFamilyForLocale(loc), expected.first()) << name.toStdString();
    }
}

// The notifier is process-wide: each test leaves it as none, the state at start-up.
class AppLocaleNotifierTest : public testing::Test {
protected:
    // Resets before the test as well, so that a value left by other code in the same process
    // cannot hide or add a change.
    void SetUp() override { appLocaleNotifier().setValue(std::nullopt); }
    void TearDown() override { appLocaleNotifier().setValue(std::nullopt); }
};

TEST_F(AppLocaleNotifierTest, SignalsOnlyRealChanges)
{
    int changes = 0;
    const auto connection =
        QObject::connect(&appLocaleNotifier(), &AppLocaleNotifier::changed, [&] { ++changes; });
    appLocaleNotifier().setValue(locale("ja"));
    // The same value again must stay silent, so the count is still 1 below.
    appLocaleNotifier().setValue(locale("ja"));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(languageInEffect(), QStringLiteral("ja"));
    EXPECT_EQ(currentAppStrings().languageCode(), QStringLiteral("ja"));
    appLocaleNotifier().setValue(std::nullopt);
    EXPECT_EQ(changes, 2);
    QObject::disconnect(connection);
}

TEST_F(AppLocaleNotifierTest, SetAppLocaleSwitchesAndSavesTheChoice)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A database in a temporary directory keeps the test away from real preferences; the directory
    // is declared first and so outlives the store.
    const auto store = PreferenceStore::open(dir.filePath(QStringLiteral("prefs.db")),
                                             platformCredentialProtector(dir.path()));
    int changes = 0;
    const auto connection =
        QObject::connect(&appLocaleNotifier(), &AppLocaleNotifier::changed, [&] { ++changes; });

    setAppLocale(AppLocale{QStringLiteral("en")}, *store);

    // The lambda refers to a local counter while the notifier lives on. Without this, the reset
    // from "en" to none in TearDown() would call it after the counter is gone.
    QObject::disconnect(connection);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(appLocaleNotifier().value(), locale("en"));
    EXPECT_EQ(store->getString(QStringLiteral("language_code")), QStringLiteral("en"));
    EXPECT_EQ(fontFamilyForLocale(appLocaleNotifier().value()), QStringLiteral("NotoSansKR"));
}

}
}
