#pragma once

#include <QString>

#include <chrono>

namespace dovetrail {

// Modification times keep the microseconds the file system gives, since they are part of a
// file's signature.
using FileTime = std::chrono::sys_time<std::chrono::microseconds>;

// A regular file found by scanning the local folder.
struct LocalFileEntry {
    QString relPath;
    QString fullPath;
    qint64 sizeBytes = 0;
    FileTime lastModified;
};

}
