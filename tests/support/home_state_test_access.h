#pragma once

#include "home/desktop_home_state.h"

namespace dovetrail {

// The tests' one way past the controller's seal: the shown state to set up a case directly,
// without the operations that would otherwise have to run first. Product code has no such
// way.
class HomeStateTestAccess {
public:
    explicit HomeStateTestAccess(DesktopHomeState& home) : home_(home) {}

    SessionState& session() { return home_.sessionState_; }
    GroupState& group() { return home_.groupState_; }
    FolderState& folder() { return home_.folderState_; }
    StorageState& storage() { return home_.storageState_; }
    OperationState& operation() { return home_.operationState_; }
    PageState& page() { return home_.pageState_; }

private:
    DesktopHomeState& home_;
};

inline HomeStateTestAccess testAccess(DesktopHomeState& home) { return HomeStateTestAccess(home); }

}
