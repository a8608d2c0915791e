#pragma once

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <vector>

namespace dovetrail {

// One item of a server sync folder's file listing, read once. Each value is the text form of
// its entry (a number as its JSON text), and none when the entry is absent or null; what an
// operation accepts is decided by the operation, not here.
struct ListingItem {
    bool object = false;
    std::optional<QString> id;
    std::optional<QString> relPath;
    std::optional<QString> uploaderId;
    std::optional<QString> sizeBytes;
};

// A listing answer: its items in the service's order, or, when the answer was not a JSON array,
// none and list false. Each use says in its own words why such an answer is unusable.
struct FileListing {
    bool list = false;
    std::vector<ListingItem> items;
};

FileListing readFileListing(const nlohmann::json& body);

}
