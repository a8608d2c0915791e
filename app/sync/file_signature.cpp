#include "sync/file_signature.h"

#include <charconv>
#include <cstdlib>

namespace dovetrail {

namespace {

// Fills the field from its right end, so a short value gets leading zeros: 7 at width 2 becomes
// 07. A value with more digits than width loses its leading ones.
char* putDigits(char* out, unsigned value, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        out[i] = char('0' + value % 10);
        value /= 10;
    }
    return out + width;
}

// Written digit by digit: a signature is made for every file of a folder at each sync, and the
// printf family took most of the time of it. Returns the end of what it wrote (at most 32 bytes).
char* putIsoUtc(char* out, FileTime time)
{
    using namespace std::chrono;
    const auto day = floor<days>(time);
    const year_month_day date{day};
    const hh_mm_ss clock{time - day};
    const int year = int(date.year());
    const auto micros = unsigned(clock.subseconds().count());

    if (year >= 0 && year <= 9999) {
        out = putDigits(out, unsigned(year), 4);
    } else {
        *out++ = year < 0 ? '-' : '+';
        out = putDigits(out, unsigned(std::abs(year)), 6);
    }
    *out++ = '-';
    out = putDigits(out, unsigned(date.month()), 2);
    *out++ = '-';
    out = putDigits(out, unsigned(date.day()), 2);
    *out++ = 'T';
    out = putDigits(out, unsigned(clock.hours().count()), 2);
    *out++ = ':';
    out = putDigits(out, unsigned(clock.minutes().count()), 2);
    *out++ = ':';
    out = putDigits(out, unsigned(clock.seconds().count()), 2);
    *out++ = '.';
    out = putDigits(out, micros / 1000, 3);
    if (micros % 1000 != 0)
        out = putDigits(out, micros % 1000, 3);
    *out++ = 'Z';
    return out;
}

}

QString isoUtc(FileTime time)
{
    char text[32];
    return QString::fromLatin1(text, putIsoUtc(text, time) - text);
}

// In one buffer, for the same reason.
QString localFileSignature(const LocalFileEntry& entry)
{
    char text[64];
    char* out = std::to_chars(text, text + 20, entry.sizeBytes).ptr;
    *out++ = ':';
    return QString::fromLatin1(text, putIsoUtc(out, entry.lastModified) - text);
}

}
