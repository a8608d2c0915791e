#pragma once

#include <nlohmann/json_fwd.hpp>

#include <QString>

#include <optional>
#include <vector>

namespace dovetrail {

// A file of the server's listing, by its id and its relative path in the service's form.
struct ListedFile {
    qint64 id = 0;
    QString relPath;
};

// A file of the selected group's server sync folder.
struct RemoteFileEntry {
    qint64 fileId = 0;
    QString relPath;
    qint64 uploaderId = 0;

    // Reads a listing item; throws FormatError when "id" or "uploader_member_id" is missing
    // or not a decimal integer (as a number or a text).
    static RemoteFileEntry fromJson(const nlohmann::json& item);
};

// The "relative_path" of a listing item that names a file: present, not null, not blank.
// Null for any other item.
const nlohmann::json* listedRelativePath(const nlohmann::json& item);

// A listing item that names a file to fetch: an object whose "id" reads as a decimal integer and
// whose "relative_path" is not blank. None for any other item.
std::optional<ListedFile> fetchableFile(const nlohmann::json& item);
// A listing item the clean-up can act on: "id" reads as a decimal integer and "relative_path" is
// present. None for an item without them; throws FormatError for an item that is not an object,
// which makes the whole listing unusable.
std::optional<ListedFile> deletableFile(const nlohmann::json& item);
// The files reader accepts, in the listing's order; what it throws goes to the caller.
std::vector<ListedFile> listedFiles(const nlohmann::json& listing,
                                    std::optional<ListedFile> (*reader)(const nlohmann::json& item));

}
