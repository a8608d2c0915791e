/*
 * Checks the order of the font families that fontFallbackForLocale returns for a saved app
 * language and the system's language list. One table holds the cases and a single loop runs them,
 * printing the case's name on a mismatch. A saved Korean or Japanese decides alone. With English
 * or nothing saved the system's list is asked, and the Korean order is the answer when that list
 * names no CJK language.
 */
#include "core/app_locale.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <optional>

namespace dovetrail {
namespace {

struct FontOrderCase {
    const char* name;
    std::optional<AppLocale> chosen;
    QStringList systemLanguages;
    QStringList expected;
};

// The Han characters shared by the three CJK languages take their glyph forms from the first
// family that has them, so the language in effect must put its own family first.
TEST(FontOrder, ChosenLanguageElseTheSystemsLanguageComesFirst)
{
    const QString kr = QStringLiteral("NotoSansKR");
    const QString jp = QStringLiteral("NotoSansJP");
    const QString sc = QStringLiteral("NotoSansSC");
    const QString arial = QStringLiteral("Arial");
    // Only the front family changes between these lists: the other two keep the order Korean,
    // Japanese, Chinese, and Arial stays last.
    const QStringList korean{kr, jp, sc, arial};
    const QStringList japanese{jp, kr, sc, arial};
    const QStringList chinese{sc, kr, jp, arial};
    const AppLocale ko{QStringLiteral("ko")};
    const AppLocale en{QStringLiteral("en")};
    // The language part of a tag decides, as ja-JP and ja_JP.UTF-8 show. In de-DE, zh-TW, ja-JP
    // the first is skipped and zh-TW decides, so Chinese leads although Japanese is listed too.
    const FontOrderCase cases[] = {
        {"nothing saved, Japanese system", std::nullopt, {QStringLiteral("ja-JP")}, japanese},
        {"nothing saved, Chinese system", std::nullopt, {QStringLiteral("zh-Hans-CN"), QStringLiteral("zh")}, chinese},
        {"nothing saved, POSIX Japanese", std::nullopt, {QStringLiteral("ja_JP.UTF-8")}, japanese},
        {"nothing saved, first supported language counts", std::nullopt,
         {QStringLiteral("de-DE"), QStringLiteral("zh-TW"), QStringLiteral("ja-JP")}, chinese},
        {"nothing saved, Korean system", std::nullopt, {QStringLiteral("ko-KR")}, korean},
        {"nothing saved, English system", std::nullopt, {QStringLiteral("en-US")}, korean},
        {"nothing saved, unsupported system", std::nullopt, {QStringLiteral("fr-FR")}, korean},
        {"saved Korean on a Japanese system", ko, {QStringLiteral("ja-JP")}, korean},
        {"saved English on a Chinese system", en, {QStringLiteral("zh-CN")}, chinese},
        {"saved English on an English system", en, {QStringLiteral("en-GB")}, korean},
        {"saved Japanese on a Korean system", AppLocale{QStringLiteral("ja")}, {QStringLiteral("ko-KR")}, japanese},
    };
    for (const FontOrderCase& c : cases)
        EXPECT_EQ(fontFallbackForLocale(c.chosen, c.systemLanguages), c.expected) << c.name;
}

}
}
