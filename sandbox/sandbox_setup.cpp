/*
 * Derives the sandbox's paths from its data directory, wraps the system environment's lookup, and
 * settles the service URL in the store before the client uses it.
 */
#include "sandbox_setup.h"

#include "core/preference_keys.h"
#include "core/preference_store.h"
#include "sandbox_address.h"

#include <QDir>
#include <QUrl>

namespace dovetrail {

QString sandboxPreferencesPath(const QString& dataDirectory)
{
    return QDir(dataDirectory).filePath(QStringLiteral("preferences.sqlite3"));
}

QString sandboxHomePath(const QString& dataDirectory)
{
    return QDir(dataDirectory).filePath(QStringLiteral("home"));
}

Environment sandboxEnvironment(const QString& home)
{
    Environment environment = Environment::system();
    // The capture copies the old lookup before the assignment replaces it; calling
    // environment.variable from inside would reach this lambda again.
    environment.variable = [home, system = environment.variable](const QString& name) -> std::optional<QString> {
        if (name == QLatin1String("HOME") || name == QLatin1String("USERPROFILE"))
            return QDir::toNativeSeparators(home);
        return system(name);
    };
    return environment;
}

void presetSandboxBaseUrl(PreferenceStore& store, int port)
{
    const std::optional<QString> saved = store.getString(prefKeys::apiBaseUrl);
    const QString wanted = sandboxBaseUrl(port);
    // A URL with a different host, or with none that parses, stays as saved; with port 9000, a
    // sandbox URL saved for 8443 is replaced.
    if (saved && !saved->trimmed().isEmpty()
        && QUrl(saved->trimmed()).host().compare(sandboxHostName(), Qt::CaseInsensitive) != 0)
        return;
    if (saved != wanted)
        store.setString(prefKeys::apiBaseUrl, wanted);
}

}
