#pragma once

#include <QString>

namespace dovetrail {

// How far a long operation of the member's (Sync now, the download, the clean-up, a selective
// delete) has come.
struct OperationProgress {
    enum class Phase { scanning, comparing, uploading, downloading, deleting };
    Phase phase = Phase::scanning;
    // The files of the phase's plan; none before a plan starts.
    qsizetype filesDone = 0;
    qsizetype filesTotal = 0;
    // The bytes the plan's transfers move; none for a plan that moves none.
    qint64 bytesDone = 0;
    qint64 bytesTotal = 0;
    QString currentFile;

    bool operator==(const OperationProgress&) const = default;
};

}
