// The folder changes under a running operation: a file deleted or changed between the scan and
// its upload, an entry renamed between the walk listing it and reading it.
#include "core/fixed_texts.h"
#include "disk_fixture.h"
#include "support/counted_text.h"
#include "support/file_tree.h"
#include "support/home_state_test_access.h"
#include "sync/folder_scan.h"
#include "sync/path_rules.h"

#include <QDateTime>

#include <map>

namespace dovetrail::test {
namespace {

using namespace std::chrono_literals;

class ScanRace : public SyncFixture {
protected:
    ScanRace() { setFolder(dir.path()); }
    QByteArray remoteBytes(const QString& relative) const
    {
        for (const FakeFile& file : service.model().files)
            if (file.relativePath == relative)
                return file.bytes;
        return "<not on the server>";
    }

    QTemporaryDir dir;
};

TEST_F(ScanRace, FileDeletedOrChangedBetweenScanAndUpload)
{
    const QDateTime base = QDateTime::currentDateTime().addSecs(-600);
    writeFile(path(QStringLiteral("a.txt")), "alpha", base);
    writeFile(path(QStringLiteral("b.txt")), "bravo", base.addSecs(1));
    writeFile(path(QStringLiteral("c.txt")), "charlie", base.addSecs(2));
    // The server listing comes after the scan; holding it back gives the test its moment.
    service.injectFault(QStringLiteral("GET"), QStringLiteral("/sync/files"), {Fault::Kind::Hold, 0, {}, {}, {}, 1});
    StartedTask<void> running(state().syncNow());
    ASSERT_TRUE(waitUntil([&] {
        return linesStartingWith(fixedTexts::scanDone) == 1
            && !service.requests(QStringLiteral("GET"), QStringLiteral("/sync/files")).empty();
    }));
    QFile::remove(path(QStringLiteral("b.txt")));
    writeFile(path(QStringLiteral("c.txt")), "charlie, longer now", base.addSecs(60));
    service.releaseHeld();
    running.result();

    // The vanished file is skipped without a word; the changed one goes up whole, as it is now.
    EXPECT_EQ(remoteBytes(QStringLiteral("a.txt")), "alpha");
    EXPECT_EQ(remoteBytes(QStringLiteral("b.txt")), "<not on the server>");
    EXPECT_EQ(remoteBytes(QStringLiteral("c.txt")), "charlie, longer now");
    EXPECT_EQ(linesStartingWith(fixedTexts::readFailed), 0) << log().toStdString();
    EXPECT_EQ(activityLines(state()).first(), at + fixedTexts::syncDone.arg(3).arg(3) + fixedTexts::uploadedCount.arg(2));
    EXPECT_EQ(content(QStringLiteral("c.txt")), "charlie, longer now");

    // What was recorded is the scan's view of the changed file, so the next sync sends it again
    // rather than losing the change.
    service.clearRequests();
    runTask(state().syncNow());
    const auto uploads = service.requests(QStringLiteral("PUT"), QStringLiteral("/sync/files"));
    ASSERT_EQ(uploads.size(), 1u) << log().toStdString();
    EXPECT_EQ(uploads[0].queryValue(QStringLiteral("relative_path")), QStringLiteral("c.txt"));
    EXPECT_EQ(remoteBytes(QStringLiteral("c.txt")), "charlie, longer now");
}

TEST_F(ScanRace, EntryRenamedBetweenListingAndReading)
{
    constexpr int filesEach = 5;
    struct Case {
        const char* name;
        QString trigger;  // the entry the walk has just listed when the rename happens
        QString renamed;  // what is renamed, to its name with "_moved" appended
        int foundUnderOldNames;
        int moved;     // files under the new name, when the walk meets it as well
        bool failure;  // the walk reports the trigger as unreadable
    };
    const Case cases[] = {
        // The walk cannot open a directory that went after it was listed; it says so and goes on.
        {"directory renamed before the walk enters it", "d1", "d1", 0, filesEach, true},
        // A directory entered stays readable through its open handle, whatever its name becomes.
        {"directory renamed while the walk is inside it", "d1/f2.txt", "d1", filesEach, filesEach, false},
        {"file renamed before its details are read", "d1/f2.txt", "d1/f2.txt", filesEach - 1, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir caseDir;
        setFolder(caseDir.path());
        for (const char* directory : {"d0", "d1", "d2", "stay"})
            for (int f = 0; f < filesEach; ++f)
                writeFile(path(QStringLiteral("%1/f%2.txt").arg(QLatin1String(directory)).arg(f)), "x");

        const QString trigger = path(c.trigger);
        const QString renamed = path(c.renamed);
        bool done = false;
        setScanEntryHookForTests([&](const QString& listed) {
            if (listed == trigger && !done)
                done = QFile::rename(renamed, renamed + QStringLiteral("_moved"));
        });
        const qsizetype logged = state().activityLog().size();
        std::vector<LocalFileEntry> found;
        try {
            found = runTask(testAccess(state()).scanFolder());
        } catch (...) {
            setScanEntryHookForTests({});
            throw;
        }
        setScanEntryHookForTests({});
        ASSERT_TRUE(done) << "the walk never listed " << trigger.toStdString();

        // Each entry is a file of the folder under its own relative path, and the untouched
        // directories are complete. Whether the walk also meets the new name depends on the order
        // of the directory's entries.
        std::map<QString, int> perDirectory;
        int moved = 0;
        for (const LocalFileEntry& entry : found) {
            EXPECT_TRUE(entry.fullPath().startsWith(folder() + u'/')) << entry.fullPath().toStdString();
            EXPECT_EQ(entry.relPath, serviceRelativePath(relativePath(folder(), entry.fullPath())));
            if (entry.relPath.contains(QStringLiteral("_moved")))
                ++moved;
            else
                ++perDirectory[entry.relPath.section(u'\\', 0, 0)];
        }
        std::map<QString, int> expected{{QStringLiteral("d0"), filesEach},
                                        {QStringLiteral("d1"), c.foundUnderOldNames},
                                        {QStringLiteral("d2"), filesEach},
                                        {QStringLiteral("stay"), filesEach}};
        std::erase_if(expected, [](const auto& directory) { return directory.second == 0; });
        EXPECT_EQ(perDirectory, expected);
        EXPECT_TRUE(moved == 0 || moved == c.moved) << moved;

        // The outcome is logged in the product's words, naming what could not be read.
        const QStringList lines = activityLines(state()).mid(0, state().activityLog().size() - logged);
        const QString summary = at + (fixedTexts::scanDone + QStringLiteral("%1") + fixedTexts::scanFileCount).arg(found.size());
        if (c.failure) {
            ASSERT_EQ(lines.size(), 2) << lines.join(u'\n').toStdString();
            EXPECT_EQ(lines[1], summary + fixedTexts::scanReadFailures + counted(1));
            EXPECT_TRUE(lines[0].startsWith(at + fixedTexts::scanFailedPath + trigger + QStringLiteral(": ")))
                << lines[0].toStdString();
        } else {
            EXPECT_EQ(lines, QStringList{summary});
        }

        // Once the folder is still, a scan finds every file under its new name.
        EXPECT_EQ(runTask(testAccess(state()).scanFolder()).size(), std::size_t(4 * filesEach));
    }
}

}
}
