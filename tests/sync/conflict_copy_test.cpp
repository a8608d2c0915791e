/*
 * Checks how the name of a conflict copy is built: label, time and, above 1, a number go in
 * brackets before the last extension. The cases share one fixed time, and all but one use the same
 * ASCII label, so the expected suffix is easy to count. Further tests hold the result to a limit
 * in bytes, with the stem shortened before the extension is touched.
 */
#include "sync/conflict_copy.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace dovetrail {
namespace {

// Month, day, hour, minute and second are all single digits, so the expected "2026-03-01 090507"
// also proves the zero padding.
const QDateTime at(QDate(2026, 3, 1), QTime(9, 5, 7));
const QString label = QStringLiteral("conflict copy");

QString repeated(const QString& piece, int times)
{
    return piece.repeated(times);
}

// The limit counts UTF-8 bytes, not QString's UTF-16 units: "가" is one unit but three bytes.
qsizetype utf8Bytes(const QString& text)
{
    return text.toUtf8().size();
}

// A dot at the very start does not begin an extension, so ".bashrc" gets its suffix at the end,
// while ".config.json" splits at its second dot. Number 1 is not written out; 2 and 13 are.
TEST(ConflictCopyName, SuffixGoesBeforeTheLastExtension)
{
    const struct {
        const char* name;
        int number;
        const char* expected;
    } cases[] = {
        {"report.docx", 1, "report (conflict copy 2026-03-01 090507).docx"},
        {"archive.tar.gz", 1, "archive.tar (conflict copy 2026-03-01 090507).gz"},
        {"Makefile", 1, "Makefile (conflict copy 2026-03-01 090507)"},
        {".bashrc", 1, ".bashrc (conflict copy 2026-03-01 090507)"},
        {".config.json", 1, ".config (conflict copy 2026-03-01 090507).json"},
        {"notes.txt", 2, "notes (conflict copy 2026-03-01 090507 2).txt"},
        {"notes.txt", 13, "notes (conflict copy 2026-03-01 090507 13).txt"},
        {"보고서.한글", 1, "보고서 (conflict copy 2026-03-01 090507).한글"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(conflictCopyName(QString::fromUtf8(c.name), label, at, c.number), QString::fromUtf8(c.expected))
            << c.name;
    EXPECT_EQ(conflictCopyName(QStringLiteral("a.txt"), QStringLiteral("충돌 사본"), at),
              QStringLiteral("a (충돌 사본 2026-03-01 090507).txt"));
}

// Long names lose the end of the stem, whole characters only, and keep the extension; the result
// fills the limit as far as whole characters allow.
TEST(ConflictCopyName, LongNamesShortenTheStemToTheLimit)
{
    const QString emoji = QStringLiteral("\U0001F600");  // a surrogate pair, 4 bytes in UTF-8
    const struct {
        const char* what;
        QString name;
        QString extension;
        int number;
    } cases[] = {
        {"ASCII", repeated(QStringLiteral("a"), 250) + QStringLiteral(".txt"), QStringLiteral(".txt"), 1},
        {"ASCII, numbered", repeated(QStringLiteral("a"), 250) + QStringLiteral(".txt"), QStringLiteral(".txt"), 12},
        {"Hangul, 3 bytes each", repeated(QStringLiteral("가"), 84) + QStringLiteral(".md"), QStringLiteral(".md"), 1},
        {"surrogate pairs", repeated(emoji, 63) + QStringLiteral(".png"), QStringLiteral(".png"), 1},
        {"surrogate pairs after one byte", QStringLiteral("x") + repeated(emoji, 63), QString(), 1},
        {"long extension", repeated(QStringLiteral("s"), 30) + QStringLiteral(".") + repeated(QStringLiteral("e"), 200),
         QStringLiteral(".") + repeated(QStringLiteral("e"), 200), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString copy = conflictCopyName(c.name, label, at, c.number);
        EXPECT_LE(utf8Bytes(copy), maxFileNameBytes);
        // No cut leaves room for a whole further character.
        EXPECT_GT(utf8Bytes(copy), maxFileNameBytes - 4);
        EXPECT_TRUE(copy.endsWith(c.extension)) << copy.toStdString();
        // A cut through the middle of an emoji would leave half a surrogate pair, which is invalid
        // UTF-16.
        EXPECT_TRUE(copy.isValidUtf16());
        const QString stem = copy.left(copy.indexOf(QStringLiteral(" (conflict copy")));
        // What stands before the suffix must be a prefix of the original name, so only its end was
        // lost.
        EXPECT_TRUE(c.name.startsWith(stem));
        EXPECT_FALSE(stem.isEmpty());
    }
    // A name that fits is never cut.
    const QString fits = repeated(QStringLiteral("b"), 200) + QStringLiteral(".txt");
    // 200 bytes of stem, 34 of suffix and 4 of extension make 238.
    EXPECT_EQ(conflictCopyName(fits, label, at), repeated(QStringLiteral("b"), 200)
                                                      + QStringLiteral(" (conflict copy 2026-03-01 090507).txt"));
}

// An extension so long that no stem fits beside it is no extension: the name's own end is cut.
TEST(ConflictCopyName, ExtensionWithoutRoomForTheStemIsCutAsTheName)
{
    // The extension has 241 bytes and the suffix 34, so the two take 275 before any stem. One-byte
    // characters let the cut name fill the limit exactly.
    const QString name = QStringLiteral("a.") + repeated(QStringLiteral("e"), 240);
    const QString copy = conflictCopyName(name, label, at);
    EXPECT_EQ(utf8Bytes(copy), maxFileNameBytes);
    EXPECT_TRUE(copy.startsWith(QStringLiteral("a.eee")));
    EXPECT_TRUE(copy.endsWith(QStringLiteral(" (conflict copy 2026-03-01 090507)")));
}

}
}
