/*
 * Turns one parsed file listing into the separate views its callers need. Each reader rejects a
 * listing that is not an array, then filters its items. They differ on an unreadable id: the
 * page's reader throws, while the fetch and clean-up readers skip the item.
 */
#include "sync/listing_readers.h"

#include "core/app_error.h"
#include "sync/server_version.h"

#include <algorithm>

namespace dovetrail {

namespace {

const std::vector<ListingItem>& requireList(const FileListing& listing)
{
    if (!listing.list)
        throw FormatError(QStringLiteral("FormatException: the file listing is not a JSON array"));
    return listing.items;
}

qint64 requiredInt(const ListedNumber& number, QLatin1String key)
{
    if (!number.value)
        throw FormatError(QStringLiteral("FormatException: invalid \"%1\" in a file listing item: %2")
                              .arg(key, number.present ? number.unreadable : QStringLiteral("missing")));
    return *number.value;
}

}

qint64 listedSize(const ListingItem& item)
{
    // A listed size of -5 gives max(-5, 0) = 0, the same as a missing one.
    return std::max<qint64>(item.sizeBytes.value.value_or(0), 0);
}

bool namesFile(const ListingItem& item)
{
    return item.relPath && !item.relPath->trimmed().isEmpty();
}

namespace {

QString listedVersion(const ListingItem& item)
{
    // Uses the clamped size, so a negative and a missing size give the same version for the same
    // uploader and id.
    return item.uploaderId.value ? serverVersion(*item.uploaderId.value, listedSize(item), item.id.value) : QString();
}

}

std::vector<RemoteFileEntry> shownFiles(const FileListing& listing)
{
    std::vector<RemoteFileEntry> entries;
    entries.reserve(listing.items.size());
    for (const ListingItem& item : requireList(listing)) {
        if (namesFile(item))
            entries.push_back({requiredInt(item.id, QLatin1String("id")), *item.relPath,
                               requiredInt(item.uploaderId, QLatin1String("uploader_member_id"))});
    }
    return entries;
}

QHash<QString, QString> listedVersions(const FileListing& listing)
{
    QHash<QString, QString> versions;
    versions.reserve(qsizetype(listing.items.size()));
    for (const ListingItem& item : requireList(listing)) {
        // When a path is listed twice, insert keeps the later item's version.
        if (namesFile(item))
            versions.insert(*item.relPath, listedVersion(item));
    }
    return versions;
}

ShownListing shownListing(const FileListing& listing)
{
    // Braced initialisers run left to right, so a bad id throws before any version is built.
    return {shownFiles(listing), listedVersions(listing)};
}

std::vector<ListedFile> fetchableFiles(const FileListing& listing)
{
    std::vector<ListedFile> files;
    for (const ListingItem& item : requireList(listing)) {
        if (namesFile(item) && item.id.value)
            files.push_back({*item.id.value, *item.relPath, listedSize(item), listedVersion(item)});
    }
    return files;
}

std::vector<ListedFile> deletableFiles(const FileListing& listing)
{
    std::vector<ListedFile> files;
    for (const ListingItem& item : requireList(listing)) {
        // Tested before the id and path, so such an item ends the whole read instead of being
        // skipped.
        if (!item.object)
            throw FormatError(QStringLiteral("FormatException: a file listing item is not a JSON object"));
        // Unlike namesFile, this accepts a blank path; the version is not filled in.
        if (item.id.value && item.relPath)
            files.push_back({*item.id.value, *item.relPath, listedSize(item)});
    }
    return files;
}

}
