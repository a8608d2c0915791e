#pragma once

#include "sync/local_file_entry.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace dovetrail {

struct FolderScanResult {
    // Newest first.
    std::vector<LocalFileEntry> entries;
    // One text per file or directory that could not be read: its path, ": " and the reason.
    QStringList failures;
};

// Walks the folder depth first without following links, skipping its metadata directory.
// Blocking: run it on a worker.
FolderScanResult scanFolderTree(const QString& folderPath);

// The activity lines that report a finished scan.
QStringList scanOutcomeLines(std::size_t fileCount, const QStringList& failures);

// The same walk through the standard library alone; the scan of platforms without the POSIX
// directory calls.
FolderScanResult scanFolderTreePortable(const QString& folderPath);

}
