// A disk that fills up, or is read-only, during a download, a manifest save and a drop: the
// user's files stay as they were, nothing half-written is left, and the failure is reported.
#include "core/app_error.h"
#include "core/fixed_texts.h"
#include "disk_fixture.h"
#include "service/error_text.h"
#include "support/file_tree.h"
#include "sync/conflict_copy.h"
#include "sync/local_sync_manifest.h"

#include <QFileInfo>

namespace dovetrail::test {
namespace {

const QString downloadFailed = fixedTexts::downloadFailed;
const QString downloadDone = fixedTexts::downloadDone;
const QString fileSystemError = fixedTexts::fileSystemErrorPrefix;

// The synced folder lies one level below the disk's root, where fill() puts its filler file, so
// the filler stays out of the sync. If the mount failed no folder is set, and a test must skip
// through DOVETRAIL_REQUIRE_DISK before it touches a path.
class FullDisk : public SyncFixture {
protected:
    FullDisk()
    {
        if (disk.failure().isEmpty()) {
            QDir(disk.path()).mkpath(QStringLiteral("folder"));
            setFolder(disk.path() + QStringLiteral("/folder"));
        }
    }

    // 1 MiB holds the small files and a manifest, but not the 2 MiB files the tests offer.
    SmallDisk disk{1 << 20};
};

TEST_F(FullDisk, DownloadKeepsTheOldFilesAndReportsTheFailure)
{
    DOVETRAIL_REQUIRE_DISK(disk);
    writeFile(path(QStringLiteral("a.txt")), "old a");
    // Both names exist locally beforehand, so a replaced file can be told from one left alone.
    writeFile(path(QStringLiteral("big.bin")), "old big");
    service.addFile(folderId, QStringLiteral("a.txt"), kim, "new a");
    service.addFile(folderId, QStringLiteral("big.bin"), kim, QByteArray(2 << 20, 'b'));
    service.addFile(folderId, QStringLiteral("later.txt"), kim, "later");
    runTask(state().downloadRemoteFilesToLocal());

    // Files written before the disk filled stay; the one that did not fit keeps its old content.
    EXPECT_EQ(content(QStringLiteral("a.txt")), "new a");
    EXPECT_EQ(content(QStringLiteral("big.bin")), "old big");
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("later.txt"))));
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u' ').toStdString();
    // The file placed before the failure is recorded as placed; the others are not.
    const LocalSyncManifest manifest = decodeLocalSyncManifest(content(QStringLiteral(".dovetrail/manifest.json")));
    ASSERT_EQ(manifest.size(), 1u);
    EXPECT_EQ(*manifest.find(QStringLiteral("a.txt")), fileSignatureOnDisk(path(QStringLiteral("a.txt"))).value());
    ASSERT_EQ(linesStartingWith(downloadFailed), 1) << log().toStdString();
    // The log is newest first, so first() is the last thing reported. Errno 28 is ENOSPC on Linux.
    EXPECT_TRUE(activityLines(state()).first().startsWith(at + downloadFailed + fileSystemError)) << log().toStdString();
    EXPECT_TRUE(activityLines(state()).first().contains(QStringLiteral("errno = 28"))) << log().toStdString();
    EXPECT_EQ(linesStartingWith(downloadDone), 0);
    // Lack of space is no matter of rights, so the permission hint must stay out of the log.
    EXPECT_FALSE(logged(permissionHintMessage()));
}

TEST_F(FullDisk, ManifestSaveKeepsTheOldManifestAndEndsTheSync)
{
    DOVETRAIL_REQUIRE_DISK(disk);
    writeFile(path(QStringLiteral("a.txt")), "alpha");
    // This sync runs while there is room and leaves a manifest with one entry to compare against
    // later.
    runTask(state().syncNow());
    const QByteArray before = content(QStringLiteral(".dovetrail/manifest.json"));
    ASSERT_EQ(decodeLocalSyncManifest(before).size(), 1u);

    // New files, whose manifest no longer fits once the disk is full.
    for (int i = 0; i < 3; ++i)
        writeFile(path(QStringLiteral("dir/file_%1.txt").arg(i)), "new");
    // Filling comes after the new files are written, so the sync finds them whole and only its own
    // writes run out of room.
    disk.fill();
    const std::optional<QString> notice = runAsUser([this] { return state().syncNow(); });

    ASSERT_TRUE(notice.has_value()) << log().toStdString();
    EXPECT_TRUE(notice->contains(QStringLiteral("errno = 28"))) << notice->toStdString();
    EXPECT_EQ(content(QStringLiteral(".dovetrail/manifest.json")), before);
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u' ').toStdString();
    EXPECT_EQ(content(QStringLiteral("a.txt")), "alpha");
    // section() keeps the fixed text before the first placeholder, so lines are counted whatever
    // numbers they carry. The one line comes from the sync before the disk was filled.
    EXPECT_EQ(linesStartingWith(fixedTexts::syncDone.section(u'%', 0, 0)), 1) << "only the first sync completes";
}

TEST_F(FullDisk, DropStopsAtTheFileThatDoesNotFit)
{
    DOVETRAIL_REQUIRE_DISK(disk);
    QTemporaryDir sources;
    const auto source = [&](const QString& name) { return sources.filePath(name); };
    writeFile(source(QStringLiteral("small.txt")), "small");
    writeFile(source(QStringLiteral("big.bin")), QByteArray(2 << 20, 'b'));
    writeFile(source(QStringLiteral("later.txt")), "later");
    writeFile(path(QStringLiteral("big.bin")), "mine");

    // Run without the busy guard, so the error reaches the test as an exception and not as a
    // notice.
    EXPECT_THROW(runTask(state().importDroppedFiles(
                     {source(QStringLiteral("small.txt")), source(QStringLiteral("big.bin")),
                      source(QStringLiteral("later.txt"))})),
                 FileSystemError);

    EXPECT_EQ(content(QStringLiteral("small.txt")), "small");
    EXPECT_EQ(content(QStringLiteral("big.bin")), "mine");
    // entryList() sorts by name, so the order is fixed. The absence of later.txt shows that the
    // drop stopped at big.bin and did not skip past it.
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files), (QStringList{"big.bin", "small.txt"}));
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u' ').toStdString();
    EXPECT_EQ(linesStartingWith(fixedTexts::droppedFilesAdded.section(u'%', 0, 0)), 0);
    QFile big(source(QStringLiteral("big.bin")));
    EXPECT_EQ(big.size(), 2 << 20);
}

TEST_F(FullDisk, ReadOnlyDiskFailsTheDownloadWithoutThePermissionHint)
{
    DOVETRAIL_REQUIRE_DISK(disk);
    writeFile(path(QStringLiteral("a.txt")), "old a");
    service.addFile(folderId, QStringLiteral("a.txt"), kim, "new a");
    // The old file has to be written before the remount. A read-only mount turns root's writes
    // away too, so no change of user is needed here.
    ASSERT_TRUE(disk.makeReadOnly());
    runTask(state().downloadRemoteFilesToLocal());

    EXPECT_EQ(content(QStringLiteral("a.txt")), "old a");
    EXPECT_TRUE(activityLines(state()).first().startsWith(at + downloadFailed + fileSystemError)) << log().toStdString();
    // Errno 30 is EROFS on Linux, reported as a file system error and not as a missing right.
    EXPECT_TRUE(activityLines(state()).first().contains(QStringLiteral("errno = 30"))) << log().toStdString();
    EXPECT_FALSE(logged(permissionHintMessage()));
    EXPECT_EQ(linesStartingWith(downloadDone), 0);
}

}
}
