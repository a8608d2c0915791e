#include "sync/local_file_entry.h"

#include "sync/path_rules.h"

#include <algorithm>

namespace dovetrail {

QString LocalFileEntry::fullPath() const
{
    QString path;
    path.reserve(folderPrefix.size() + relPath.size());
    path.append(folderPrefix).append(relPath);
    // The scan leaves out names holding the service's separator, so each one here stands for
    // the platform's.
    if (nativePathSeparator != servicePathSeparator)
        std::replace(path.begin() + folderPrefix.size(), path.end(), servicePathSeparator, nativePathSeparator);
    return path;
}

}
