#include "sync/sync_engine.h"

#include "core/app_strings.h"
#include "core/operation_stop.h"
#include "service/error_text.h"
#include "sync/listing_readers.h"
#include "sync/manifest_store.h"

namespace dovetrail {

QCoro::Task<LocalSyncManifest> loadStoredManifest(QString folder, Clock clock, PropagationSink& sink)
{
    try {
        co_return co_await ManifestStore(folder, std::move(clock)).load();
    } catch (...) {
        sink.log(fixedTexts::manifestReadFailed + diagnosticErrorMessage(std::current_exception()));
    }
    co_return LocalSyncManifest();
}

QCoro::Task<QHash<QString, QString>> fetchRemoteRelativePaths(SyncContext context, PropagationSink& sink)
{
    if (!context.memberId || !context.folderId)
        co_return {};
    try {
        co_return listedVersions(co_await context.service.listFiles(*context.memberId, context.folderId));
    } catch (...) {
        rethrowIfStopped(std::current_exception());
        sink.log(fixedTexts::listingFailed + diagnosticErrorMessage(std::current_exception()));
        // Out of reach, the service can take no upload either: the operation ends here.
        rethrowIfUnreachable(std::current_exception());
    }
    co_return {};
}

}
