#include "screens/folder_actions.h"

#include "home/desktop_home_state.h"
#include "service/error_text.h"

#include <QUrl>

namespace dovetrail {

namespace {

// A drop runs beside whatever else is running, outside the busy guard; a copy that fails ends
// it, and the user is told why instead of the files silently not appearing.
QCoro::Task<> importWithNotice(DesktopHomeState& state, QStringList paths)
{
    try {
        // The paths are a by-value parameter and so live in the coroutine's frame across the
        // await; the controller is only referenced and has to outlive the task.
        co_await state.importDroppedFiles(std::move(paths));
    } catch (...) {
        state.showFailureNotice(userErrorMessage(std::current_exception()));
    }
}

}

FolderActions folderActions(DesktopHomeState& state)
{
    FolderActions actions;
    actions.openFolder = [&state] {
        if (state.folder().localFolderPath)
            state.openExternalUrl(QString::fromUtf8(QUrl::fromLocalFile(*state.folder().localFolderPath).toEncoded()));
    };
    actions.pickFolder = [&state] { state.start(state.pickFolder()); };
    actions.syncNow = [&state] { state.start(state.runBusy([&state] { return state.syncNow(); })); };
    actions.downloadFromServer = [&state] {
        state.start(state.runBusy([&state] { return state.downloadRemoteFilesToLocal(); }));
    };
    actions.cleanServer = [&state] {
        state.start(state.runBusy([&state] { return state.cleanRemoteFilesMissingLocally(); }));
    };
    actions.deleteSelected = [&state] {
        state.start(state.runBusy([&state] { return state.deleteSelectedSyncedFiles(); }));
    };
    actions.stop = [&state] { state.stopOperation(); };
    actions.clearSelection = [&state] { state.clearSelectedSyncedFiles(); };
    actions.setSelected = [&state](const QString& path, bool selected) { state.setSyncedFileSelected(path, selected); };
    actions.toggleSelected = [&state](const QString& path) { state.toggleSyncedFileSelected(path); };
    actions.drop.setDraggingFiles = [&state](bool dragging) { state.setDraggingFiles(dragging); };
    actions.drop.importDroppedFiles = [&state](QStringList paths) {
        state.start(importWithNotice(state, std::move(paths)));
    };
    return actions;
}

}
