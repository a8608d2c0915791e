#pragma once

#include <QString>

#include <vector>

namespace dovetrail {

// Blocks until what was written to the open files (handles of the C runtime) is on the disk; for
// each file, 0 when it is, or the errno that tells why not. Where the system can flush a whole
// file system at once and is known to report what that flush did (syncFlushesWholeFileSystem),
// the files of one file system share one flush: on a disk that takes flushes one at a time, a
// thousand small files then cost one flush rather than a thousand. Everywhere else the files are
// flushed each by itself, all at the same time.
std::vector<int> flushToDisk(const std::vector<int>& handles);

// Whether one syncfs makes every file of a file system of this type (statfs's f_type) durable
// and reports a failed write-back, on a Linux kernel of this release (uname's, "6.1.0-13-amd64"):
// only local disk file systems whose sync reaches the disk, from 5.8 on, where syncfs began to
// report write-back errors. FUSE is not one: most daemons never hear of it.
bool syncFlushesWholeFileSystem(quint32 fileSystemType, const QString& kernelRelease);

}
