#pragma once

#include <QExplicitlySharedDataPointer>
#include <QSharedData>
#include <QString>

#include <chrono>

namespace dovetrail {

// Modification times keep the microseconds the file system gives, since they are part of a
// file's signature.
using FileTime = std::chrono::sys_time<std::chrono::microseconds>;

// The scanned folder's path ending in the platform's separator, read as that text. One pointer
// wide: a scan's entries all share one, and 100,000 entries of a QString's three words each
// were a sixth of a scan's memory.
class FolderPrefix {
public:
    FolderPrefix() = default;
    FolderPrefix(QString text);

    const QString& text() const;
    operator const QString&() const { return text(); }

private:
    struct Shared : QSharedData {
        QString text;
    };
    QExplicitlySharedDataPointer<Shared> shared_;
};

// A regular file found by scanning the local folder. The full path is not kept: a scan of
// 100,000 files would hold the folder's path 100,000 times over.
struct LocalFileEntry {
    QString relPath;
    qint64 sizeBytes = 0;
    FileTime lastModified;
    // Every entry of a scan shares the one text.
    FolderPrefix folderPrefix;

    // The file's path on this system: the folder prefix and the relative path with the
    // platform's separators.
    QString fullPath() const;
};

}
