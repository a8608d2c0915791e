#include "screens/folder_actions.h"

#include "core/desktop_home_state.h"
#include "screens/screen_operations.h"

namespace dovetrail {

FolderActions folderActions(DesktopHomeState& state)
{
    FolderActions actions;
    actions.syncNow = [&state] { startOperation(state.runBusy([&state] { return state.syncNow(); })); };
    return actions;
}

}
