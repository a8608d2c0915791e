#include "screens/byte_format.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace dovetrail {

namespace {

constexpr qint64 kibi = 1024;
constexpr qint64 mebi = kibi * 1024;
constexpr qint64 gibi = mebi * 1024;

// The exact quotient with the given decimals, a value exactly halfway rounded up. Integer
// arithmetic keeps halfway values exact where a double could land either side.
QString fixed(qint64 bytes, qint64 unit, int decimals)
{
    const qint64 scale = decimals == 1 ? 10 : 100;
    // Counts too large to scale in 64 bits (over 90 petabytes) are rounded in floating point.
    qint64 scaled;
    if (bytes <= std::numeric_limits<qint64>::max() / scale) {
        const qint64 numerator = bytes * scale;
        scaled = numerator / unit + ((numerator % unit) * 2 >= unit ? 1 : 0);
    } else {
        scaled = static_cast<qint64>(std::floor(static_cast<double>(bytes) / unit * scale + 0.5));
    }
    const qint64 whole = scaled / scale;
    const qint64 fraction = scaled % scale;
    return QString::number(whole) + QLatin1Char('.') +
           QStringLiteral("%1").arg(fraction, decimals, 10, QLatin1Char('0'));
}

QString format(qint64 bytes, int gigabyteDecimals)
{
    if (bytes < kibi)
        return QString::number(bytes) + QStringLiteral(" B");
    if (bytes < mebi)
        return fixed(bytes, kibi, 1) + QStringLiteral(" KB");
    if (bytes < gibi)
        return fixed(bytes, mebi, 1) + QStringLiteral(" MB");
    return fixed(bytes, gibi, gigabyteDecimals) + QStringLiteral(" GB");
}

}

QString formatBytes(qint64 bytes)
{
    return format(bytes, 2);
}

QString formatStorageBytes(qint64 bytes)
{
    return format(bytes, 1);
}

double storageRatio(qint64 usedBytes, qint64 quotaBytes)
{
    if (quotaBytes <= 0)
        return 0.0;
    return std::clamp(static_cast<double>(usedBytes) / static_cast<double>(quotaBytes), 0.0, 1.0);
}

int storagePercent(double ratio)
{
    return static_cast<int>(std::lround(ratio * 100.0));
}

}
