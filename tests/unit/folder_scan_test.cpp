/*
 * Checks the scan of a local folder against real trees: which files it lists, in what order and
 * form, and what it does with a directory it may not read. Both scan functions must give the same
 * result for the same tree. A scan returns entries and failures side by side, and scanOutcomeLines
 * turns the count of the one and the texts of the other into log lines.
 */
#include "core/fixed_texts.h"
#include "support/counted_text.h"
#include "support/file_tree.h"
#include "support/without_file_override.h"
#include "sync/folder_scan.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace dovetrail::test {
namespace {

class FolderScan : public testing::Test {
protected:
    QString path(const QString& relative) const { return dir.filePath(relative); }
    QTemporaryDir dir;
};

TEST_F(FolderScan, WalksTheTreeNewestFirstWithoutLinksOrMetadata)
{
    // Every file gets its own offset from this time, so that newest first has one right answer:
    // 60, 30, 10, 5 and 0 seconds.
    const QDateTime base(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);
    writeFile(path("old.txt"), "1", base);
    writeFile(path("sub/deeper/new.bin"), "12345", base.addSecs(60));
    writeFile(path("sub/middle.txt"), "12", base.addSecs(30));
    // The newest of all, so it would head the list if the metadata directory were walked. Only
    // that directory at the top is left out: ".dovetrail2" and the file "sub/.dovetrail" are
    // listed.
    writeFile(path(".dovetrail/manifest.json"), "{}", base.addSecs(90));
    writeFile(path(".dovetrail2"), "abc", base.addSecs(10));
    writeFile(path("sub/.dovetrail"), "x", base.addSecs(5));
    ASSERT_TRUE(QFile::link(path("old.txt"), path("link-to-file")));
    ASSERT_TRUE(QFile::link(path("sub"), path("link-to-dir")));

    // A folder written with a trailing separator gives the same paths.
    for (const QString& folder : {dir.path(), dir.path() + '/'}) {
        for (const auto scan : {scanFolderTree, scanFolderTreePortable}) {
            const FolderScanResult result = scan(folder);
            EXPECT_TRUE(result.failures.isEmpty()) << result.failures.join('\n').toStdString();
            QStringList relPaths;
            for (const auto& entry : result.entries) {
                relPaths << entry.relPath;
                // Works on a copy, since replace() changes the string in place and the entry is
                // const.
                EXPECT_EQ(entry.fullPath(), dir.path() + '/' + QString(entry.relPath).replace(u'\\', u'/'));
            }
            // In the service's form, with backslashes.
            EXPECT_EQ(relPaths, (QStringList{"sub\\deeper\\new.bin", "sub\\middle.txt", ".dovetrail2",
                                             "sub\\.dovetrail", "old.txt"}));
            ASSERT_EQ(result.entries.size(), 5u);
            EXPECT_EQ(result.entries[0].sizeBytes, 5);
            EXPECT_EQ(result.entries[0].lastModified.time_since_epoch(),
                      std::chrono::seconds(base.addSecs(60).toSecsSinceEpoch()));
        }
    }
}

TEST_F(FolderScan, RefusedDirectoryIsAFailureAndTheRestGoesOn)
{
    writeFile(path("open/a.txt"), "a");
    writeFile(path("closed/b.txt"), "b");
    writeFile(path("z.txt"), "z");
    ASSERT_EQ(chmod(QFile::encodeName(path("closed")).constData(), 0), 0);
    FolderScanResult result;
    {
        // Holds for the scan only. A process with the right to override file modes would read the
        // closed directory, and there would be no failure to see.
        WithoutFileOverride asUser;
        result = scanFolderTree(dir.path());
    }
    // Restored before the checks: a failed ASSERT leaves the test at once, and the temporary
    // directory could not be removed with this one closed.
    chmod(QFile::encodeName(path("closed")).constData(), 0700);

    // The files beside the closed directory, "open/a.txt" and "z.txt", are still listed.
    EXPECT_EQ(result.entries.size(), 2u);
    ASSERT_EQ(result.failures.size(), 1);
    EXPECT_TRUE(result.failures.first().startsWith(path("closed") + QStringLiteral(": ") + fixedTexts::permissionErrorPrefix))
        << result.failures.first().toStdString();

    const QStringList lines = scanOutcomeLines(result.entries.size(), result.failures);
    // A summary with both counts, the failed path and the permission hint.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], fixedTexts::scanDone + QStringLiteral("2") + fixedTexts::scanFileCount + fixedTexts::scanReadFailures + counted(1));
    EXPECT_EQ(lines[1], fixedTexts::scanFailedPath + result.failures.first());
    EXPECT_TRUE(lines[2].startsWith(fixedTexts::permissionHint));
}

TEST_F(FolderScan, OutcomeLines)
{
    EXPECT_EQ(scanOutcomeLines(0, {}), QStringList{fixedTexts::scanDone + QStringLiteral("0") + fixedTexts::scanFileCount});
    const QStringList lines = scanOutcomeLines(4, {QStringLiteral("/x: gone"), QStringLiteral("/y: denied")});
    // Both failures are counted but only the first is spelled out, and these two texts bring no
    // permission hint.
    EXPECT_EQ(lines, (QStringList{fixedTexts::scanDone + QStringLiteral("4") + fixedTexts::scanFileCount + fixedTexts::scanReadFailures + counted(2),
                                  fixedTexts::scanFailedPath + QStringLiteral("/x: gone")}));
}

}
}
