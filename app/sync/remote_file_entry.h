#pragma once

#include <QString>

namespace dovetrail {

// A file of the selected group's server sync folder.
struct RemoteFileEntry {
    qint64 fileId = 0;
    QString relPath;
    qint64 uploaderId = 0;
};

}
