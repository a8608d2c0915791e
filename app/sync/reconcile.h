#pragma once

#include "sync/local_file_entry.h"
#include "sync/local_sync_manifest.h"
#include "sync/remote_file_entry.h"

#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace dovetrail {

// The rules that compare what the folder holds, what the last sync recorded and what the server
// lists, and decide what an operation does to each file. Pure: no files, no requests.

// Sync now's candidates, in the scan's order: files whose signature differs from the last sync's
// (or that the last sync did not record) and files the server does not list.
std::vector<LocalFileEntry> changedEntries(const std::vector<LocalFileEntry>& local, const LocalSyncManifest& stored,
                                           const LocalSyncManifest& current, const QSet<QString>& onServer);
// The local files the server does not list.
QSet<QString> missingPaths(const std::vector<LocalFileEntry>& local, const QSet<QString>& onServer);
// Whether a candidate is uploaded: the server lacks it, or no upload of these very contents is
// recorded (record is the signature recorded at its last upload, if any).
bool needsUpload(const QString& signature, bool missingOnServer, const std::optional<QString>& record);

// The clean-up's deletions, in the listing's order: the server files no local file has the path of.
std::vector<ListedFile> remoteFilesMissingLocally(const std::vector<ListedFile>& listed, const QSet<QString>& localPaths);

// A listed file, where the download puts it, and, when another listed file takes that place,
// that file's path: it is then left out, so one local file is never written twice in one
// download with different content.
struct PlannedDownload {
    ListedFile file;
    QString target;
    std::optional<QString> takenBy;
};
// Several server paths can lead to one local file (a\b.txt and a/b.txt, or names that differ
// only in characters made safe, or on Windows only in case). The one whose path is exactly the
// local file's own takes it; else the first listed.
std::vector<PlannedDownload> planDownloads(const std::vector<ListedFile>& listed, const QString& folder);

}
