// Server-given relative paths and dropped file names: the local path always lies inside the
// folder and each of its segments is a name Windows accepts.
#include "fuzz_check.h"
#include "sync/safe_local_path.h"

#include <QStringList>

namespace dovetrail::fuzz {
namespace {

bool isDeviceName(const QString& segment)
{
    // Windows ignores the extension and trailing spaces; the superscript digits count as digits.
    QString stem = segment.section(u'.', 0, 0);
    while (stem.endsWith(u' '))
        stem.chop(1);
    stem = stem.toUpper();
    for (const char* name : {"CON", "PRN", "AUX", "NUL"}) {
        if (stem == QLatin1String(name))
            return true;
    }
    if (stem.size() != 4 || !(stem.startsWith(QLatin1String("COM")) || stem.startsWith(QLatin1String("LPT"))))
        return false;
    const QChar digit = stem[3];
    return (digit >= u'1' && digit <= u'9') || digit == u'\u00b9' || digit == u'\u00b2' || digit == u'\u00b3';
}

// Why the segment is no name Windows accepts; empty when it is one.
const char* windowsNameProblem(const QString& segment)
{
    if (segment.isEmpty())
        return "empty segment";
    if (segment == u"." || segment == u"..")
        return "dot segment";
    for (const QChar c : segment) {
        if (QStringLiteral(R"(\/:*?"<>|)").contains(c))
            return "forbidden character";
        if (c.unicode() < 0x20)
            return "control character";
    }
    if (segment.endsWith(u'.') || segment.endsWith(u' '))
        return "trailing dot or space";
    if (isDeviceName(segment))
        return "device name";
    return nullptr;
}

void checkName(const QString& name, const QString& input)
{
    if (const char* problem = windowsNameProblem(name))
        fail(problem, QStringLiteral("name '%1' of '%2'").arg(name, input));
}

}
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace dovetrail;
    using namespace dovetrail::fuzz;
    if (size == 0)
        return 0;
    // The first byte picks the separator and how the rest becomes text: UTF-8, or raw UTF-16
    // units (unpaired surrogates included).
    const QChar separator = data[0] & 1 ? QChar(u'\\') : QChar(u'/');
    const QString input = data[0] & 2 ? rawUtf16(data + 1, size - 1) : QString::fromUtf8(bytesOf(data + 1, size - 1));
    const QString folder = separator == u'\\' ? QStringLiteral(R"(C:\Data)") : QStringLiteral("/data");

    const QString path = safeLocalPathForRelativePath(folder, input, separator);
    check(path.startsWith(folder + separator), "the path leaves the folder", path);
    for (const QString& segment : path.mid(folder.size() + 1).split(separator))
        checkName(segment, input);

    const QString name = sanitizeFileName(input);
    checkName(name, input);
    return 0;
}
