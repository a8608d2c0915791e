#include "service/file_listing.h"

#include "service/json_readers.h"

#include <nlohmann/json.hpp>

#include <limits>

namespace dovetrail {

namespace {

// What parseDecimalInt(jsonTextForm(value)) gives, without a text for the common cases: a
// listing of 100,000 files holds 300,000 of these.
ListedNumber listedNumber(const nlohmann::json& item, std::string_view key)
{
    const nlohmann::json* value = presentEntry(item, key);
    if (!value)
        return {};
    if (value->is_number_integer() && !value->is_number_unsigned())
        return {true, value->get<qint64>(), {}};
    if (value->is_number_unsigned() && value->get<quint64>() <= quint64(std::numeric_limits<qint64>::max()))
        return {true, qint64(value->get<quint64>()), {}};
    const QString text = jsonTextForm(*value);
    if (const std::optional<qint64> number = parseDecimalInt(text))
        return {true, number, {}};
    return {true, std::nullopt, text};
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
