/*
 * Decides which of the supported languages the interface and its fonts use. The chosen locale sits
 * in one process-wide notifier; when it is empty, the system's language list is searched instead.
 * Strings and font order both go through resolveLanguageCode(), so they follow the same choice,
 * except that English leaves the font order to the system's languages.
 */
#include "core/app_locale.h"

#include "core/preference_store.h"

#include <QHash>
#include <QLocale>

#include <utility>

namespace dovetrail {

const QStringList& supportedLanguageCodes()
{
    static const QStringList codes{QStringLiteral("ko"), QStringLiteral("en"),
                                   QStringLiteral("ja"), QStringLiteral("zh")};
    return codes;
}

QString languageCodeOf(const QString& tag)
{
    static const QHash<QString, QString> replaced{
        {QStringLiteral("iw"), QStringLiteral("he")}, {QStringLiteral("in"), QStringLiteral("id")},
        {QStringLiteral("ji"), QStringLiteral("yi")}, {QStringLiteral("jw"), QStringLiteral("jv")},
        {QStringLiteral("mo"), QStringLiteral("ro")},
    };
    // POSIX names may carry an encoding or modifier ("ko_KR.UTF-8", "de_DE@euro").
    qsizetype end = 0;
    // Stops at the first separator of any kind: "ko_KR.UTF-8" gives "ko", and "zh-Hant-TW" gives
    // "zh", so script and region play no part.
    while (end < tag.size() && !QStringView(u"-_.@").contains(tag.at(end)))
        ++end;
    const QString code = tag.left(end).trimmed().toLower();
    return replaced.value(code, code);
}

std::optional<AppLocale> localeFromLanguageCode(const std::optional<QString>& code)
{
    if (!code)
        return std::nullopt;
    const QString trimmed = code->trimmed();
    if (trimmed.isEmpty() || !supportedLanguageCodes().contains(trimmed))
        return std::nullopt;
    return AppLocale{trimmed};
}

void AppLocaleNotifier::setValue(std::optional<AppLocale> value)
{
    // Setting the same locale again emits nothing, which spares the listeners a needless rebuild.
    if (value == value_)
        return;
    value_ = std::move(value);
    emit changed();
}

AppLocaleNotifier& appLocaleNotifier()
{
    static AppLocaleNotifier notifier;
    return notifier;
}

QString resolveLanguageCode(const std::optional<AppLocale>& chosen,
                            const QStringList& systemLanguages)
{
    if (chosen)
        return chosen->languageCode;
    // The user's order of preference counts, not the order of the supported codes: {"fr-FR",
    // "ja-JP", "ko-KR"} skips French and gives "ja".
    for (const QString& tag : systemLanguages) {
        const QString code = languageCodeOf(tag);
        if (supportedLanguageCodes().contains(code))
            return code;
    }
    return supportedLanguageCodes().first();
}

QString languageInEffect()
{
    return resolveLanguageCode(appLocaleNotifier().value(), QLocale::system().uiLanguages());
}

AppStrings currentAppStrings()
{
    return AppStringsDelegate::load(languageInEffect());
}

void setAppLocale(const AppLocale& locale, PreferenceStore& store)
{
    appLocaleNotifier().setValue(locale);
    store.setString(QStringLiteral("language_code"), locale.languageCode);
}

QStringList fontFallbackForLocale(const std::optional<AppLocale>& locale, const QStringList& systemLanguages)
{
    const QString kr = QStringLiteral("NotoSansKR");
    const QString jp = QStringLiteral("NotoSansJP");
    const QString sc = QStringLiteral("NotoSansSC");
    const QString arial = QStringLiteral("Arial");
    // With English chosen on a system set to {"ja-JP"}, the code goes from "en" to "ja" and
    // NotoSansJP leads; on {"en-US"} it stays "en" and takes the Korean order.
    QString code = resolveLanguageCode(locale, systemLanguages);
    // English has no Han characters of its own: those in group and file names take the forms of
    // the system's language.
    if (code == QLatin1String("en"))
        code = resolveLanguageCode(std::nullopt, systemLanguages);
    if (code == QLatin1String("ja"))
        return {jp, kr, sc, arial};
    if (code == QLatin1String("zh"))
        return {sc, kr, jp, arial};
    // Korean order for Korean, English and anything else.
    return {kr, jp, sc, arial};
}

QStringList fontFallbackForLocale(const std::optional<AppLocale>& locale)
{
    return fontFallbackForLocale(locale, QLocale::system().uiLanguages());
}

QString fontFamilyForLocale(const std::optional<AppLocale>& locale)
{
    return fontFallbackForLocale(locale).first();
}

}
