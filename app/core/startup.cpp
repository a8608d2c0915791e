/*
 * Checks what the application relies on and then opens the preference store, turning a failed
 * check into a diagnostic line. The results of the TLS and folder checks are not used further, but
 * a failed store check leads to an in-memory store. The interface language is set last because it
 * is read from whichever store was opened.
 */
#include "core/startup.h"

#include "core/app_error.h"
#include "core/app_locale.h"
#include "core/credential_protector.h"
#include "core/preference_keys.h"
#include "core/preference_store.h"

#include <QDir>
#include <QFileInfo>
#include <QSslSocket>
#include <QStandardPaths>

namespace dovetrail {

namespace {

void checkTlsBackend()
{
    if (!QSslSocket::supportsSsl())
        throw AppError(QStringLiteral("no TLS backend could be loaded"));
}

void checkStandardFolders()
{
    for (const auto location : {QStandardPaths::AppDataLocation, QStandardPaths::DocumentsLocation}) {
        const QString path = QStandardPaths::writableLocation(location);
        // Only an unknown location fails; whether the folder exists or can be written is not
        // tested.
        if (path.isEmpty())
            throw AppError(QStringLiteral("the folder for %1 is unknown")
                               .arg(QStandardPaths::displayName(location)));
    }
}

}

bool checkFacility(const QString& name, const std::function<void()>& check, std::FILE* diagnostics)
{
    try {
        check();
        return true;
    } catch (const std::exception& e) {
        // Only exceptions derived from std::exception are reported here; a check that throws
        // anything else ends start-up.
        std::fprintf(diagnostics, "Dovetrail: the %s facility failed (%s); the application may not work as expected.\n",
                     qPrintable(name), e.what());
    }
    return false;
}

std::shared_ptr<PreferenceStore> prepareStartup(const QString& preferencesPath, std::FILE* diagnostics)
{
    checkFacility(QStringLiteral("TLS backend"), checkTlsBackend, diagnostics);
    checkFacility(QStringLiteral("standard folders"), checkStandardFolders, diagnostics);
    const QString keyDirectory = QFileInfo(preferencesPath).absolutePath();
    std::shared_ptr<PreferenceStore> store;
    // A check returns nothing, so the store leaves through the capture and stays null if opening
    // throws.
    const auto openStore = [&] {
        store = PreferenceStore::open(preferencesPath, platformCredentialProtector(keyDirectory));
    };
    // This second attempt runs outside checkFacility, so its failure reaches the caller. Settings
    // in this store last only as long as it does.
    if (!checkFacility(QStringLiteral("preference store"), openStore, diagnostics))
        store = PreferenceStore::open(QStringLiteral(":memory:"), platformCredentialProtector(keyDirectory));
    appLocaleNotifier().setValue(localeFromLanguageCode(store->getString(prefKeys::languageCode)));
    return store;
}

}
