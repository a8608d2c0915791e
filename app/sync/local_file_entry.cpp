#include "sync/local_file_entry.h"

#include "sync/path_rules.h"

#include <algorithm>

namespace dovetrail {

FolderPrefix::FolderPrefix(QString text)
{
    if (text.isNull())
        return;
    shared_ = new Shared;
    shared_->text = std::move(text);
}

const QString& FolderPrefix::text() const
{
    static const QString none;
    return shared_ ? shared_->text : none;
}

QString LocalFileEntry::fullPath() const
{
    const QString& prefix = folderPrefix.text();
    QString path;
    path.reserve(prefix.size() + relPath.size());
    path.append(prefix).append(relPath);
    // The scan leaves out names holding the service's separator, so each one here stands for
    // the platform's.
    if (nativePathSeparator != servicePathSeparator)
        std::replace(path.begin() + prefix.size(), path.end(), servicePathSeparator, nativePathSeparator);
    return path;
}

}
