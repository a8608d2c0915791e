#pragma once

#include "sync/local_file_entry.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace dovetrail {

struct FolderScanResult {
    // Newest first.
    std::vector<LocalFileEntry> entries;
    // One text per file or directory that could not be read: its path, ": " and the reason.
    QStringList failures;
    // Files and directories left out because their name holds a backslash, which the service's
    // paths use as the separator: such a file has no name there (only possible off Windows).
    QStringList unnameable;
};

// Walks the folder depth first without following links, skipping its metadata directory.
// Relative paths come in the service's form, with backslashes. Blocking: run it on a worker.
FolderScanResult scanFolderTree(const QString& folderPath);

// For tests that change the folder at the walk's racy moment, which no timing reaches every run:
// called on the scanning thread with the full path of each entry the walk has listed, before it
// opens or reads that entry. Set it only while no scan runs; an empty one removes it.
void setScanEntryHookForTests(std::function<void(const QString& path)> hook);

// The activity lines that report a finished scan.
QStringList scanOutcomeLines(std::size_t fileCount, const QStringList& failures);
// The activity line that reports the files a scan left out for a backslash in their name.
QString unnameableFilesLine(const QStringList& unnameable);

// The same walk through the standard library alone; the scan of platforms without the POSIX
// directory calls.
FolderScanResult scanFolderTreePortable(const QString& folderPath);

}
