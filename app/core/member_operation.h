#pragma once

namespace dovetrail {

// The member's long operations on a group's folder. Each names itself where it ends: in the
// tray's heading and in the line a stop leaves.
enum class MemberOperation { syncNow, download, serverCleanup, selectedDelete };

}
