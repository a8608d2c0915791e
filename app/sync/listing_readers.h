#pragma once

#include "service/file_listing.h"
#include "sync/remote_file_entry.h"

#include <QHash>
#include <QString>

#include <vector>

namespace dovetrail {

// The readers of the server's file listing, one for each use of it. Each throws FormatError when the answer was not a list.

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
