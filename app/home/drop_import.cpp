/*
 * Copies files dropped on the window into the selected group's folder, one after another on the
 * worker, then rescans that folder so the list shows them.
 */
#include "core/fixed_texts.h"
#include "core/worker.h"
#include "home/desktop_home_state.h"
#include "sync/dropped_file_copy.h"
#include "sync/file_system.h"
#include "sync/path_rules.h"

namespace dovetrail {

QCoro::Task<> DesktopHomeState::importDroppedFiles(QStringList paths)
{
    const auto hold = holdTask();
    if (paths.isEmpty())
        co_return;
    // Checked here because ensureSharedFolder throws without a group; this way the member gets a
    // log line instead.
    if (!groupState_.selectedGroupId) {
        log(fixedTexts::chooseGroupBeforeAdding);
        co_return;
    }
    // Fixed for the whole import, so choosing another group meanwhile does not send later files
    // elsewhere.
    const QString folder = co_await ensureSharedFolder();
    co_await onWorker([directory = localSyncMetaDirectory(folder)] { removeLeftoverPartFiles(directory); });
    int count = 0;
    for (const QString& path : paths) {
        if (path.isEmpty())
            continue;
        const qint64 dropMsecs = services_.clock().toMSecsSinceEpoch();
        // A failed copy ends the import here and reaches the caller.
        const bool copied =
            co_await onWorker([path, folder, dropMsecs] { return copyDroppedFileInto(path, folder, dropMsecs); });
        if (copied)
            ++count;
    }
    co_await scanFolder(folder);
    if (count > 0)
        log(fixedTexts::droppedFilesAdded.arg(count));
}

void DesktopHomeState::setDraggingFiles(bool dragging)
{
    if (dragging == folderState_.draggingFiles || !attached_)
        return;
    redraw([&] { folderState_.draggingFiles = dragging; });
}

}
