/*
 * Registers the group's sync folder on the server when the context has none, fetches file listings
 * and puts them on screen. Each task works on the SyncContext it was given, so choosing another
 * group during a request does not redirect it, and results reach the shown state only after a
 * check that the screen still shows that group. readListing is the common fetch: the failures it
 * handles come back as an empty result, so callers cannot tell them from an empty folder.
 */
#include "core/app_strings.h"
#include "core/operation_stop.h"
#include "core/session_store.h"
#include "home/desktop_home_state.h"
#include "service/error_text.h"
#include "sync/listing_readers.h"
#include "sync/sync_engine.h"

namespace dovetrail {

QCoro::Task<std::optional<qint64>> DesktopHomeState::ensureRemoteSyncFolder(SyncContext context)
{
    const auto hold = holdTask();
    if (context.folderId) {
        co_await refreshStorageUsage(context);
        co_return context.folderId;
    }
    // Registration needs both ids. Without them the caller gets no folder id, the same answer as
    // after a failed registration.
    if (!context.memberId || !context.groupId)
        co_return std::nullopt;
    const qint64 groupId = *context.groupId;
    try {
        const std::optional<QString> localFolder =
            context.localFolder.isEmpty() ? std::nullopt : std::optional<QString>(context.localFolder);
        const qint64 folderId = co_await context.service.registerFolder(
            FolderRegistration{*context.memberId, groupId, context.groupName, localFolder});
        // The group may have changed during the request. The shown state takes the id only if it
        // still shows this group and has no id yet.
        if (showsGroupOf(context) && !groupState_.syncFolderId) {
            redraw([&] {
                groupState_.syncFolderId = folderId;
                // Stands in until refreshStorageUsage below asks for the account's figures.
                storageState_.accountQuotaBytes = defaultAccountQuotaBytes;
            });
            co_await saveSelectedGroupShareSettings();
        } else {
            // Stored for the group it was registered for, not the one the screen shows now.
            sessionStore_->saveSyncFolderId(groupId, folderId);
        }
        // Set before the refresh, because the group's usage is skipped for a context without a
        // folder id.
        context.folderId = folderId;
        co_await refreshStorageUsage(context);
        log(fixedTexts::registered);
        co_return folderId;
    } catch (...) {
        // Comes first, so that a stopped operation is not logged as a failed registration.
        rethrowIfStopped(std::current_exception());
        log(fixedTexts::registrationFailed + userErrorMessage(std::current_exception()));
    }
    co_return std::nullopt;
}

template <class Result>
QCoro::Task<Result> DesktopHomeState::readListing(SyncContext context, Result (*reader)(const FileListing&),
                                                   bool logErrors)
{
    const auto hold = holdTask();
    if (!context.memberId || !context.folderId)
        co_return Result();
    try {
        // The reader runs inside the try as well, so a listing that it rejects is handled like a
        // failed request.
        co_return reader(co_await context.service.listFiles(*context.memberId, context.folderId));
    } catch (...) {
        rethrowIfStopped(std::current_exception());
        if (logErrors)
            log(fixedTexts::listingFailed + diagnosticErrorMessage(std::current_exception()));
    }
    co_return Result();
}

QCoro::Task<std::vector<RemoteFileEntry>> DesktopHomeState::fetchRemoteFileEntries(SyncContext context,
                                                                                 bool logErrors)
{
    const auto hold = holdTask();
    co_return co_await readListing(context, shownFiles, logErrors);
}

QCoro::Task<QHash<QString, QString>> DesktopHomeState::fetchRemoteRelativePaths(SyncContext context)
{
    const auto hold = holdTask();
    // The qualified name picks the free function; the bare one would find this method.
    co_return co_await dovetrail::fetchRemoteRelativePaths(std::move(context), *this);
}

QCoro::Task<> DesktopHomeState::refreshRemoteFiles(bool logErrors)
{
    const auto hold = holdTask();
    co_await refreshRemoteFiles(syncContext(), logErrors);
}

QCoro::Task<> DesktopHomeState::refreshRemoteFiles(SyncContext context, bool logErrors)
{
    const auto hold = holdTask();
    // Without a folder there is nothing to ask the server for, and entries left from before would
    // be wrong, so the list and the selection are emptied together.
    if (!context.folderId) {
        if (showsGroupOf(context)) {
            redraw([this] {
                folderState_.remoteFiles.clear();
                folderState_.selectedSyncedPaths.clear();
            });
        }
        co_return;
    }
    // A failed fetch arrives as an empty list and so empties the list on screen too.
    showRemoteFiles(context, co_await fetchRemoteFileEntries(context, logErrors));
}

QCoro::Task<> DesktopHomeState::refreshRemoteFilesAfterUploads(SyncContext context,
                                                               std::shared_ptr<LocalSyncManifest> uploaded)
{
    const auto hold = holdTask();
    // One request serves both the manifest and the screen. Errors are not logged here.
    ShownListing listing = co_await readListing(context, shownListing, false);
    // Done before showRemoteFiles makes its check, so the manifest learns the ids even when the
    // screen has moved to another group.
    if (uploaded)
        uploaded->learnFileIds(listing.versions);
    showRemoteFiles(context, std::move(listing.files));
}

void DesktopHomeState::showRemoteFiles(const SyncContext& context, std::vector<RemoteFileEntry> entries)
{
    // A listing of a group the screen no longer shows is not shown.
    if (!showsGroupOf(context) || groupState_.syncFolderId != context.folderId)
        return;
    redraw([&] {
        folderState_.remoteFiles = std::move(entries);
        if (folderState_.selectedSyncedPaths.isEmpty())
            return;
        // The selection keeps only paths that are still listed: with a and b selected and b and c
        // listed, b remains.
        QSet<QString> listed;
        for (const RemoteFileEntry& entry : folderState_.remoteFiles)
            listed.insert(entry.relPath);
        folderState_.selectedSyncedPaths.intersect(listed);
    });
}

QHash<QString, RemoteFileEntry> DesktopHomeState::remoteFilesByPath() const
{
    // If a path is listed twice, the later entry replaces the earlier one.
    QHash<QString, RemoteFileEntry> byPath;
    byPath.reserve(qsizetype(folderState_.remoteFiles.size()));
    for (const RemoteFileEntry& entry : folderState_.remoteFiles)
        byPath.insert(entry.relPath, entry);
    return byPath;
}

}
