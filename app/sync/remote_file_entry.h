#pragma once

#include <QString>

namespace dovetrail {

// A file of the server's listing, by its id and its relative path in the service's form, with
// its size as the listing gives it (0 when it gives none) and its version (see serverVersion,
// server_version.h).
struct ListedFile {
    qint64 id = 0;
    QString relPath;
    qint64 sizeBytes = 0;
    QString version{};
};

// A file of the selected group's server sync folder as the shared-folder page shows it: its id,
// its relative path in the service's form and the member who uploaded it.
struct RemoteFileEntry {
    qint64 fileId = 0;
    QString relPath;
    qint64 uploaderId = 0;
};

}
