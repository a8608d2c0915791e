#pragma once

#include "sync/local_file_entry.h"

#include <QString>

namespace dovetrail {

// The time in UTC as 2026-03-01T09:15:02.123Z, with three more digits when the microseconds
// are not zero; years outside 0 to 9999 as a sign and six digits.
QString isoUtc(FileTime time);

// Size and modification time, as 5120:2026-03-01T09:15:02.123Z. Two files with equal
// signatures are taken to be unchanged.
QString localFileSignature(const LocalFileEntry& entry);

}
