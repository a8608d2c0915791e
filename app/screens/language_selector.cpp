/*
 * Offers the interface languages in a combo box and applies the one picked. Each entry carries its
 * language code as item data, which refresh uses to find the current entry and choose turns back
 * into a locale. The new locale goes out through the application-wide notifier, with or without a
 * store to save it in.
 */
#include "screens/language_selector.h"

#include "core/preference_store.h"
#include "screens/icons.h"
#include "screens/palette.h"
#include "service/error_text.h"

#include <QPainter>
#include <QSignalBlocker>
#include <QtDebug>

namespace dovetrail {

QString selectedLanguageCode(const std::optional<AppLocale>& chosen, const QString& languageInEffect)
{
    const QString code = chosen ? chosen->languageCode : languageInEffect;
    if (const auto locale = localeFromLanguageCode(code))
        return locale->languageCode;
    return QStringLiteral("ko");
}

LanguageSelector::LanguageSelector(std::shared_ptr<PreferenceStore> store, QWidget* parent)
    : QComboBox(parent), store_(std::move(store))
{
    setObjectName(QStringLiteral("LanguageSelector"));
    setFixedSize(136, 32);
    setFocusPolicy(Qt::NoFocus);
    const std::pair<QString, QString> entries[] = {
        {QStringLiteral("한국어"), QStringLiteral("ko")},
        {QStringLiteral("English"), QStringLiteral("en")},
        {QStringLiteral("日本語"), QStringLiteral("ja")},
        {QStringLiteral("中文"), QStringLiteral("zh")},
    };
    for (const auto& [label, code] : entries)
        addItem(label, code);
    // activated comes from the user's own pick, not from setCurrentIndex, so refresh cannot
    // trigger a language change.
    connect(this, &QComboBox::activated, this, &LanguageSelector::choose);
    refresh();
}

void LanguageSelector::refresh()
{
    // Keeps listeners from taking this update for a change of selection.
    const QSignalBlocker blocker(this);
    setPlaceholderText(currentAppStrings().language());
    setCurrentIndex(findData(selectedLanguageCode(appLocaleNotifier().value(), languageInEffect())));
}

void LanguageSelector::paintEvent(QPaintEvent* event)
{
    QComboBox::paintEvent(event);
    constexpr int arrow = 14;
    QPainter painter(this);
    // Drawn after the base class so that it lies on top; at 136 by 32 the arrow's corner is at
    // 114, 9.
    painter.drawPixmap(QRect(width() - arrow - 8, (height() - arrow) / 2, arrow, arrow),
                       iconPixmap(IconName::ChevronDown, QColor::fromRgb(palette::muted), arrow, devicePixelRatioF()));
}

void LanguageSelector::choose(int index)
{
    const auto locale = localeFromLanguageCode(itemData(index).toString());
    if (!locale)
        return;
    // Without a store the choice lasts for this run.
    if (!store_) {
        appLocaleNotifier().setValue(*locale);
        return;
    }
    try {
        setAppLocale(*locale, *store_);
    } catch (...) {
        // The language has switched; only remembering it for the next start failed.
        qWarning().noquote() << "Saving the interface language failed:" << diagnosticErrorMessage(std::current_exception());
    }
}

}
