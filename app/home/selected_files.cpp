#include "home/desktop_home_state.h"
#include "home/home_view.h"
#include "sync/selective_delete_run.h"

namespace dovetrail {

namespace {

// The selected local files, in list order, that the server lists as uploaded by this member,
// each under its server path (names: the manifest's record of files downloaded under other names).
std::vector<ListedFile> ownSelectedFiles(const std::vector<LocalFileEntry>& local, const QSet<QString>& selected,
                                         const QHash<QString, RemoteFileEntry>& onServer, qint64 memberId,
                                         const LocalSyncManifest& names)
{
    std::vector<ListedFile> own;
    for (const LocalFileEntry& entry : local) {
        if (!selected.contains(entry.relPath))
            continue;
        const auto found = onServer.constFind(names.serverPathOf(entry.relPath));
        if (found != onServer.cend() && found->uploaderId == memberId)
            own.push_back({found->fileId, entry.relPath});
    }
    return own;
}

}

QCoro::Task<> DesktopHomeState::deleteSelectedSyncedFiles()
{
    const auto hold = holdTask();
    const QSet<QString> selected = folderState_.selectedSyncedPaths;
    SyncContext context = syncContext();
    if (!context.memberId || !context.folderId || selected.isEmpty())
        co_return;
    const qint64 member = *context.memberId;
    // The lists as the member chose from them, taken before the manifest is read.
    const std::vector<LocalFileEntry> local = folderState_.localFiles;
    const QHash<QString, RemoteFileEntry> onServer = remoteFilesByPath();
    const LocalSyncManifest names = co_await loadLocalSyncManifest(context.localFolder);
    const std::vector<ListedFile> deletable = ownSelectedFiles(local, selected, onServer, member, names);
    if (deletable.empty()) {
        log(QStringLiteral("삭제할 수 있는 내 동기화 파일이 없습니다."));
        if (showsGroupOf(context))
            redraw([this] { folderState_.selectedSyncedPaths.clear(); });
        co_return;
    }
    bool confirmed = false;
    if (HomeView* view = services_.view) {
        confirmed = co_await view->askConfirmation(ConfirmationRequest{
            QStringLiteral("선택 파일 삭제"),
            QStringLiteral("선택한 내 동기화 파일 %1개를 서버 공유 목록에서만 삭제합니다. 로컬 파일은 유지됩니다.")
                .arg(deletable.size()),
            QStringLiteral("취소"), QStringLiteral("삭제")});
    }
    if (!confirmed) {
        log(QStringLiteral("선택 파일 삭제 취소"));
        co_return;
    }

    StoppableOperation operation(*this, MemberOperation::selectedDelete, context);
    const int count = co_await runSelectiveDelete(runSetup(operation.stoppable(context)), deletable, names, *this);
    if (showsGroupOf(context))
        redraw([this] { folderState_.selectedSyncedPaths.clear(); });
    log(QStringLiteral("선택 파일 서버 삭제 완료: %1개, 로컬 파일 유지").arg(count));
}

void DesktopHomeState::toggleSyncedFileSelected(const QString& relPath)
{
    redraw([&] {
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
