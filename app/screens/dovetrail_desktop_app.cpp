/*
 * Sets up the root widget in a fixed order: theme, default locale, toolkit texts, then the home
 * screen that fills it. A change signalled by the locale notifier runs the same steps again, with
 * a rebuild of the existing home screen at the end.
 */
#include "screens/dovetrail_desktop_app.h"

#include "core/app_locale.h"
#include "screens/app_theme.h"
#include "screens/desktop_home.h"
#include "screens/theme_transition.h"
#include "screens/toolkit_translation.h"

#include <QApplication>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace dovetrail {

DovetrailDesktopApp::DovetrailDesktopApp(HomeServices services, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DovetrailRoot"));
    setAttribute(Qt::WA_StyledBackground);
    setWindowTitle(QStringLiteral("Dovetrail"));
    // The theme comes first, so the screens are built with their final font.
    wrapPlatformDesign(*this, appLocaleNotifier().value());
    QLocale::setDefault(QLocale(languageInEffect()));
    applyToolkitTranslation(languageInEffect());
    home_ = new DesktopHome(std::move(services), this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(home_);
    connect(&appLocaleNotifier(), &AppLocaleNotifier::changed, this, &DovetrailDesktopApp::applyLocale);
}

void DovetrailDesktopApp::applyLocale()
{
    // The rebuild comes last because the new screens should already find the new theme, locale and
    // toolkit texts in place.
    animateThemeChange(*this, [this] {
        wrapPlatformDesign(*this, appLocaleNotifier().value());
        QLocale::setDefault(QLocale(languageInEffect()));
        applyToolkitTranslation(languageInEffect());
        home_->rebuild();
    });
}

// The ancestor check limits this to focus inside the root, so a field in another window keeps its
// focus.
void DovetrailDesktopApp::mousePressEvent(QMouseEvent* event)
{
    // Presses reach the root only when no control inside took them.
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    QWidget::mousePressEvent(event);
}

}
