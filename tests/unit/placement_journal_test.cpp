/*
 * Follows placed files from the journal into the manifest, on real files in a temporary directory.
 * Signatures are taken from disk at placing time, written with appendPlacements, and compared
 * again by applyPlacements, which skips what no longer matches. removePlacements then ends the
 * journal's effect.
 */
#include "support/file_tree.h"
#include "sync/conflict_copy.h"
#include "sync/placement_journal.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace dovetrail::test {
namespace {

// The journal gives the manifest the files as they were placed: only those still carrying the
// signature they were placed with, with the server path they came from, whatever it holds.
TEST(PlacementJournal, RecordsOnlyFilesStillAsPlaced)
{
    QTemporaryDir dir;
    // Reads the signature back from disk instead of computing it, so it holds whatever time
    // precision the file system kept.
    const auto placedNow = [&](const QString& relPath, const QByteArray& bytes) {
        writeFile(dir.filePath(relPath), bytes);
        return fileSignatureOnDisk(dir.filePath(relPath)).value();
    };
    const QString kept = placedNow(QStringLiteral("kept.txt"), "kept");
    const QString renamed = placedNow(QStringLiteral("sub/a_b_.txt"), "renamed");
    const QString edited = placedNow(QStringLiteral("edited.txt"), "placed");
    // Size and time both change, 6 bytes to 12 and a minute ahead, so the signature differs even
    // on a file system with coarse times.
    writeFile(dir.filePath(QStringLiteral("edited.txt")), "edited since", QDateTime::currentDateTime().addSecs(60));
    // The second server path holds a tab and a newline, which must survive the journal's tabs and
    // lines. The last entry has no file on disk.
    appendPlacements(dir.path(), {{QStringLiteral("kept.txt"), kept, QStringLiteral("kept.txt")},
                                  {QStringLiteral("sub\\a_b_.txt"), renamed, QStringLiteral("sub/a:b\t\n?.txt")},
                                  {QStringLiteral("edited.txt"), edited, QStringLiteral("edited.txt")},
                                  {QStringLiteral("never-renamed.txt"), kept, QStringLiteral("never-renamed.txt")}});
    // A line a kill cut short.
    QFile journal(placementJournalPath(dir.path()));
    ASSERT_TRUE(journal.open(QIODevice::Append));
    // The line lacks its last field and its newline. The file cut.txt is written below, so absence
    // from disk is not what keeps it out.
    journal.write(kept.toUtf8() + "\tcut.txt");
    journal.close();
    writeFile(dir.filePath(QStringLiteral("cut.txt")), "kept");

    LocalSyncManifest manifest;
    // An earlier entry must outlive a placement that no longer applies: edited.txt keeps 0:before,
    // neither overwritten nor removed.
    manifest.set(QStringLiteral("edited.txt"), QStringLiteral("0:before"));
    applyPlacements(dir.path(), manifest);
    const std::vector<std::pair<QString, QString>> recorded{{QStringLiteral("edited.txt"), QStringLiteral("0:before")},
                                                            {QStringLiteral("kept.txt"), kept},
                                                            {QStringLiteral("sub\\a_b_.txt"), renamed}};
    EXPECT_EQ(manifest.entries(), recorded);
    // A server path is kept just where it differs from the local one, so kept.txt has none.
    EXPECT_EQ(manifest.serverPaths(),
              (QHash<QString, QString>{{QStringLiteral("sub\\a_b_.txt"), QStringLiteral("sub/a:b\t\n?.txt")}}));

    removePlacements(dir.path());
    LocalSyncManifest empty;
    applyPlacements(dir.path(), empty);
    EXPECT_TRUE(empty.empty());
}

}
}
