#pragma once

#include <vector>

namespace dovetrail {

// Blocks until what was written to the open files (handles of the C runtime) is on the disk; for
// each file, 0 when it is, or the errno that tells why not. Where the system can flush a whole
// file system at once (Linux), the files of one file system share one flush: on a disk that takes
// flushes one at a time, a thousand small files then cost one flush rather than a thousand.
// Elsewhere the files are flushed each by itself, all at the same time.
std::vector<int> flushToDisk(const std::vector<int>& handles);

}
