#pragma once

#include "sync/default_folders.h"
#include "sync/path_rules.h"

#include <QString>

#include <optional>

namespace dovetrail {

// A name that every platform accepts for a file: the characters Windows refuses in names and
// other control characters become "_", white-space runs one space, ends trimmed, trailing
// dots removed, a device name (CON, PRN, AUX, NUL, COM1-9, LPT1-9, COM¹-³, LPT¹-³) prefixed with "_";
// "received.bin" when nothing is left. The same on every platform, so names stay portable.
QString sanitizeFileName(const QString& name);

// Where a file with this server-given relative path goes inside the folder: split at runs of
// either slash, each segment made a safe name, "." and ".." dropped, "synced.bin" when no
// segment is left. The result always lies inside the folder.
QString safeLocalPathForRelativePath(const QString& folderPath, const QString& relativePath,
                                     QChar separator = nativePathSeparator);

// Where a file with this server-given relative path lies inside the folder under its own names:
// none when a name would not reach the file system as given (empty, "." or "..", or on Windows
// one that Windows refuses or changes), since the file then lives under its safe name.
std::optional<QString> localPathAsNamed(const QString& folderPath, const QString& relativePath,
                                        NameComparison comparison = platformNameComparison,
                                        QChar separator = nativePathSeparator);

}
