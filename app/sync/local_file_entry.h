#pragma once

#include <QString>

#include <chrono>

namespace dovetrail {

// Modification times keep the microseconds the file system gives, since they are part of a
// file's signature.
using FileTime = std::chrono::sys_time<std::chrono::microseconds>;

// A regular file found by scanning the local folder. The full path is not kept: a scan of
// 100,000 files would hold the folder's path 100,000 times over.
struct LocalFileEntry {
    QString relPath;
    qint64 sizeBytes = 0;
    FileTime lastModified;
    // The scanned folder's path ending in the platform's separator; every entry of a scan shares
    // the one text.
    QString folderPrefix;

    // The file's path on this system: the folder prefix and the relative path with the
    // platform's separators.
    QString fullPath() const;
};

}
