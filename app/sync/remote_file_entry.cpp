#include "sync/remote_file_entry.h"

#include "core/app_error.h"
#include "service/json_readers.h"

#include <nlohmann/json.hpp>

namespace dovetrail {

namespace {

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
    const nlohmann::json* path = presentEntry(item, "relative_path");
    return {requiredInt(item, "id"), path ? jsonTextForm(*path) : QString(), requiredInt(item, "uploader_member_id")};
}

const nlohmann::json* listedRelativePath(const nlohmann::json& item)
{
    if (!item.is_object())
        return nullptr;
    const nlohmann::json* path = presentEntry(item, "relative_path");
    if (!path || jsonTextForm(*path).trimmed().isEmpty())
        return nullptr;
    return path;
}

}
