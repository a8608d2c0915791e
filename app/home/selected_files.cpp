/*
 * Keeps the member's selection of synced files and deletes the selected ones from the server. The
 * deletion takes copies of the selection, the lists and the context before its first wait, narrows
 * them to files this member uploaded, asks for confirmation and then runs as a stoppable
 * operation. The selection is a set of relative paths that the other methods here change inside a
 * redraw.
 */
#include "core/fixed_texts.h"
#include "home/desktop_home_state.h"
#include "home/home_view.h"
#include "sync/selective_delete_run.h"

namespace dovetrail {

namespace {

// The selected local files, in list order, that the server lists as uploaded by this member,
// each under its server path (manifest: the manifest's record of files downloaded under other names).
std::vector<ListedFile> ownSelectedFiles(const std::vector<LocalFileEntry>& local, const QSet<QString>& selected,
                                         const QHash<QString, RemoteFileEntry>& onServer, qint64 memberId,
                                         const LocalSyncManifest& manifest)
{
    std::vector<ListedFile> own;
    for (const LocalFileEntry& entry : local) {
        if (!selected.contains(entry.relPath))
            continue;
        // Looked up by server path but returned with the local one: a file listed as b.txt and
        // kept here as b-1.txt gives the id of b.txt together with the path b-1.txt. Files not
        // listed, or uploaded by someone else, drop out.
        const auto found = onServer.constFind(manifest.serverPathOf(entry.relPath));
        if (found != onServer.cend() && found->uploaderId == memberId)
            own.push_back({found->fileId, entry.relPath});
    }
    return own;
}

}

QCoro::Task<> DesktopHomeState::deleteSelectedSyncedFiles()
{
    const auto hold = holdTask();
    // A copy, because the member can change the selection while the manifest is read or the
    // question is open.
    const QSet<QString> selected = folderState_.selectedSyncedPaths;
    SyncContext context = syncContext();
    if (!context.memberId || !context.folderId || selected.isEmpty())
        co_return;
    const qint64 member = *context.memberId;
    // The lists as the member chose from them, taken before the manifest is read.
    const std::vector<LocalFileEntry> local = folderState_.localFiles;
    const QHash<QString, RemoteFileEntry> onServer = remoteFilesByPath();
    const LocalSyncManifest manifest = co_await loadLocalSyncManifest(context.localFolder);
    const std::vector<ListedFile> deletable = ownSelectedFiles(local, selected, onServer, member, manifest);
    // Nothing selected can be deleted, so the selection is dropped without asking, provided the
    // screen still shows this group.
    if (deletable.empty()) {
        log(fixedTexts::noDeletableFiles);
        if (showsGroupOf(context))
            redraw([this] { folderState_.selectedSyncedPaths.clear(); });
        co_return;
    }
    // Stays false when there is no view to ask, so nothing is deleted without an answer.
    bool confirmed = false;
    if (HomeView* view = services_.view) {
        confirmed = co_await view->askConfirmation(ConfirmationRequest{
            fixedTexts::selectedDeleteTitle,
            fixedTexts::selectedDeleteQuestion
                .arg(deletable.size()),
            fixedTexts::cancelChoice, fixedTexts::deleteChoice});
    }
    // A refusal leaves the selection as it was.
    if (!confirmed) {
        log(fixedTexts::selectedDeleteCancelled);
        co_return;
    }

    // Opened after the answer, so no operation shows as running while the question is open. It
    // must live until the run returns, since the run's context points to its cancellation.
    StoppableOperation operation(*this, MemberOperation::selectedDelete, context);
    const int count = co_await runSelectiveDelete(runSetup(operation.stoppable(context)), deletable, manifest, *this);
    if (showsGroupOf(context))
        redraw([this] { folderState_.selectedSyncedPaths.clear(); });
    log(fixedTexts::selectedDeleted.arg(count));
}

void DesktopHomeState::toggleSyncedFileSelected(const QString& relPath)
{
    redraw([&] {
        // remove tells whether the path was there; if it was not, the toggle has to add it.
        if (!folderState_.selectedSyncedPaths.remove(relPath))
            folderState_.selectedSyncedPaths.insert(relPath);
    });
}

void DesktopHomeState::setSyncedFileSelected(const QString& relPath, bool selected)
{
    redraw([&] {
        if (selected)
            folderState_.selectedSyncedPaths.insert(relPath);
        else
            folderState_.selectedSyncedPaths.remove(relPath);
    });
}

void DesktopHomeState::clearSelectedSyncedFiles()
{
    redraw([this] { folderState_.selectedSyncedPaths.clear(); });
}

}
