// dovetrail_devservice: the reference service for the sandbox, on 127.0.0.1 only.
//   --data-dir DIR        where its certificates, state and file contents live (created 0700)
//   --port N              the port; 0 for any free one (default 8443)
//   --api-key KEY         the "X-API-Key" every request must carry (default: the build's built-in key)
//   --demo-password TEXT  the demo member's password, set on the first run (default demo1234)
//   --download-pause MS   each file's contents in ten pieces, MS apart, to watch a download's
//                         progress and Stop (default 0: at once)
// Prints "listening on https://sandbox.dovetrail.test:<port>" once it accepts connections and
// runs until SIGINT or SIGTERM.
#include "build_config.h"
#include "dev_service.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include <csignal>
#include <cstdio>
#include <exception>
#include <optional>

namespace {

using dovetrail::devservice::DevServiceOptions;

std::optional<DevServiceOptions> parseArguments(const QStringList& arguments)
{
    DevServiceOptions options;
    options.dataDirectory = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                            + QStringLiteral("/dovetrail-sandbox/service");
    options.apiKey = QString::fromUtf8(dovetrail::buildConfig::builtinApiKey);
    options.demoPassword = QStringLiteral("demo1234");
    for (qsizetype i = 1; i < arguments.size(); i += 2) {
        const QString& name = arguments[i];
        if (i + 1 >= arguments.size())
            return std::nullopt;
        const QString& value = arguments[i + 1];
        if (name == QLatin1String("--data-dir")) {
            options.dataDirectory = QDir(value).absolutePath();
        } else if (name == QLatin1String("--port")) {
            bool ok = false;
            options.port = value.toInt(&ok);
            if (!ok || options.port < 0 || options.port > 65535)
                return std::nullopt;
        } else if (name == QLatin1String("--api-key")) {
            options.apiKey = value;
        } else if (name == QLatin1String("--demo-password")) {
            options.demoPassword = value;
        } else if (name == QLatin1String("--download-pause")) {
            bool ok = false;
            const int pause = value.toInt(&ok);
            if (!ok || pause < 0)
                return std::nullopt;
            options.downloadPause = std::chrono::milliseconds(pause);
        } else {
            return std::nullopt;
        }
    }
    return options;
}

}

int main(int argc, char** argv)
{
    // The server's threads inherit the blocked signals, so only sigwait below receives them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    QCoreApplication application(argc, argv);
    const std::optional<DevServiceOptions> options = parseArguments(QCoreApplication::arguments());
    if (!options) {
        std::fprintf(stderr, "usage: dovetrail_devservice [--data-dir DIR] [--port N] [--api-key KEY] "
                             "[--demo-password TEXT] [--download-pause MS]\n");
        return 2;
    }
    try {
        dovetrail::devservice::DevService service(*options);
        std::fprintf(stderr, "dovetrail_devservice: data in %s\n", qPrintable(options->dataDirectory));
        std::printf("listening on %s\n", qPrintable(service.baseUrl()));
        std::fflush(stdout);
        int received = 0;
        sigwait(&stopSignals, &received);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "dovetrail_devservice: %s\n", e.what());
        return 1;
    }
    return 0;
}
