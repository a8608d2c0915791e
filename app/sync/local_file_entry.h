#pragma once

#include <QDateTime>
#include <QString>

namespace dovetrail {

// A regular file found by scanning the local folder.
struct LocalFileEntry {
    QString relPath;
    QString fullPath;
    qint64 sizeBytes = 0;
    QDateTime lastModified;
};

}
