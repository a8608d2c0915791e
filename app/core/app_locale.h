#pragma once

#include "core/app_strings.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace dovetrail {

class PreferenceStore;

// An interface language the user chose; only the language code counts.
struct AppLocale {
    QString languageCode;

    bool operator==(const AppLocale&) const = default;
};

// "ko", "en", "ja", "zh": Korean first, since it is what an unmatched system falls back to.
const QStringList& supportedLanguageCodes();

// The language subtag of a BCP 47 or POSIX tag, lower-cased, with deprecated codes replaced
// by their current ones, so that "iw-IL" and "he" compare equal.
QString languageCodeOf(const QString& tag);

// The supported locale that a saved code names, or none. The match is exact after trimming:
// a saved value in another case or form is treated as no choice.
std::optional<AppLocale> localeFromLanguageCode(const std::optional<QString>& code);

// The process-wide chosen locale; none means the system's languages decide. The screens
// rebuild on changed().
class AppLocaleNotifier : public QObject {
    Q_OBJECT

public:
    const std::optional<AppLocale>& value() const { return value_; }
    void setValue(std::optional<AppLocale> value);

signals:
    void changed();

private:
    std::optional<AppLocale> value_;
};

AppLocaleNotifier& appLocaleNotifier();

// The chosen locale's code, else the first of the system's languages whose language code is
// supported, else "ko".
QString resolveLanguageCode(const std::optional<AppLocale>& chosen,
                            const QStringList& systemLanguages);
QString languageInEffect();
AppStrings currentAppStrings();

// Switches the interface at once, then saves the choice; errors of the store reach the caller.
void setAppLocale(const AppLocale& locale, PreferenceStore& store);

// The primary family first, then fallbacks that keep every script of the four languages
// printable whatever language is chosen. Without a chosen locale, or with English, the system's
// languages decide, so Han characters on a Japanese or Chinese system take that language's forms.
QStringList fontFallbackForLocale(const std::optional<AppLocale>& locale, const QStringList& systemLanguages);
QStringList fontFallbackForLocale(const std::optional<AppLocale>& locale);
QString fontFamilyForLocale(const std::optional<AppLocale>& locale);

}
