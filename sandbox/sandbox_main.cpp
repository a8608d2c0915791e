// dovetrail_sandbox: the desktop client wired to the local reference service (dovetrail_devservice).
//   --port N        the service's port on 127.0.0.1 (default 8443)
//   --ca-file FILE  the service's development CA, the only one trusted for it
//                   (default: ca.pem in the service's default data directory)
//   --data-dir DIR  the client's own preference store and folders (created 0700)
#include "core/credential_protector.h"
#include "core/preference_store.h"
#include "core/process_end.h"
#include "desktop_host.h"
#include "sandbox_address.h"
#include "sandbox_network_manager.h"
#include "sandbox_setup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSslCertificate>
#include <QStandardPaths>

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>

namespace {

using dovetrail::HostConfiguration;

// parseArguments fills all three fields before it reads any option, so an option left out still
// leaves a usable value.
struct SandboxArguments {
    int port = 8443;
    QString caFile;
    QString dataDirectory;
};

// Reads the arguments as name and value pairs over defaults below the user's generic data
// location. An unknown name, a name without a value or a bad port gives none for the whole line. A
// repeated option overwrites the earlier one: "--port 9000 --port 9001" gives 9001.
std::optional<SandboxArguments> parseArguments(const QStringList& arguments)
{
    const QString sandboxRoot
        = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/dovetrail-sandbox");
    SandboxArguments parsed{8443, sandboxRoot + QStringLiteral("/service/ca.pem"),
                            sandboxRoot + QStringLiteral("/client")};
    // Index 0 is the program, so pairs start at 1. With "--port" alone the size is 2, and i + 1 =
    // 2 is refused before it is read.
    for (qsizetype i = 1; i < arguments.size(); i += 2) {
        if (i + 1 >= arguments.size())
            return std::nullopt;
        const QString& name = arguments[i];
        const QString& value = arguments[i + 1];
        if (name == QLatin1String("--port")) {
            bool ok = false;
            parsed.port = value.toInt(&ok);
            // toInt clears ok for text that is no number; 0 and 65536 do convert, so the range
            // needs its own test.
            if (!ok || parsed.port <= 0 || parsed.port > 65535)
                return std::nullopt;
        } else if (name == QLatin1String("--ca-file")) {
            parsed.caFile = value;
        } else if (name == QLatin1String("--data-dir")) {
            // Made absolute because the store, the key and the home folder all take their paths
            // from it.
            parsed.dataDirectory = QDir(value).absolutePath();
        } else {
            return std::nullopt;
        }
    }
    return parsed;
}

// Needs the application object to exist, as it reads the arguments from it. Each failure prints
// its reason to stderr and gives none.
std::optional<HostConfiguration> configureSandbox()
{
    QCoreApplication::setApplicationName(QStringLiteral("Dovetrail Sandbox"));
    const std::optional<SandboxArguments> arguments = parseArguments(QCoreApplication::arguments());
    if (!arguments) {
        std::fprintf(stderr, "usage: dovetrail_sandbox [--port N] [--ca-file FILE] [--data-dir DIR]\n");
        return std::nullopt;
    }
    // The list is empty both when the file is missing and when it holds no PEM certificate, so one
    // test covers both.
    const QList<QSslCertificate> cas = QSslCertificate::fromPath(arguments->caFile);
    if (cas.isEmpty()) {
        std::fprintf(stderr, "dovetrail_sandbox: no CA certificate in %s; start dovetrail_devservice first\n",
                     qPrintable(arguments->caFile));
        return std::nullopt;
    }
    const QString home = dovetrail::sandboxHomePath(arguments->dataDirectory);
    // The home folder lies inside the data directory, so mkpath makes both and must come before
    // the permissions are set. Both steps also succeed on a directory left by an earlier run.
    if (!QDir().mkpath(home)
        || !QFile::setPermissions(arguments->dataDirectory, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        std::fprintf(stderr, "dovetrail_sandbox: cannot create %s\n", qPrintable(home));
        return std::nullopt;
    }
    HostConfiguration configuration;
    configuration.preferencesPath = dovetrail::sandboxPreferencesPath(arguments->dataDirectory);
    try {
        // The store lives only in this block; the configuration carries just its path, so the base
        // URL is passed on through the saved file.
        const auto store = dovetrail::PreferenceStore::open(
            configuration.preferencesPath, dovetrail::platformCredentialProtector(arguments->dataDirectory));
        dovetrail::presetSandboxBaseUrl(*store, arguments->port);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "dovetrail_sandbox: cannot prepare %s: %s\n", qPrintable(configuration.preferencesPath),
                     e.what());
        return std::nullopt;
    }
    // Must get the same port as the base URL saved above: this manager fails requests for the
    // sandbox name on any other port.
    configuration.network = std::make_unique<dovetrail::SandboxNetworkManager>(arguments->port, cas);
    configuration.environment = dovetrail::sandboxEnvironment(home);
    configuration.title = QStringLiteral("Dovetrail Desktop (sandbox)");
    configuration.instanceName = QStringLiteral("dovetrail-sandbox");
    // Started by ./dev run beside its service, the sandbox would meet no service at sign-in, and
    // it never writes into the user's own autostart folder or Run key.
    configuration.offersStartAtLogin = false;
    configuration.sandbox = true;
    std::fprintf(stderr, "dovetrail_sandbox: %s, data in %s\n", qPrintable(dovetrail::sandboxBaseUrl(arguments->port)),
                 qPrintable(arguments->dataDirectory));
    return configuration;
}

}

int main(int argc, char** argv)
{
    return dovetrail::endProcess(dovetrail::runDesktopHost(argc, argv, configureSandbox));
}
