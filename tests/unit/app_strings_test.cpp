/*
 * Tests the user interface texts in English, Korean, Japanese and Chinese. A table of accessor
 * pointers lets one test call each listed text in four AppStrings objects and judge the script it
 * is written in, with the small helpers deciding by code point ranges. The other tests cover the
 * choice by language code, texts with inserted values, line breaks, and AppStringsDelegate, which
 * reduces a locale code to one of the four languages or falls back to English.
 */
#include "core/app_strings.h"

#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace dovetrail {
namespace {

using Accessor = QString (AppStrings::*)() const;

// Texts without arguments, each with its name for failure messages. The translation test sees just
// what is listed here, so a new accessor has to be added by hand. Texts that take a value have
// another signature and do not fit the pointer type.
const std::vector<std::pair<const char*, Accessor>> fixedTexts{
    {"addFiles", &AppStrings::addFiles},
    {"alreadyAccount", &AppStrings::alreadyAccount},
    {"cancel", &AppStrings::cancel},
    {"changeFolder", &AppStrings::changeFolder},
    {"cleanServer", &AppStrings::cleanServer},
    {"clearSelection", &AppStrings::clearSelection},
    {"companyName", &AppStrings::companyName},
    {"conflictCopy", &AppStrings::conflictCopy},
    {"copy", &AppStrings::copy},
    {"downloadFromServer", &AppStrings::downloadFromServer},
    {"dragFiles", &AppStrings::dragFiles},
    {"dropToAdd", &AppStrings::dropToAdd},
    {"dropWorkflow", &AppStrings::dropWorkflow},
    {"email", &AppStrings::email},
    {"emailSupport", &AppStrings::emailSupport},
    {"folderPrepared", &AppStrings::folderPrepared},
    {"forgotPassword", &AppStrings::forgotPassword},
    {"forgotPasswordMessage", &AppStrings::forgotPasswordMessage},
    {"forgotPasswordSubmit", &AppStrings::forgotPasswordSubmit},
    {"forgotPasswordTitle", &AppStrings::forgotPasswordTitle},
    {"groupStorage", &AppStrings::groupStorage},
    {"hidePassword", &AppStrings::hidePassword},
    {"language", &AppStrings::language},
    {"loadGroups", &AppStrings::loadGroups},
    {"loadingGroups", &AppStrings::loadingGroups},
    {"localFolder", &AppStrings::localFolder},
    {"localStorage", &AppStrings::localStorage},
    {"login", &AppStrings::login},
    {"loginAccount", &AppStrings::loginAccount},
    {"loginId", &AppStrings::loginId},
    {"loginTagline", &AppStrings::loginTagline},
    {"loginTitle", &AppStrings::loginTitle},
    {"logout", &AppStrings::logout},
    {"myGroups", &AppStrings::myGroups},
    {"myStorage", &AppStrings::myStorage},
    {"name", &AppStrings::name},
    {"navLogs", &AppStrings::navLogs},
    {"navTransfer", &AppStrings::navTransfer},
    {"noGroups", &AppStrings::noGroups},
    {"noLocalFiles", &AppStrings::noLocalFiles},
    {"openLogFolder", &AppStrings::openLogFolder},
    {"logNoticeMark", &AppStrings::logNoticeMark},
    {"password", &AppStrings::password},
    {"passwordConfirm", &AppStrings::passwordConfirm},
    {"process", &AppStrings::process},
    {"showPassword", &AppStrings::showPassword},
    {"signUp", &AppStrings::signUp},
    {"signUpTitle", &AppStrings::signUpTitle},
    {"startAtLogin", &AppStrings::startAtLogin},
    {"startAtLoginFailed", &AppStrings::startAtLoginFailed},
    {"syncing", &AppStrings::syncing},
    {"syncNow", &AppStrings::syncNow},
    {"termsNotice", &AppStrings::termsNotice},
};

// The range U+AC00 to U+D7A3 holds the complete Korean syllables. One of them is enough, so Korean
// texts may also contain Latin words or digits.
bool hasHangul(const QString& text)
{
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= 0xAC00 && c.unicode() <= 0xD7A3; });
}

// The range covers the hiragana and katakana blocks. It also includes the katakana middle dot
// U+30FB, so a Chinese text must use another dot, such as the U+00B7 character.
bool hasKana(const QString& text)
{
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= 0x3040 && c.unicode() <= 0x30FF; });
}

// True for an empty text as well, which is why the English text is checked for emptiness
// separately. In the other languages an empty text fails because it counts as ASCII or lacks
// Hangul.
bool isAscii(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// Every key has four distinct texts, each in its own script, so a translation passed in the
// wrong position of t() or a missing one shows up here.
TEST(AppStringsTest, EveryKeyHasItsFourTranslations)
{
    const AppStrings en(QStringLiteral("en"));
    const AppStrings ko(QStringLiteral("ko"));
    const AppStrings ja(QStringLiteral("ja"));
    const AppStrings zh(QStringLiteral("zh"));
    for (const auto& [key, text] : fixedTexts) {
        // Adds the accessor's name to any failure inside this round of the loop, since the checks
        // themselves show just the text.
        SCOPED_TRACE(key);
        const QString e = (en.*text)();
        const QString k = (ko.*text)();
        const QString j = (ja.*text)();
        const QString c = (zh.*text)();
        EXPECT_FALSE(e.isEmpty());
        EXPECT_TRUE(isAscii(e)) << e.toStdString();
        EXPECT_TRUE(hasHangul(k)) << k.toStdString();
        // Kana is not required, because a Japanese text may consist of kanji alone. A swap with
        // Chinese shows up in the next check when the Japanese text has kana.
        EXPECT_FALSE(isAscii(j) || hasHangul(j)) << j.toStdString();
        EXPECT_FALSE(isAscii(c) || hasHangul(c) || hasKana(c)) << c.toStdString();
        // Catches one text being used for both languages, which the script checks let through if
        // it is written in Chinese characters alone.
        EXPECT_NE(j, c);
    }
}

TEST(AppStringsTest, ChoosesTextByLanguageCode)
{
    const std::vector<std::pair<QString, QString>> cases{
        {QStringLiteral("en"), QStringLiteral("E")}, {QStringLiteral("ko"), QStringLiteral("K")},
        {QStringLiteral("ja"), QStringLiteral("J")}, {QStringLiteral("zh"), QStringLiteral("C")},
        {QStringLiteral("fr"), QStringLiteral("E")}, {QString(), QStringLiteral("E")},
    };
    for (const auto& [code, expected] : cases) {
        const AppStrings strings(code);
        // The parameters of t() come in the order English, Japanese, Korean, Chinese, which
        // differs from the order of the table above. An unknown or empty code gives the English
        // text.
        EXPECT_EQ(strings.t(QStringLiteral("E"), QStringLiteral("J"), QStringLiteral("K"),
                            QStringLiteral("C")),
                  expected)
            << code.toStdString();
    }
}

TEST(AppStringsTest, InsertsValuesBetweenThePieces)
{
    const AppStrings en(QStringLiteral("en"));
    const AppStrings ko(QStringLiteral("ko"));
    const AppStrings ja(QStringLiteral("ja"));
    const AppStrings zh(QStringLiteral("zh"));
    EXPECT_EQ(en.fileCount(0), QStringLiteral("0 files"));
    EXPECT_EQ(ko.fileCount(0), QStringLiteral("파일 0개"));
    // English has a singular for exactly 1, while 0 takes the plural.
    EXPECT_EQ(en.fileCount(1), QStringLiteral("1 file"));
    EXPECT_EQ(en.selectedDelete(3), QStringLiteral("Delete selected (3)"));
    // The brackets and the counter after the number belong to the translation, so each language
    // places the value in its own pieces.
    EXPECT_EQ(ja.selectedDelete(3), QStringLiteral("選択削除（3件）"));
    const QString path = QStringLiteral("/docs/a.txt");
    EXPECT_EQ(en.syncedByMe(path), QStringLiteral("Uploaded by me · /docs/a.txt"));
    EXPECT_EQ(zh.syncedByMe(path), QStringLiteral("我上传的同步文件 · /docs/a.txt"));
}

TEST(AppStringsTest, TermsNoticeBreaksExceptInChinese)
{
    // Exactly one line break is expected in these three languages, so a second one fails as much
    // as none.
    for (const char* code : {"en", "ko", "ja"})
        EXPECT_EQ(AppStrings(QString::fromLatin1(code)).termsNotice().count(u'\n'), 1) << code;
    EXPECT_FALSE(AppStrings(QStringLiteral("zh")).termsNotice().contains(u'\n'));
}

TEST(AppStringsTest, DelegateFallsBackToEnglish)
{
    // Codes may carry a script or region after a hyphen or an underscore; the language in front
    // decides. The country code jp is not the language code ja and is refused.
    for (const char* code : {"ko", "en", "ja", "zh", "zh-Hant-TW", "ko_KR"})
        EXPECT_TRUE(AppStringsDelegate::isSupported(QString::fromLatin1(code))) << code;
    for (const char* code : {"de", "fr-FR", "jp", ""})
        EXPECT_FALSE(AppStringsDelegate::isSupported(QString::fromLatin1(code))) << code;

    EXPECT_EQ(AppStringsDelegate::load(QStringLiteral("ja")).languageCode(), QStringLiteral("ja"));
    // The loaded object keeps the bare language, zh, and not the full locale code. AppStrings can
    // then compare it with its four codes.
    EXPECT_EQ(AppStringsDelegate::load(QStringLiteral("zh-Hant-TW")).languageCode(),
              QStringLiteral("zh"));
    // An unsupported code is replaced by en already on loading, so languageCode() names the
    // language really shown.
    EXPECT_EQ(AppStringsDelegate::load(QStringLiteral("de")).languageCode(), QStringLiteral("en"));
    EXPECT_EQ(AppStringsDelegate::load(QStringLiteral("de")).cancel(), QStringLiteral("Cancel"));
    EXPECT_FALSE(AppStringsDelegate::shouldReload());
}

}
}
