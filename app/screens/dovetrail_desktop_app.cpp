#include "screens/dovetrail_desktop_app.h"

#include "core/app_locale.h"
#include "screens/desktop_home.h"

#include <QApplication>
#include <QFont>
#include <QVBoxLayout>

namespace dovetrail {

DovetrailDesktopApp::DovetrailDesktopApp(HomeServices services, QWidget* parent)
    : QWidget(parent), home_(new DesktopHome(std::move(services), this))
{
    setWindowTitle(QStringLiteral("Dovetrail"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(home_);
    connect(&appLocaleNotifier(), &AppLocaleNotifier::changed, this, &DovetrailDesktopApp::applyLocale);
    applyLocale();
}

void DovetrailDesktopApp::applyLocale()
{
    const auto& chosen = appLocaleNotifier().value();
    QFont font = QApplication::font();
    font.setFamilies(fontFallbackForLocale(chosen));
    QApplication::setFont(font);
    QLocale::setDefault(QLocale(languageInEffect()));
    home_->rebuild();
}

}
