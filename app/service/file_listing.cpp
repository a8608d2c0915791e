#include "service/file_listing.h"

#include "service/json_readers.h"

#include <nlohmann/json.hpp>

namespace dovetrail {

namespace {

// The text form is made only for an entry that does not read: a listing of 100,000 files holds
// 300,000 of these.
ListedNumber listedNumber(const nlohmann::json& item, std::string_view key)
{
    const nlohmann::json* value = presentEntry(item, key);
    if (!value)
        return {};
    const std::optional<qint64> number = readInt(*value);
    return {true, number, number ? QString() : jsonTextForm(*value)};
}

}

FileListing readFileListing(const nlohmann::json& body)
{
    FileListing listing;
    if (!body.is_array())
        return listing;
    listing.list = true;
    listing.items.reserve(body.size());
    for (const nlohmann::json& item : body) {
        if (!item.is_object()) {
            listing.items.push_back({});
            continue;
        }
        const nlohmann::json* path = presentEntry(item, "relative_path");
        listing.items.push_back({true, listedNumber(item, "id"), path ? std::optional(jsonTextForm(*path)) : std::nullopt,
                                 listedNumber(item, "uploader_member_id"), listedNumber(item, "size_bytes")});
    }
    return listing;
}

}
