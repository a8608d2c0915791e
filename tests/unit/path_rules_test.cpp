#include "sync/file_signature.h"
#include "sync/path_rules.h"

#include <gtest/gtest.h>

namespace dovetrail::test {
namespace {

TEST(PathRules, RelativePath)
{
    struct Case {
        const char* folder;
        const char* full;
        const char* relative;
    };
    const Case cases[] = {
        {R"(C:\Data)", R"(C:\Data\a\b.txt)", R"(a\b.txt)"},
        {R"(C:\Data\)", R"(C:\Data\a\b.txt)", R"(a\b.txt)"},
        {R"(C:\Data)", R"(C:\DataX\b.txt)", "b.txt"},
        {R"(C:\Data)", R"(c:\data\a.txt)", "a.txt"},
        {R"(C:\Data)", "C:/Data/a/b.txt", "C:/Data/a/b.txt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(relativePath(QString::fromUtf8(c.folder), QString::fromUtf8(c.full), u'\\'), QString::fromUtf8(c.relative))
            << c.full;
    EXPECT_EQ(relativePath(QStringLiteral("/data"), QStringLiteral("/data/a/b.txt"), u'/'), QStringLiteral("a/b.txt"));
}

TEST(PathRules, MetadataDirectory)
{
    struct Case {
        const char* folder;
        const char* path;
        bool meta;
    };
    // The name must fill the first segment below the folder. A longer name such as .dovetrail2, or
    // the same name one level down in sub, is ordinary content and must stay in the scan.
    const Case cases[] = {
        {R"(C:\Data)", R"(C:\Data\.dovetrail)", true},
        {R"(C:\Data)", R"(C:\Data\.dovetrail\)", true},
        {R"(C:\Data)", R"(C:\Data\.dovetrail\manifest.json)", true},
        {R"(C:\Data)", R"(C:\Data\.dovetrail2)", false},
        {R"(C:\Data)", R"(C:\Data\sub\.dovetrail)", false},
        // A folder written with a trailing separator keeps its metadata out of scans too.
        {R"(D:\)", R"(D:\.dovetrail\manifest.json)", true},
        {R"(C:\Data\)", R"(C:\Data\.dovetrail)", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isLocalSyncMetaPath(QString::fromUtf8(c.folder), QString::fromUtf8(c.path), u'\\'), c.meta) << c.path;
}

// What the folder watch leaves out: a change the Windows watch reports by relative name in the
// metadata directory, or of the directory itself, in any spelling Windows takes for it.
TEST(PathRules, ChangesInTheMetadataDirectory)
{
    struct Case {
        const char* relativePath;
        NameComparison comparison;
        bool meta;
    };
    // Windows ignores case and drops trailing dots and blanks, so ".dovetrail. " is the metadata
    // directory there. Under the exact comparison .DoveTrail is a different name and its changes
    // are reported.
    const Case cases[] = {
        {R"(.dovetrail)", NameComparison::windows, true},
        {R"(.dovetrail\manifest.json)", NameComparison::windows, true},
        {R"(.DoveTrail\download-1.part)", NameComparison::windows, true},
        {R"(.dovetrail. \inner\placed)", NameComparison::windows, true},
        {R"(.dovetrail2\manifest.json)", NameComparison::windows, false},
        {R"(sub\.dovetrail\manifest.json)", NameComparison::windows, false},
        {R"(report.txt)", NameComparison::windows, false},
        {R"(.DoveTrail\download-1.part)", NameComparison::exact, false},
        {R"(.dovetrail\manifest.json)", NameComparison::exact, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(liesInLocalSyncMetaDirectory(QString::fromUtf8(c.relativePath), u'\\', c.comparison), c.meta)
            << c.relativePath;
}

TEST(PathRules, SignatureTimes)
{
    using namespace std::chrono;
    // Takes UTC calendar fields down to the microsecond, so a row can choose how many fraction
    // digits its time needs.
    const auto at = [](int y, unsigned m, unsigned d, hours h, minutes min, seconds s, microseconds us) {
        return FileTime(sys_days(year(y) / m / d) + h + min + s + us);
    };
    // Three fraction digits are written when the time is whole milliseconds, else six: 123000us
    // gives .123, 123456us gives .123456, and zero still gives .000. The 1969 row lies before the
    // epoch, where rounding toward zero would give the wrong second. Years outside four digits
    // take a sign and six digits.
    const std::pair<FileTime, const char*> cases[] = {
        {at(2026, 3, 1, 9h, 15min, 2s, 123000us), "2026-03-01T09:15:02.123Z"},
        {at(2026, 3, 1, 9h, 15min, 2s, 123456us), "2026-03-01T09:15:02.123456Z"},
        {at(2026, 12, 31, 23h, 59min, 59s, 0us), "2026-12-31T23:59:59.000Z"},
        {at(1969, 12, 31, 23h, 59min, 59s, 999999us), "1969-12-31T23:59:59.999999Z"},
        {at(10000, 1, 1, 0h, 0min, 0s, 1000us), "+010000-01-01T00:00:00.001Z"},
        {at(-1, 1, 1, 0h, 0min, 0s, 0us), "-000001-01-01T00:00:00.000Z"},
    };
    for (const auto& [time, text] : cases)
        EXPECT_EQ(isoUtc(time), QString::fromLatin1(text));
    // The signature is the size in bytes, a colon and the time text, so a change in the time
    // format changes each signature compared with a stored one.
    const LocalFileEntry entry{QStringLiteral("a"), 5120, cases[0].first, QStringLiteral("/")};
    EXPECT_EQ(localFileSignature(entry), QStringLiteral("5120:2026-03-01T09:15:02.123Z"));
}

// Windows counts a name's length in UTF-16 units: 255 Korean syllables fit, 256 do not.
TEST(PathRules, OverlongWindowsNames)
{
    const QString longest(255, QChar(0xac00));
    const struct {
        QString path;
        bool overlong;
    } cases[] = {
        {QStringLiteral("docs\\a.txt"), false},
        {longest, false},
        {QStringLiteral("docs\\") + longest + QStringLiteral("\\a.txt"), false},
        {longest + u'x', true},
        {QStringLiteral("docs\\") + longest + u'x' + QStringLiteral("\\a.txt"), true},
        {QStringLiteral("deep\\") + QString(2000, u'x'), true},
    };
    for (const auto& [path, overlong] : cases)
        EXPECT_EQ(holdsOverlongWindowsName(path, u'\\'), overlong) << path.size();
    EXPECT_FALSE(holdsOverlongWindowsName(QString(300, u'a').replace(100, 1, u'/'), u'/'));
}

TEST(PathRules, LoggedPathsKeepTheirStartAndEnd)
{
    // A syllable is one UTF-16 unit and an emoji two, so between them the paths show whether the
    // limit counts units and whether a cut can split a pair.
    QString syllables;
    for (int i = 0; i < 300; ++i)
        syllables += QChar(0xac00 + i);
    QString emoji;
    for (int i = 0; i < 100; ++i)
        emoji += QString::fromUcs4(U"\U0001F600");
    const QString exact(loggedPathLength, u'a');
    EXPECT_EQ(loggedPath(QStringLiteral("docs\\a.txt")), QStringLiteral("docs\\a.txt"));
    EXPECT_EQ(loggedPath(exact), exact);
    // The leading x moves each emoji pair by one unit, so a cut at a fixed position that falls
    // between pairs in one path falls inside a pair in the other.
    for (const QString& path : {syllables + QStringLiteral(".txt"), exact + u'b', emoji + QStringLiteral(".png"),
                                QStringLiteral("x") + emoji}) {
        const QString shown = loggedPath(path);
        EXPECT_LE(shown.size(), loggedPathLength);
        // Up to two units may be given up, one on each side of the ellipsis, to keep surrogate
        // pairs whole.
        EXPECT_GE(shown.size(), loggedPathLength - 2);
        const qsizetype cut = shown.indexOf(u'…');
        // Has to stop the test: with no ellipsis the index is -1, and left(-1) returns the whole
        // text, which would make the next check pass for nothing.
        ASSERT_GT(cut, 0);
        EXPECT_TRUE(path.startsWith(shown.left(cut)));
        EXPECT_TRUE(path.endsWith(shown.mid(cut + 1)));
        EXPECT_TRUE(shown.isValidUtf16());
    }
}

}
}
