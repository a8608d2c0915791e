#pragma once

#include "service/file_listing.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace dovetrail {

// A file of the server's listing, by its id and its relative path in the service's form, with
// its size as the listing gives it (0 when it gives none) and its version (see serverVersion).
struct ListedFile {
    qint64 id = 0;
    QString relPath;
    qint64 sizeBytes = 0;
    QString version{};
};

// A file of the selected group's server sync folder.
struct RemoteFileEntry {
    qint64 fileId = 0;
    QString relPath;
    qint64 uploaderId = 0;
};

// What tells one upload of a server file from another in a listing: who uploaded it, its size
// and, when known, the file's id, as "<uploader>:<size>[:<id>]". A file keeps its id when it is
// replaced, and the listing carries nothing finer, so two uploads by one member of one size at
// one id look alike; an upload by another member never looks like this member's, and a file put
// where a deleted one was has another id. An upload's own answer names no id: its version gets
// one from the next listing (LocalSyncManifest::learnFileIds).
QString serverVersion(qint64 uploaderId, qint64 sizeBytes, std::optional<qint64> fileId = std::nullopt);
// The uploader named in a version; none when the text names none.
std::optional<qint64> versionUploader(const QString& version);
// The file id named in a version; none when the text names none.
std::optional<qint64> versionFileId(const QString& version);
// Whether a recorded version is the listed one: the same uploader and size, and the same file
// unless either names no id.
bool sameServerVersion(const QString& recorded, const QString& listed);

// What each use takes from one listing. Each throws FormatError when the answer was not a list.

// The item's "size_bytes" as a size: 0 when it is missing, unreadable or negative.
qint64 listedSize(const ListingItem& item);
// Whether an item names a file: its relative path is present and not blank.
bool namesFile(const ListingItem& item);
// The files the shared-folder page shows: the items that name a file. Throws FormatError when
// one of them has an "id" or "uploader_member_id" that is not a decimal integer (as a number
// or a text).
std::vector<RemoteFileEntry> shownFiles(const FileListing& listing);
// The relative paths of the items that name a file, each with its file's version (empty when the
// item names no uploader).
QHash<QString, QString> listedVersions(const FileListing& listing);
// The files the page shows and the listed paths' versions, from one listing; shownFiles' errors.
struct ShownListing {
    std::vector<RemoteFileEntry> files;
    QHash<QString, QString> versions;
};
ShownListing shownListing(const FileListing& listing);
// The files to fetch, in the listing's order: items that name a file and whose "id" reads as
// a decimal integer. Others are left out.
std::vector<ListedFile> fetchableFiles(const FileListing& listing);
// The files the clean-up can act on: items whose "id" reads as a decimal integer and whose
// relative path is present. Throws FormatError when an item is not an object, which makes the
// whole listing unusable.
std::vector<ListedFile> deletableFiles(const FileListing& listing);

}
