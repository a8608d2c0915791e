/*
 * Runs the desktop host with its default configuration and hands the exit code to endProcess.
 */
#include "core/preference_store.h"
#include "core/process_end.h"
#include "desktop_host.h"

#include <QNetworkAccessManager>

#include <memory>

int main(int argc, char** argv)
{
    return dovetrail::endProcess(dovetrail::runDesktopHost(argc, argv, [] {
        dovetrail::HostConfiguration configuration;
        configuration.network = std::make_unique<QNetworkAccessManager>();
        configuration.preferencesPath = dovetrail::PreferenceStore::defaultFilePath();
        // Moved, since the network manager's unique_ptr makes HostConfiguration move-only.
        return std::optional(std::move(configuration));
    }));
}
