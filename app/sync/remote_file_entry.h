#pragma once

#include "service/file_listing.h"

#include <QSet>
#include <QString>

#include <vector>

namespace dovetrail {

// A file of the server's listing, by its id and its relative path in the service's form, with
// its size as the listing gives it (0 when it gives none).
struct ListedFile {
    qint64 id = 0;
    QString relPath;
    qint64 sizeBytes = 0;
};

// A file of the selected group's server sync folder.
struct RemoteFileEntry {
    qint64 fileId = 0;
    QString relPath;
    qint64 uploaderId = 0;
};

// What each use takes from one listing. Each throws FormatError when the answer was not a list.

// The item's "size_bytes" as a size: 0 when it is missing, unreadable or negative.
qint64 listedSize(const ListingItem& item);
// Whether an item names a file: its relative path is present and not blank.
bool namesFile(const ListingItem& item);
// The files the shared-folder page shows: the items that name a file. Throws FormatError when
// one of them has an "id" or "uploader_member_id" that is not a decimal integer (as a number
// or a text).
std::vector<RemoteFileEntry> shownFiles(const FileListing& listing);
// The relative paths of the items that name a file.
QSet<QString> listedPaths(const FileListing& listing);
// The files to fetch, in the listing's order: items that name a file and whose "id" reads as
// a decimal integer. Others are left out.
std::vector<ListedFile> fetchableFiles(const FileListing& listing);
// The files the clean-up can act on: items whose "id" reads as a decimal integer and whose
// relative path is present. Throws FormatError when an item is not an object, which makes the
// whole listing unusable.
std::vector<ListedFile> deletableFiles(const FileListing& listing);

}
