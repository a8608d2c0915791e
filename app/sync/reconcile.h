#pragma once

#include "sync/local_file_entry.h"
#include "sync/local_sync_manifest.h"
#include "sync/path_rules.h"
#include "sync/remote_file_entry.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace dovetrail {

// The rules that compare what the folder holds, what the last sync recorded and what the server
// lists, and decide what an operation does to each file. Pure: no files, no requests.

// The paths the server lists, as the folder names its files: the listing's own (versions: its
// versions by server path) and the local names of files that a download placed under another
// name. Refers to the listing, which it does not copy: 100,000 paths hashed again cost more than
// the comparison they serve.
class ListedPaths {
public:
    ListedPaths() = default;
    ListedPaths(const QHash<QString, QString>& versions, const LocalSyncManifest& manifest);

    bool contains(const QString& relPath) const
    {
        return (versions_ && versions_->contains(relPath)) || localNames_.contains(relPath);
    }

private:
    const QHash<QString, QString>* versions_ = nullptr;
    QSet<QString> localNames_;
};

// Sync now's candidates, in the scan's order: files whose signature differs from the last sync's
// (or that the last sync did not record) and files the server does not list.
std::vector<LocalFileEntry> changedEntries(const std::vector<LocalFileEntry>& local, const LocalSyncManifest& stored,
                                           const LocalSyncManifest& current, const ListedPaths& onServer);
// The local files the server does not list.
QSet<QString> missingPaths(const std::vector<LocalFileEntry>& local, const ListedPaths& onServer);
// Whether a candidate is uploaded: the server lacks it, or no upload of these very contents is
// recorded (record is the signature recorded at its last upload, if any).
bool needsUpload(const QString& signature, bool missingOnServer, const std::optional<QString>& record);

// A file Sync now uploads, with the signature its upload is recorded under and the server path it
// goes up under: its own, or the one it was downloaded from.
struct PlannedUpload {
    LocalFileEntry entry;
    QString signature;
    QString serverPath;
};
// The candidates that need an upload, in their order. records holds the signature of each
// file's last upload into the folder, by full path; manifest, its server paths.
std::vector<PlannedUpload> planUploads(const std::vector<LocalFileEntry>& changed, const QSet<QString>& missing,
                                       const QHash<QString, QString>& records,
                                       const LocalSyncManifest& manifest = LocalSyncManifest());

// Takes out of plan, and returns, each upload of a file a download placed under another name
// whose server path the folder (manifest: the manifest Sync now saves, which lists every local
// file) also holds a file at under that path itself: that file is the server file's own, so one
// run never sends two files to one server path. What is taken out stays in the folder.
std::vector<PlannedUpload> takeUploadsToHeldPaths(std::vector<PlannedUpload>& plan, const LocalSyncManifest& manifest);

// Whether the server's file at relPath is another member's upload that this member has not seen:
// the listing's version (listed) names another uploader, and the last sync either did not record
// the file at all (a file made here under a name another member uploaded) or recorded another
// version of it. A file recorded without a version (by an older build) counts as seen, and so does
// one the server does not list.
bool anotherMembersUnseenUpload(const LocalSyncManifest& lastSync, const QString& relPath, const QString* listed,
                                qint64 memberId);
// Whether the server file the last sync recorded at relPath as this member's own upload has left
// the server, and the listed one there (listedId) is another file put in its place: the local file
// may then be the only copy of that upload, so a download keeps it aside instead of replacing it.
bool ownUploadGoneFromServer(const LocalSyncManifest& lastSync, const QString& relPath, qint64 listedId,
                             qint64 memberId);
// Whether a local file the server no longer lists is another member's upload that was deleted
// there: it is unchanged since the last sync (signature), which recorded it as another member's
// upload. This member has no edit of it to give back, and uploading it again would undo that
// deletion and pass an old version off as the newest over its author's later work.
bool deletedUploadOfAnother(const LocalSyncManifest& lastSync, const QString& relPath, const QString& signature,
                            qint64 memberId);

// The paths the server knows the local files by: each file's own and, for one that a download
// placed under another name (manifest: the manifest's record of them), that server path.
QSet<QString> serverPathsOfLocalFiles(const std::vector<LocalFileEntry>& local, const LocalSyncManifest& manifest);

// The clean-up's deletions, in the listing's order: the server files no local file has the path
// of. A file whose name a download makes safe (a:b?.txt as a_b_.txt) is also kept while the folder
// (given) holds a file under that safe name, whatever made it: to a member whose platform cannot
// hold the server's name, that is the file. Separators alone do not make another name.
std::vector<ListedFile> remoteFilesMissingLocally(const std::vector<ListedFile>& listed, const QSet<QString>& localPaths,
                                                  const QString& folder);

// A listed file, where the download puts it, and, when another listed file takes that place,
// that file's path: it is then left out, so one local file is never written twice in one
// download with different content. A file whose place is in the folder's metadata directory is
// left out too: the folder's own records are never the server's to replace.
struct PlannedDownload {
    ListedFile file;
    QString target;
    std::optional<QString> takenBy;
    bool intoMetaDirectory = false;

    bool fetched() const { return !takenBy && !intoMetaDirectory; }
};
// Several server paths can lead to one local file (a\b.txt and a/b.txt, or names that differ
// only in characters made safe, or on Windows only in case). The one whose path is exactly the
// local file's own takes it; else the first listed. A path whose first directory (or whose
// name, at the top) the file system takes for the metadata directory is refused, compared as
// the platform compares names. A file the folder holds under the server path's own names (one
// that holdsFile finds) is the place of that server file, though its safe name would differ: a
// download never puts a second copy beside it.
std::vector<PlannedDownload> planDownloads(const std::vector<ListedFile>& listed, const QString& folder,
                                           NameComparison comparison = platformNameComparison,
                                           const std::function<bool(const QString&)>& holdsFile = {});

}
