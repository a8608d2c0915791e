/*
 * Checks how server paths and file names become local ones that Windows accepts. Tables fix the
 * result for known inputs, and a random test then joins awkward pieces into thousands of paths and
 * judges the results by rules written here, apart from the code under test. Both separators are
 * tried with a matching folder, since the input may mix them whatever the platform.
 */
#include "sync/safe_local_path.h"
#include "support/qt_printers.h"

#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <random>

namespace dovetrail::test {
namespace {

TEST(SafeLocalPath, RelativePathsFromTheServer)
{
    struct Case {
        QString relative;
        QStringList segments;
    };
    // Dot segments are dropped, never followed, so ../../x.txt gives x.txt; when none remain the
    // name is synced.bin. A run of separators counts as one, but a leading or trailing one leaves
    // an empty segment that becomes received.bin. That is why \\server\share starts with a single
    // received.bin, and why a blank segment between separators gets the same name.
    const Case cases[] = {
        {R"(a\b.txt)", {"a", "b.txt"}},
        {"a/b.txt", {"a", "b.txt"}},
        {R"(a\\//b.txt)", {"a", "b.txt"}},
        {"../../x.txt", {"x.txt"}},
        {"./a/./b.txt", {"a", "b.txt"}},
        {"/x.txt", {"received.bin", "x.txt"}},
        {"dir/", {"dir", "received.bin"}},
        {"..", {"synced.bin"}},
        {"../..", {"synced.bin"}},
        {"a:b?.txt", {"a_b_.txt"}},
        {"a/   /b.txt", {"a", "received.bin", "b.txt"}},
        {"my  file.txt", {"my file.txt"}},
        {" docs /\tnotes .txt ", {"docs", "notes .txt"}},
        // The rules every Windows name must meet.
        {"a/CON.txt", {"a", "_CON.txt"}},
        {"nul/x", {"_nul", "x"}},
        {"dir./x...", {"dir", "x"}},
        {"a/.../b", {"a", "received.bin", "b"}},
        {QStringLiteral("x\x01y/\x7fz"), {"x_y", "_z"}},
        {R"(C:\Users\x.txt)", {"C_", "Users", "x.txt"}},
        {R"(\\server\share\x.txt)", {"received.bin", "server", "share", "x.txt"}},
    };
    // The separator governs just the output: input is split at both kinds, so the expected
    // segments are the same in both rounds.
    for (const QChar separator : {QChar(u'\\'), QChar(u'/')}) {
        const QString folder = separator == u'\\' ? QStringLiteral(R"(C:\Data)") : QStringLiteral("/data");
        for (const Case& c : cases)
            EXPECT_EQ(safeLocalPathForRelativePath(folder, c.relative, separator),
                      folder + separator + c.segments.join(separator))
                << c.relative.toStdString() << " with " << char(separator.unicode());
    }
}

TEST(SafeLocalPath, FileNames)
{
    // Runs of white space, wide and non-breaking blanks included, shrink to one blank; forbidden
    // and control characters become one underscore each, so nine give nine. Trailing dots and
    // blanks go, and an empty rest becomes received.bin. Device names are recognised before the
    // first dot in any case, with COM and LPT needing a digit from 1 to 9. The split literal keeps
    // the b out of the hex escape before it.
    const std::pair<QString, QString> cases[] = {
        {"a:b?.txt", "a_b_.txt"},
        {R"(\/:*?"<>|)", "_________"},
        {"  my \t\n file  ", "my file"},
        {QStringLiteral("x\u3000\u00a0y"), "x y"},
        {"", "received.bin"},
        {" \t ", "received.bin"},
        {QStringLiteral("a\x01\x1f" "b\x7f"), "a__b_"},
        {"name...", "name"},
        {"name. . ", "name"},
        {"...", "received.bin"},
        {"CON", "_CON"},
        {"con.txt", "_con.txt"},
        {"Aux.tar.gz", "_Aux.tar.gz"},
        {"NUL.", "_NUL"},
        {"COM1", "_COM1"},
        {"lpt9.log", "_lpt9.log"},
        {"CONSOLE", "CONSOLE"},
        {"COM10", "COM10"},
        {"COM0", "COM0"},
        {"LPT", "LPT"},
        {"xCON", "xCON"},
        {QStringLiteral("한글 파일.txt"), QStringLiteral("한글 파일.txt")},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(sanitizeFileName(name), expected) << name.toStdString();
}

bool isDeviceName(const QString& segment)
{
    static const QRegularExpression device(QStringLiteral("^(CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9]) *$"),
                                           QRegularExpression::CaseInsensitiveOption);
    // Only the part before the first dot counts, and blanks may follow the device name: "LPT9
    // .log" is still the device.
    return device.match(segment.section(u'.', 0, 0)).hasMatch();
}

// Why a segment is not a name Windows accepts; empty when it is one.
QString windowsNameProblem(const QString& segment)
{
    if (segment.isEmpty())
        return QStringLiteral("empty");
    if (segment == u"." || segment == u"..")
        return QStringLiteral("dot segment");
    for (const QChar c : segment) {
        if (QStringLiteral(R"(\/:*?"<>|)").contains(c))
            return QStringLiteral("forbidden character");
        // The category also covers 0x7f and the range 0x80 to 0x9f, such as U+0085 among the
        // pieces below.
        if (c.unicode() < 0x20 || c.category() == QChar::Other_Control)
            return QStringLiteral("control character");
    }
    if (segment.endsWith(u'.') || segment.endsWith(u' '))
        return QStringLiteral("trailing dot or space");
    if (isDeviceName(segment))
        return QStringLiteral("device name");
    return {};
}

// Hostile relative paths built from pieces: every result lies in the folder and each of its
// segments is a valid Windows name.
TEST(SafeLocalPath, AnyRelativePathStaysInsideTheFolder)
{
    // Drive, share and device prefixes, dots, blanks and separators are pieces of their own, so
    // chance can join them into forms no table lists, such as a device name followed by blanks and
    // a dot.
    const QStringList pieces{
        "..", ".", "", " ", "  ", "...", ". .", "/", "\\", "//", "\\\\", "C:", "c:\\", "C:/", "\\\\server\\share\\",
        "//server/share/", "\\\\?\\C:\\", "CON", "con.txt", "Aux", "NUL.tar.gz", "COM3", "lpt1", "LPT9 .log", "a",
        "name.", "name ", "x.txt", QStringLiteral("한글"), QStringLiteral("\u3000"), QStringLiteral("\u00a0"), "\t",
        "\n", QStringLiteral("\x01"), QStringLiteral("\x7f"), QStringLiteral("\u0085"), ":", "*", "?", "\"", "<", ">",
        "|", QString(300, u'n'), QString(40, u'.'),
    };
    // The fixed seed repeats the same paths on each run with the same standard library; the
    // distribution's results may differ between libraries.
    std::mt19937 random(20260301);
    // The distribution includes its upper end, so bound - 1 keeps an index inside the list.
    const auto pick = [&](int bound) { return int(std::uniform_int_distribution<int>(0, bound - 1)(random)); };
    for (int round = 0; round < 5000; ++round) {
        QString relative;
        const int count = 1 + pick(12);
        // One part in four is a single character below 0x250, the null character included; the
        // others come from the list.
        for (int i = 0; i < count; ++i)
            relative += pick(4) == 0 ? QString(QChar(char16_t(pick(0x250)))) : pieces[pick(int(pieces.size()))];
        for (const QChar separator : {QChar(u'\\'), QChar(u'/')}) {
            const QString folder = separator == u'\\' ? QStringLiteral(R"(C:\Data)") : QStringLiteral("/data");
            const QString path = safeLocalPathForRelativePath(folder, relative, separator);
            // The prefix alone would also accept a path that climbs out again with dot segments;
            // the check of each segment below rules that out.
            ASSERT_TRUE(path.startsWith(folder + separator)) << path.toStdString();
            // Skips the folder and its separator. A separator of the other kind left inside a
            // segment is caught as a forbidden character.
            for (const QString& segment : path.mid(folder.size() + 1).split(separator)) {
                const QString problem = windowsNameProblem(segment);
                ASSERT_TRUE(problem.isEmpty()) << problem.toStdString() << ": '" << segment.toStdString() << "' of '"
                                               << relative.toStdString() << "'";
            }
        }
    }
}

}
}
