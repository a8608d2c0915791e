/*
 * Formats activity page rows; the time is zero-padded, so five past nine in the morning reads
 * 09:05.
 */
#include "core/activity_line.h"

namespace dovetrail {

QString activityPageTime(const QDateTime& at)
{
    const QTime time = at.time();
    return QString::asprintf("%02d:%02d", time.hour(), time.minute());
}

QString activityPageLine(const ActivityLine& line)
{
    return activityPageTime(line.at) + QStringLiteral("  ") + line.text;
}

}
