#pragma once

#include <QString>

namespace dovetrail {

// Copies a file dropped onto the window into the folder, on a worker: under its own name made
// safe, or, when that is taken, under the time of the drop (in milliseconds) and "-" before it,
// then a running number after the time. The bytes go to a temporary file in the metadata
// directory and are renamed into place without replacing anything, so a failed copy leaves no
// partial file and no file is overwritten. False for a directory or a vanished file, which are
// skipped; a failed copy throws FileSystemError.
bool copyDroppedFileInto(const QString& path, const QString& folder, qint64 dropMsecs);

}
