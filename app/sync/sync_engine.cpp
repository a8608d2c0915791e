/*
 * Reads a folder's stored manifest and the server folder's listing for a run, turning a failure
 * the run can go on from into a log line and an empty result.
 */
#include "sync/sync_engine.h"

#include "core/app_strings.h"
#include "core/operation_stop.h"
#include "service/error_text.h"
#include "sync/listing_readers.h"
#include "sync/manifest_store.h"

namespace dovetrail {

QCoro::Task<LocalSyncManifest> loadStoredManifest(QString folder, Clock clock, PropagationSink& sink)
{
    co_return (co_await storedManifestOf(ManifestStore(std::move(folder), std::move(clock)).read(), sink)).manifest;
}

QCoro::Task<StoredManifest> storedManifestOf(QCoro::Task<StoredManifest> reading, PropagationSink& sink)
{
    try {
        co_return co_await std::move(reading);
    } catch (...) {
        sink.log(fixedTexts::manifestReadFailed + diagnosticErrorMessage(std::current_exception()));
    }
    co_return StoredManifest();
}

QCoro::Task<QHash<QString, QString>> fetchRemoteRelativePaths(SyncContext context, PropagationSink& sink)
{
    co_return (co_await fetchRunListing(std::move(context), sink)).versions;
}

QCoro::Task<RunListing> fetchRunListing(SyncContext context, PropagationSink& sink)
{
    RunListing result;
    // listed stays false here, which tells this result from a server folder that was listed and is
    // empty.
    if (!context.memberId || !context.folderId)
        co_return result;
    try {
        const FileListing listing = co_await context.service.listFiles(*context.memberId, context.folderId);
        result.versions = listedVersions(listing);
        result.listed = true;
        // Caught apart from the outer handler: versions and listed are already set, so an item the
        // page cannot show costs the run none of its decisions.
        try {
            result.shown = shownFiles(listing);
        } catch (...) {
            result.unshowable = std::current_exception();
        }
        co_return result;
    } catch (...) {
        // A stop leaves before the log line, so it is not reported as a failed listing.
        rethrowIfStopped(std::current_exception());
        sink.log(fixedTexts::listingFailed + diagnosticErrorMessage(std::current_exception()));
        // Out of reach, the service can take no upload either: the operation ends here.
        rethrowIfUnreachable(std::current_exception());
    }
    co_return result;
}

}
