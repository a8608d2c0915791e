#include "sync/file_signature.h"

namespace dovetrail {

QString isoUtc(FileTime time)
{
    using namespace std::chrono;
    const auto day = floor<days>(time);
    const year_month_day date{day};
    const hh_mm_ss clock{time - day};
    const int year = int(date.year());
    const qint64 micros = clock.subseconds().count();

    QString text = (year >= 0 && year <= 9999) ? QString::asprintf("%04d", year)
                                               : QString::asprintf("%c%06d", year < 0 ? '-' : '+', std::abs(year));
    text += QString::asprintf("-%02u-%02uT%02d:%02d:%02d.%03lld", unsigned(date.month()), unsigned(date.day()),
                              int(clock.hours().count()), int(clock.minutes().count()), int(clock.seconds().count()),
                              micros / 1000);
    if (micros % 1000 != 0)
        text += QString::asprintf("%03lld", micros % 1000);
    return text + QLatin1Char('Z');
}

QString localFileSignature(const LocalFileEntry& entry)
{
    return QString::number(entry.sizeBytes) + QLatin1Char(':') + isoUtc(entry.lastModified);
}

}
