/*
 * Turns items of the server's JSON file listing into typed entries, with a strictness that depends
 * on the use. Reading an entry for display throws when an id is unusable, while the readers for
 * fetching and deleting skip items that lack what they need. listedFiles runs one of those readers
 * over a whole listing.
 */
#include "sync/remote_file_entry.h"

#include "core/app_error.h"
#include "service/json_readers.h"

#include <nlohmann/json.hpp>

namespace dovetrail {

namespace {

// The number is parsed from the value's text form; an absent or unparsable one throws, naming the
// key and the value found.
qint64 requiredInt(const nlohmann::json& item, const char* key)
{
    const nlohmann::json* value = presentEntry(item, key);
    const std::optional<qint64> number = value ? parseDecimalInt(jsonTextForm(*value)) : std::nullopt;
    if (!number)
        throw FormatError(QStringLiteral("FormatException: invalid \"%1\" in a file listing item: %2")
                              .arg(QLatin1String(key), value ? jsonTextForm(*value) : QStringLiteral("missing")));
    return *number;
}

}

RemoteFileEntry RemoteFileEntry::fromJson(const nlohmann::json& item)
{
    // A missing path is tolerated and becomes an empty string, unlike the two ids.
    const nlohmann::json* path = presentEntry(item, "relative_path");
    return {requiredInt(item, "id"), path ? jsonTextForm(*path) : QString(), requiredInt(item, "uploader_member_id")};
}

const nlohmann::json* listedRelativePath(const nlohmann::json& item)
{
    if (!item.is_object())
        return nullptr;
    const nlohmann::json* path = presentEntry(item, "relative_path");
    // Trimming serves only the blank test; callers get the path untrimmed.
    if (!path || jsonTextForm(*path).trimmed().isEmpty())
        return nullptr;
    return path;
}

std::optional<ListedFile> fetchableFile(const nlohmann::json& item)
{
    const nlohmann::json* path = listedRelativePath(item);
    if (!path)
        return std::nullopt;
    const nlohmann::json* id = presentEntry(item, "id");
    const std::optional<qint64> fileId = id ? parseDecimalInt(jsonTextForm(*id)) : std::nullopt;
    if (!fileId)
        return std::nullopt;
    return ListedFile{*fileId, jsonTextForm(*path)};
}

// Stricter than fetchableFile on an item that is no object, which throws and so ends listedFiles
// without a result, but a blank path is let through here.
std::optional<ListedFile> deletableFile(const nlohmann::json& item)
{
    if (!item.is_object())
        throw FormatError(QStringLiteral("FormatException: a file listing item is not a JSON object"));
    const nlohmann::json* id = presentEntry(item, "id");
    const nlohmann::json* path = presentEntry(item, "relative_path");
    if (!id || !path)
        return std::nullopt;
    const std::optional<qint64> fileId = parseDecimalInt(jsonTextForm(*id));
    if (!fileId)
        return std::nullopt;
    return ListedFile{*fileId, jsonTextForm(*path)};
}

std::vector<ListedFile> listedFiles(const nlohmann::json& listing,
                                    std::optional<ListedFile> (*reader)(const nlohmann::json& item))
{
    std::vector<ListedFile> files;
    for (const nlohmann::json& item : listing) {
        if (std::optional<ListedFile> file = reader(item))
            files.push_back(std::move(*file));
    }
    return files;
}

}
