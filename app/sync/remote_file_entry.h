#pragma once

#include <nlohmann/json_fwd.hpp>

#include <QString>

namespace dovetrail {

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

}
