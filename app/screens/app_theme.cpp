/*
 * Builds the application's look for an interface language and applies it. The language decides
 * only the font; the style sheet is the same for every locale, made by writing the palette's
 * colours into a template. wrapPlatformDesign is the step that ties it together: it registers the
 * font substitutes, builds the theme, sets the font for the whole process and the sheet on one
 * page. The sheet cascades from that page to its children, including dialogs parented to it.
 * Single widgets then adjust their size and weight through setTextStyle, or pick a variant through
 * the dynamic properties the selectors test.
 */
#include "screens/app_theme.h"

#include "screens/palette.h"

#include <QApplication>
#include <QWidget>

namespace dovetrail {

namespace {

// Gives "#rrggbb", a form style sheets accept. QColor::fromRgb ignores the alpha byte, so a
// translucent palette entry would come out opaque here.
QString colorName(QRgb rgb)
{
    return QColor::fromRgb(rgb).name();
}

// The template's rules rely on a few balances. A focused line edit trades one pixel of padding for
// one of border (1 + 13 and 2 + 12 are both 14), so the text doesn't jump; the file dialog's own
// pair does the same with 1 + 6 and 2 + 5. The filled button's :disabled rule comes after :hover
// because the two are equally specific and the later one wins. Rules on "kind", "tone", "card" and
// "divider" read dynamic properties, so a property changed after the widget was polished needs a
// repolish to show.
QString themeStyleSheet()
{
    QString sheet = QStringLiteral(R"(
#DovetrailRoot, #PageBackground { background: @bg; }
QWidget { color: @text; }
QLabel { background: transparent; }
QLabel[tone="muted"] { color: @muted; }
QLabel[tone="required"] { color: @required; }
QLabel[tone="accent"] { color: @accent; }
QFrame[card="true"] { background: @surface; border: 1px solid @line; border-radius: 4px; }
QFrame[divider="true"] { background: @line; border: none; }
QLineEdit {
    background: white; border: 1px solid @line; border-radius: 4px; padding: 13px 14px;
    selection-background-color: @accent; selection-color: white; lineedit-password-character: 8226;
}
QLineEdit:focus { border: 2px solid @accent; padding: 12px 13px; }
QPushButton { border-radius: 4px; font-weight: 600; }
QPushButton[kind="filled"] { background: @accent; color: white; border: none; padding: 10px 18px; }
QPushButton[kind="filled"]:hover { background: @secondary; }
QPushButton[kind="filled"]:disabled { background: #7FB5AF; color: #EEF5F2; }
QPushButton[kind="outlined"] {
    background: white; color: @accent; border: 1px solid @line; padding: 8px 14px;
}
QPushButton[kind="outlined"]:hover { background: @tint; }
QPushButton[kind="outlined"]:disabled { background: transparent; color: @disabled; border-color: #E7E3DB; }
QPushButton[kind="text"] { background: transparent; color: @accent; border: none; padding: 7px 10px; }
QPushButton[kind="text"]:hover { background: @tint; }
QPushButton[kind="text"]:disabled { color: @disabled; }
QToolButton { background: transparent; border: none; border-radius: 4px; padding: 2px; }
QToolButton:hover { background: @tint; }
QComboBox#LanguageSelector {
    background: rgba(255, 255, 255, 209); border: 1px solid @line; border-radius: 4px;
    padding: 0 8px 0 10px;
}
QComboBox#LanguageSelector::drop-down { border: none; width: 26px; }
QComboBox#LanguageSelector::down-arrow { image: none; }
QComboBox QAbstractItemView {
    background: white; border: 1px solid @line; selection-background-color: @tint; selection-color: @text;
    outline: none;
}
QScrollArea, QAbstractScrollArea { background: transparent; border: none; }
QScrollArea > QWidget > QWidget { background: transparent; }
QListView { background: white; border: 1px solid @line; border-radius: 4px; outline: none; }
QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 2px; }
QScrollBar::handle { background: #CFCAC0; border-radius: 3px; }
QScrollBar::handle:vertical { min-height: 24px; }
QScrollBar::handle:horizontal { min-width: 24px; }
QScrollBar::handle:hover { background: #B8B2A6; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
QToolTip { color: @text; background: white; border: 1px solid @line; padding: 4px 6px; }
QDialog { background: @surface; }
QHeaderView { background: @surface; border: none; }
QHeaderView::section {
    background: @surface; color: @text; border: none; border-right: 1px solid @line;
    border-bottom: 1px solid @line; padding: 5px 8px; font-weight: 600;
}
QFileDialog QTreeView, QFileDialog QListView {
    background: white; border: 1px solid @line; border-radius: 4px;
    selection-background-color: @tint; selection-color: @text;
}
QFileDialog QComboBox { background: white; border: 1px solid @line; border-radius: 4px; padding: 5px 8px; }
QFileDialog QLineEdit { padding: 6px 8px; }
QFileDialog QLineEdit:focus { padding: 5px 7px; }
QFileDialog QPushButton { background: white; color: @accent; border: 1px solid @line; padding: 7px 16px; min-width: 64px; }
QFileDialog QPushButton:hover { background: @tint; }
QFileDialog QPushButton:default { background: @accent; color: white; border: none; }
QFileDialog QPushButton:default:hover { background: @secondary; }
QFileDialog QPushButton:disabled { background: transparent; color: @disabled; border: 1px solid #E7E3DB; }
)");
    // Every @name used in the template needs an entry here, or it stays in the sheet as text that
    // is not a colour.
    const std::pair<const char*, QRgb> colors[] = {
        {"@bg", palette::pageBackground}, {"@text", palette::text},         {"@muted", palette::muted},
        {"@required", palette::required}, {"@surface", palette::surface},   {"@line", palette::line},
        {"@accent", palette::accent},     {"@secondary", palette::secondary}, {"@tint", palette::tint},
        {"@disabled", palette::disabled},
    };
    // Each pass replaces every occurrence of one name as plain text, without looking for the end
    // of a word. No name may therefore be the start of another: with "@line" in the table, a new
    // "@lineStrong" would turn into the line colour followed by "Strong". As no such pair exists
    // now, the order of the entries doesn't matter.
    for (const auto& [name, rgb] : colors)
        sheet.replace(QLatin1String(name), colorName(rgb));
    return sheet;
}

}

// An empty locale is passed on as it is, so fontFallbackForLocale decides the families for that
// case. The size is set in pixels rather than points, which keeps it independent of the system's
// font DPI.
AppTheme buildAppTheme(const std::optional<AppLocale>& locale)
{
    QFont font;
    font.setFamilies(fontFallbackForLocale(locale));
    font.setPixelSize(bodyTextPixels);
    font.setStyleStrategy(QFont::PreferAntialias);
    return {font, themeStyleSheet()};
}

void installFontSubstitutions()
{
    // The initializer of a function-local static runs on the first call only, so later calls, such
    // as one for each language change, register nothing again. The value itself carries no
    // meaning.
    static const bool installed = [] {
        // Packaged names first (Windows installs of the families), then the CJK collection that
        // Debian's fonts-noto-cjk provides, then the system's own fonts for the script.
        QFont::insertSubstitutions(QStringLiteral("NotoSansKR"),
                                   {QStringLiteral("Noto Sans KR"), QStringLiteral("Noto Sans CJK KR"),
                                    QStringLiteral("Malgun Gothic")});
        QFont::insertSubstitutions(QStringLiteral("NotoSansJP"),
                                   {QStringLiteral("Noto Sans JP"), QStringLiteral("Noto Sans CJK JP"),
                                    QStringLiteral("Yu Gothic UI"), QStringLiteral("Meiryo")});
        QFont::insertSubstitutions(QStringLiteral("NotoSansSC"),
                                   {QStringLiteral("Noto Sans SC"), QStringLiteral("Noto Sans CJK SC"),
                                    QStringLiteral("Microsoft YaHei")});
        // Covers systems without Arial, as is common on Linux. Liberation Sans comes first because
        // its letters have the same widths as Arial's, so layouts keep their measure.
        QFont::insertSubstitutions(QStringLiteral("Arial"),
                                   {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
        return true;
    }();
    Q_UNUSED(installed);
}

void wrapPlatformDesign(QWidget& page, const std::optional<AppLocale>& locale)
{
    // The substitutes go in before the font is built and set, so the family names are already
    // mapped when the first text is matched to an installed font.
    installFontSubstitutions();
    const AppTheme theme = buildAppTheme(locale);
    // This reaches the whole process, while the sheet below covers only the page and its
    // descendants.
    QApplication::setFont(theme.font);
    // Setting the sheet again also re-applies the new font to every styled widget.
    page.setStyleSheet(theme.styleSheet);
}

// Starts from a default QFont and sets just two attributes. Qt merges a widget's font with the
// inherited one attribute by attribute, so the family, left unset here, keeps coming from the
// application font. Starting from widget->font() instead could pin the old family.
void setTextStyle(QWidget* widget, int pixelSize, QFont::Weight weight)
{
    QFont font;
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    widget->setFont(font);
}

}
