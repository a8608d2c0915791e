#pragma once

#include "core/member_operation.h"
#include "sync/sync_engine.h"

#include <QString>

#include <optional>

namespace dovetrail {

// How far a long operation of the member's (Sync now, the download, the clean-up, a selective
// delete) has come.
struct OperationProgress {
    // What the operation waits for: the phase its run is in.
    using Phase = SyncPhase;
    Phase phase = Phase::contacting;
    // The files of the phase's plan; none before a plan starts.
    qsizetype filesDone = 0;
    qsizetype filesTotal = 0;
    // The bytes the plan's transfers move; none for a plan that moves none.
    qint64 bytesDone = 0;
    qint64 bytesTotal = 0;
    QString currentFile;
    // Which operation runs, on which group, as it was when the operation started: a page that
    // shows another group names this one.
    MemberOperation operation = MemberOperation::syncNow;
    std::optional<qint64> groupId;
    QString groupName;

    bool operator==(const OperationProgress&) const = default;
};

}
