#include "core/preference_store.h"
#include "screens/app_entry.h"
#include "screens/dovetrail_desktop_app.h"

#include <QApplication>
#include <QNetworkAccessManager>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Dovetrail"));
    QApplication::setOrganizationName(QStringLiteral("Dovetrail"));
    QNetworkAccessManager network;
    dovetrail::HomeServices services;
    services.network = &network;
    const auto root = dovetrail::startApplication(std::move(services), dovetrail::PreferenceStore::defaultFilePath());
    return application.exec();
}
