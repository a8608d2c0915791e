#pragma once

#include "screens/drop_zone.h"

#include <QString>

#include <functional>

namespace dovetrail {

class DesktopHomeState;

// The controller's operations behind the shared-folder page, one entry per action; the page's
// controls call only these. An empty entry leaves its control without effect.
struct FolderActions {
    // Opens the local folder with the system's file manager.
    std::function<void()> openFolder;
    std::function<void()> pickFolder;
    // The four folder operations run under the controller's busy guard.
    std::function<void()> syncNow;
    std::function<void()> downloadFromServer;
    std::function<void()> cleanServer;
    std::function<void()> deleteSelected;
    // Stops whichever of the four runs.
    std::function<void()> stop;
    std::function<void()> clearSelection;
    std::function<void(const QString&, bool)> setSelected;
    std::function<void(const QString&)> toggleSelected;
    DropZoneActions drop;
};

FolderActions folderActions(DesktopHomeState& state);

}
