#pragma once

#include <QString>

namespace dovetrail {

// Byte counts for people: "1023 B", "1.5 KB", "1.0 MB", and gigabytes with two decimals
// ("1.25 GB"). Always "." as the separator, whatever the language.
QString formatBytes(qint64 bytes);
// The same with one decimal for gigabytes ("1.3 GB"): the storage gauge's short form.
QString formatStorageBytes(qint64 bytes);

// The share of the quota in use, from 0 to 1; 0 without a quota.
double storageRatio(qint64 usedBytes, qint64 quotaBytes);
// The ratio as a whole percentage, halves rounded away from zero.
int storagePercent(double ratio);

}
