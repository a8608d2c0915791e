#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace dovetrail::fuzz {

// A broken property: printed with the input's text and reported to libFuzzer as a crash, so the
// input is saved as an artifact.
[[noreturn]] inline void fail(const char* property, const QString& detail)
{
    std::fprintf(stderr, "property broken: %s\n  %s\n", property, detail.toUtf8().constData());
    std::abort();
}

inline void check(bool holds, const char* property, const QString& detail = {})
{
    if (!holds)
        fail(property, detail);
}

inline QByteArray bytesOf(const std::uint8_t* data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// The bytes as UTF-16 code units, unpaired surrogates included: texts that no decoder makes
// but that a QString can hold.
inline QString rawUtf16(const std::uint8_t* data, std::size_t size)
{
    QString text;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        text += QChar(char16_t(data[i] | (data[i + 1] << 8)));
    return text;
}

}
