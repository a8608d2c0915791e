#pragma once

#include "core/app_locale.h"

#include <QFont>
#include <QString>

#include <optional>

class QWidget;

namespace dovetrail {

// Text is drawn at this size in pixels whatever the system's text-size setting is.
inline constexpr int bodyTextPixels = 14;

// The look of the application for one interface language: the font (primary family, then the
// fallbacks that keep every script printable) and one style sheet built from the palette.
struct AppTheme {
    QFont font;
    QString styleSheet;
};

AppTheme buildAppTheme(const std::optional<AppLocale>& locale);

// Maps the named families of the font lists to the families installed here (once per process).
void installFontSubstitutions();

// Gives the page the font and theme of the locale.
void wrapPlatformDesign(QWidget& page, const std::optional<AppLocale>& locale);

// A size and weight on top of the inherited family, so a language change still reaches the text.
void setTextStyle(QWidget* widget, int pixelSize, QFont::Weight weight = QFont::Normal);

// Style-sheet classes the theme knows: a QPushButton's "kind" and a label's "tone".
inline constexpr char kindProperty[] = "kind";
inline constexpr char toneProperty[] = "tone";

}
