#include "service/file_listing.h"

#include "service/json_readers.h"

#include <nlohmann/json.hpp>

namespace dovetrail {

namespace {

std::optional<QString> entryText(const nlohmann::json& item, std::string_view key)
{
    const nlohmann::json* value = presentEntry(item, key);
    return value ? std::optional(jsonTextForm(*value)) : std::nullopt;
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
        listing.items.push_back({true, entryText(item, "id"), entryText(item, "relative_path"),
                           entryText(item, "uploader_member_id"), entryText(item, "size_bytes")});
    }
    return listing;
}

}
