#pragma once

#include "sync/default_folders.h"

#include <QString>

namespace dovetrail {

// The separator of relative paths wherever they leave the local file system: on the wire, in
// the manifest and in every comparison with the server. Clients on every platform share one
// group folder, so all of them write the form a Windows client does.
inline constexpr QChar servicePathSeparator = u'\\';

// A relative path in the platform's form turned into the service's form.
QString serviceRelativePath(QString nativeRelativePath, QChar separator = nativePathSeparator);

// The name of the folder's own metadata directory, which scans skip.
inline const QString localSyncMetaDirectoryName = QStringLiteral(".dovetrail");

// How the platform compares file names: exactly, or as Windows does, ignoring case and trailing
// dots and spaces.
enum class NameComparison { exact, windows };
inline constexpr NameComparison platformNameComparison =
#ifdef Q_OS_WIN
    NameComparison::windows;
#else
    NameComparison::exact;
#endif

// The form under which the platform's file system takes two paths or names for one file: the
// text itself, or on Windows its case folded (Windows compares names by case alone; trailing
// dots and spaces never reach it here, since safe local names and scanned names have none).
QString nameComparisonKey(const QString& path, NameComparison comparison = platformNameComparison);

// Whether the file system takes the name for the metadata directory's own.
bool namesLocalSyncMetaDirectory(QStringView name, NameComparison comparison = platformNameComparison);

// Whether a path relative to the folder (components joined by separator) is the metadata
// directory or lies inside it, as the file system takes names.
bool liesInLocalSyncMetaDirectory(QStringView relativePath, QChar separator = nativePathSeparator,
                                  NameComparison comparison = platformNameComparison);

// The folder's metadata directory.
QString localSyncMetaDirectory(const QString& folderPath, QChar separator = nativePathSeparator);

// The part of fullPath after the folder and one separator, separators as they stand; the
// file name when fullPath is not inside the folder. Case-sensitive.
QString relativePath(const QString& folderPath, const QString& fullPath, QChar separator = nativePathSeparator);

// True for the folder's metadata directory and anything inside it.
bool isLocalSyncMetaPath(const QString& folderPath, const QString& fullPath, QChar separator = nativePathSeparator);

// Whether a relative path (components joined by separator) holds a name longer than the 255
// UTF-16 units a Windows file system takes. Windows' calls refuse such a name with codes that
// also mean a missing file, so a download asks before it writes.
bool holdsOverlongWindowsName(QStringView relativePath, QChar separator = nativePathSeparator);

// A path or name as a log line shows it: whole up to loggedPathLength characters, else its start
// and its end (where the extension is) around "…", so a name of any length given by the server
// keeps the line readable.
inline constexpr qsizetype loggedPathLength = 160;
QString loggedPath(const QString& path);

}
