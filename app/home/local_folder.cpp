/*
 * Keeps the selected group's local folder ready and its file list current. Disk work runs on the
 * worker, and since the member may choose another group or folder during each wait, results reach
 * the shared folder state only if the screen still shows what they were made for. Picking a folder
 * saves it, secures the server folder, scans, refreshes the remote list and then starts the folder
 * sync. The scans all go through scanLocalFolder.
 */
#include "core/app_error.h"
#include "core/fixed_texts.h"
#include "core/session_store.h"
#include "core/worker.h"
#include "home/desktop_home_state.h"
#include "home/home_view.h"
#include "service/error_text.h"
#include "sync/default_folders.h"
#include "sync/file_system.h"
#include "sync/folder_scan.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <memory>
#include <numeric>

namespace dovetrail {

namespace {

// Null when the folder does not exist. Handed over by pointer: the worker's result is copied on
// its way back, and a copy of 100,000 entries stays in the heap after it is freed.
std::shared_ptr<FolderScanResult> scanIfPresent(const QString& folder)
{
    // A plain file at this path also counts as absent.
    if (!QFileInfo(folder).isDir())
        return nullptr;
    return std::make_shared<FolderScanResult>(scanFolderTree(folder));
}

// Whether a scan found the files as they were listed: the same paths, sizes and times.
bool sameFiles(const std::vector<LocalFileEntry>& listed, const std::vector<LocalFileEntry>& scanned)
{
    // With equal counts and unique paths, finding each scanned entry among the listed ones also
    // proves that none was removed: listed a, b against scanned a, c fails at c.
    if (listed.size() != scanned.size())
        return false;
    QHash<QString, const LocalFileEntry*> byPath;
    byPath.reserve(qsizetype(listed.size()));
    for (const LocalFileEntry& entry : listed)
        byPath.insert(entry.relPath, &entry);
    return std::all_of(scanned.begin(), scanned.end(), [&](const LocalFileEntry& entry) {
        const LocalFileEntry* before = byPath.value(entry.relPath);
        return before && before->sizeBytes == entry.sizeBytes && before->lastModified == entry.lastModified;
    });
}

}

QCoro::Task<QString> DesktopHomeState::ensureSharedFolder()
{
    const auto hold = holdTask();
    co_return co_await ensureSharedFolder(syncContext());
}

QCoro::Task<QString> DesktopHomeState::ensureSharedFolder(SyncContext context)
{
    const auto hold = holdTask();
    // Thrown before anything is created on disk, so callers that want a plain message check for a
    // group first.
    if (!context.groupId)
        throw UserError(fixedTexts::chooseGroupToSync);
    // A blank path falls back to the group's default; a set one is used as given, outer spaces
    // included.
    const QString folder = context.localFolder.trimmed().isEmpty()
                               ? defaultGroupSharedFolderPath(services_.environment, *context.groupId)
                               : context.localFolder;
    co_await onWorker([folder] { createDirectories(folder); });
    // The two differ only when the default took the place of a blank path.
    if (folder != context.localFolder) {
        if (!showsGroupOf(context)) {
            // The screen moved on to another group: the default is kept for this group alone.
            sessionStore_->adoptLocalFolder(*context.groupId, folder);
        } else if (folderState_.localFolderPath.value_or(QString()) == context.localFolder) {
            // Reached only while the shown path is still the one the context was taken with, so a
            // folder picked during the wait is not overwritten.
            redraw([&] { folderState_.localFolderPath = folder; });
            co_await saveSession();
        }
        log(fixedTexts::defaultFolderCreated + folder);
    }
    co_return folder;
}

QCoro::Task<std::optional<QString>> DesktopHomeState::folderPickerInitialDirectory()
{
    const auto hold = holdTask();
    const QString folder = folderState_.localFolderPath.value_or(QString());
    if (folder.trimmed().isEmpty())
        co_return std::nullopt;
    // Tries the folder, then its direct parent, and goes no higher: for /a/b/c with c missing it
    // gives /a/b if that exists, otherwise none.
    co_return co_await onWorker([folder]() -> std::optional<QString> {
        if (QFileInfo(folder).isDir())
            return folder;
        const QString parent = QFileInfo(folder).absolutePath();
        if (QFileInfo(parent).isDir())
            return QDir::toNativeSeparators(parent);
        return std::nullopt;
    });
}

QCoro::Task<> DesktopHomeState::pickFolder()
{
    const auto hold = holdTask();
    if (!groupState_.selectedGroupId) {
        log(fixedTexts::chooseGroupFirst);
        co_return;
    }
    if (!services_.view)
        co_return;
    const std::optional<qint64> groupId = groupState_.selectedGroupId;
    std::optional<QString> initialDirectory = co_await folderPickerInitialDirectory();
    // The view may have gone during the wait, so it is checked again before use.
    if (!services_.view)
        co_return;
    const std::optional<QString> chosen =
        co_await services_.view->chooseFolder(fixedTexts::chooseLocalFolder, std::move(initialDirectory));
    // The folder is chosen for the group the picker was opened for; another group chosen
    // meanwhile keeps its own folder.
    if (!chosen || chosen->isEmpty() || groupState_.selectedGroupId != groupId)
        co_return;
    const QString folder = *chosen;
    redraw([&] { folderState_.localFolderPath = folder; });
    co_await saveSession();
    SyncContext context = syncContext();
    context.localFolder = folder;
    context.folderId = co_await ensureRemoteSyncFolder(context);
    const std::vector<LocalFileEntry> entries = co_await scanFolder(folder);
    co_await refreshRemoteFiles(context, true);
    // The group can stay the same while its folder changes during the waits, so both must still
    // match before the sync starts.
    if (showsGroupOf(context) && folderState_.localFolderPath == folder)
        co_await startAsyncFolderSync();
    log(fixedTexts::localFolderChanged + folder + fixedTexts::localFolderFileCount.arg(entries.size()));
}

// Returns the entries alone, so an empty result can mean an empty folder, a missing one or no path
// set.
QCoro::Task<std::vector<LocalFileEntry>> DesktopHomeState::scanFolder()
{
    const auto hold = holdTask();
    ScannedFolder scan = co_await scanLocalFolder(folderState_.localFolderPath.value_or(QString()));
    co_return std::move(scan.entries);
}

QCoro::Task<std::vector<LocalFileEntry>> DesktopHomeState::scanFolder(QString folder)
{
    const auto hold = holdTask();
    ScannedFolder scan = co_await scanLocalFolder(std::move(folder));
    co_return std::move(scan.entries);
}

QCoro::Task<ScannedFolder> DesktopHomeState::scanLocalFolder(QString folder, bool rescan)
{
    const auto hold = holdTask();
    if (folder.isEmpty())
        co_return {};
    std::optional<quint64> watchMark;
    if (folder == folderWatch_.folder()) {
        folderWatch_.scanStarting();
        // Read before the scan begins, so the mark does not cover changes made while the files are
        // being read.
        watchMark = folderWatch_.changeMark();
    }
    const std::shared_ptr<FolderScanResult> scan = co_await onWorker([folder] { return scanIfPresent(folder); });
    // A scan of a folder the screen no longer shows is its operation's alone.
    const bool shown = folderState_.localFolderPath.value_or(QString()) == folder;
    // A rescan that finds the list as it was leaves the status line to what it says, often an
    // operation's outcome.
    const bool quiet =
        rescan && shown && scan && scan->failures.isEmpty() && sameFiles(folderState_.localFiles, scan->entries);
    // The message is logged for any missing folder, but the list is emptied only if that folder is
    // on screen.
    if (!scan) {
        log(fixedTexts::folderMissing + folder);
        if (shown) {
            shownScan_.reset();
            redraw([this] { folderState_.localFiles.clear(); });
        }
        co_return {};
    }
    if (shown) {
        // Recorded only for a watched folder read without failures; otherwise the old record is
        // dropped, so a partial scan never stands as a full one.
        if (watchMark && scan->failures.isEmpty())
            shownScan_ = ShownScan{folder, scan->entries.size(), *watchMark};
        else
            shownScan_.reset();
        redraw([&] {
            // Copied, not moved, because the entries are still needed for the ticks, the count and
            // the returned result.
            folderState_.localFiles = scan->entries;
            // Leaves only the lambda; the list has already been replaced.
            if (folderState_.selectedSyncedPaths.isEmpty())
                return;
            QSet<QString> present;
            present.reserve(qsizetype(scan->entries.size()));
            for (const LocalFileEntry& entry : scan->entries)
                present.insert(entry.relPath);
            // Ticks remain only for paths the scan found: a and b ticked with b and c scanned
            // leaves b.
            folderState_.selectedSyncedPaths.intersect(present);
        });
    }
    for (const QString& line : scanOutcomeLines(scan->entries.size(), scan->failures)) {
        // The quiet flag was settled before the list was replaced; compared now, the scan would
        // match itself.
        if (quiet)
            writeActivityLine(line, true);
        else
            log(line);
    }
    // Said when it changes, not again on every rescan of an unchanged folder.
    if (!scan->unnameable.isEmpty() && scan->unnameable != reportedUnnameable_)
        log(unnameableFilesLine(scan->unnameable));
    // Stored even when empty, so names that disappear and later return are reported again.
    reportedUnnameable_ = scan->unnameable;
    co_return ScannedFolder{std::move(scan->entries), scan->failures.isEmpty()};
}

qint64 DesktopHomeState::localStorageUsedBytes() const
{
    // The qint64 start value sets the type of the sum; a plain 0 would add in int, which cannot
    // hold more than 2147483647 bytes.
    return std::accumulate(folderState_.localFiles.begin(), folderState_.localFiles.end(), qint64(0),
                           [](qint64 sum, const LocalFileEntry& entry) { return sum + entry.sizeBytes; });
}

}
