/*
 * Runs the home controller's local folder work on real temporary directories: creating the default
 * group folder, scanning it, picking another one, and saving and loading its manifest. testAccess
 * reaches the controller's inner state and tasks, and runTask finishes a task before the next
 * check. Tests put the selected group and the folder path into the state before the operations
 * that depend on them. A test has its own controller, store, view and log, so log sizes count from
 * zero, and the newest log line comes first.
 */
#include "core/app_error.h"
#include "core/fixed_texts.h"
#include "core/preference_store.h"
#include "support/file_tree.h"
#include "support/home_state_test_access.h"
#include "support/run_task.h"
#include "support/test_home.h"
#include "sync/manifest_store.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace dovetrail::test {
namespace {

class LocalFolder : public testing::Test {
protected:
    // HOME points at the temporary directory, so the default folder is created there and not among
    // the documents of whoever runs the tests.
    LocalFolder() : t(std::map<QString, QString>{{QStringLiteral("HOME"), home.path()}}) {}

    // In the platform's form, as the product makes local paths.
    QString groupFolder() const
    {
        // The 42 is the group id the tests select. The path is compared as text with stored and
        // logged paths, so its separators have to match as well.
        return QDir::toNativeSeparators(home.path() + QStringLiteral("/Documents/Dovetrail/groups/group_42"));
    }

    // Declared before t because members are built in this order and t's initializer needs the
    // path. It is also destroyed after t, so the directory still exists while the controller ends.
    QTemporaryDir home;
    TestHome t;
};

TEST_F(LocalFolder, EnsureSharedFolderAdoptsAndCreatesTheDefault)
{
    EXPECT_THROW(
        {
            try {
                runTask(testAccess(*t.home).ensureSharedFolder());
            } catch (const UserError& e) {
                // EXPECT_THROW checks only the type, so the text is checked here, and the
                // exception is thrown on for the macro to see it.
                EXPECT_EQ(e.text(), fixedTexts::chooseGroupToSync);
                throw;
            }
        },
        UserError);
    EXPECT_TRUE(t.home->activityLog().isEmpty());

    testAccess(*t.home).group().selectedGroupId = 42;
    EXPECT_EQ(runTask(testAccess(*t.home).ensureSharedFolder()), groupFolder());
    // The returned path alone would not prove the work: the directory must exist, and the state,
    // the group's stored preference and the log must name the same path.
    EXPECT_TRUE(QDir(groupFolder()).exists());
    EXPECT_EQ(t.home->folder().localFolderPath, groupFolder());
    EXPECT_EQ(t.temp.store->getString(QStringLiteral("group_42_folder_path")), groupFolder());
    EXPECT_EQ(activityLines(*t.home), QStringList{QStringLiteral("09:05  ") + fixedTexts::defaultFolderCreated + groupFolder()});

    // Once stored, the folder is used as it is and nothing more is logged.
    EXPECT_EQ(runTask(testAccess(*t.home).ensureSharedFolder()), groupFolder());
    EXPECT_EQ(t.home->activityLog().size(), 1);
}

TEST_F(LocalFolder, ScanReplacesTheListAndPrunesTheSelection)
{
    // This reference hides the fixture's temporary directory of the same name; tests that also
    // need that directory write this->home.
    auto& home = *t.home;
    testAccess(home).folder().localFolderPath = groupFolder();
    // Dated a minute back so that the two files clearly differ in time; the newer d/b.txt is the
    // one expected first in the result.
    writeFile(groupFolder() + QStringLiteral("/a.txt"), QByteArray(10, 'a'), QDateTime::currentDateTime().addSecs(-60));
    writeFile(groupFolder() + QStringLiteral("/d/b.txt"), QByteArray(20, 'b'));
    testAccess(home).folder().selectedSyncedPaths = {QStringLiteral("a.txt"), QStringLiteral("gone.txt")};

    const auto entries = runTask(testAccess(home).scanFolder());
    ASSERT_EQ(entries.size(), 2u);
    // Relative paths are joined with a backslash on whatever platform the test runs, unlike
    // groupFolder(), which uses native separators.
    EXPECT_EQ(entries[0].relPath, QStringLiteral("d\\b.txt"));
    EXPECT_EQ(home.folder().localFiles.size(), 2u);
    EXPECT_EQ(home.localStorageUsedBytes(), 30);
    // gone.txt was selected, but the scan did not find it, so it leaves the selection while a.txt
    // stays.
    EXPECT_EQ(home.folder().selectedSyncedPaths, QSet<QString>{QStringLiteral("a.txt")});
    EXPECT_EQ(activityLines(home).first(), QStringLiteral("09:05  ") + fixedTexts::scanDone + QStringLiteral("2") + fixedTexts::scanFileCount);

    // A missing folder is not treated like an empty one: the file list is cleared and the loss is
    // logged, but a.txt stays selected.
    QDir(groupFolder()).removeRecursively();
    EXPECT_TRUE(runTask(testAccess(home).scanFolder()).empty());
    EXPECT_TRUE(home.folder().localFiles.empty());
    EXPECT_EQ(home.folder().selectedSyncedPaths.size(), 1);
    EXPECT_EQ(activityLines(home).first(), QStringLiteral("09:05  ") + fixedTexts::folderMissing + groupFolder());

    // Having no folder at all is an ordinary state, so the scan returns nothing and adds no log
    // line.
    testAccess(home).folder().localFolderPath.reset();
    const auto lines = home.activityLog().size();
    EXPECT_TRUE(runTask(testAccess(home).scanFolder()).empty());
    EXPECT_EQ(home.activityLog().size(), lines);
}

TEST_F(LocalFolder, PickFolderNeedsAGroupAndAnAnswer)
{
    auto& home = *t.home;
    runTask(home.pickFolder());
    EXPECT_EQ(activityLines(home), QStringList{QStringLiteral("09:05  ") + fixedTexts::chooseGroupFirst});
    // The view records what it is asked, so an empty list shows that the picker did not open
    // without a group.
    EXPECT_TRUE(t.view.events.isEmpty());

    // Cancelled: the picker opened at the folder's parent, since the folder is missing; nothing changed.
    testAccess(home).group().selectedGroupId = 42;
    testAccess(home).folder().localFolderPath = groupFolder();
    QDir().mkpath(this->home.path() + QStringLiteral("/Documents/Dovetrail/groups"));
    runTask(home.pickFolder());
    EXPECT_EQ(t.view.events, QStringList{QStringLiteral("chooseFolder:") + fixedTexts::chooseLocalFolder + QStringLiteral("|")
                                         + QDir::toNativeSeparators(this->home.path()
                                                                    + QStringLiteral("/Documents/Dovetrail/groups"))});
    EXPECT_EQ(home.folder().localFolderPath, groupFolder());
    EXPECT_EQ(home.activityLog().size(), 1);
    // The folder path set above exists only in the state, so a value in the store could come only
    // from the cancelled pick.
    EXPECT_FALSE(t.temp.store->getString(QStringLiteral("group_42_folder_path")));
}

TEST_F(LocalFolder, PickedFolderIsSavedScannedAndWatched)
{
    auto& home = *t.home;
    testAccess(home).group().selectedGroupId = 42;
    QTemporaryDir chosen;
    writeFile(chosen.filePath(QStringLiteral("a.txt")), "a");
    writeFile(chosen.filePath(QStringLiteral("d/b.txt")), "b");
    t.view.chosenFolder = chosen.path();

    runTask(home.pickFolder());
    EXPECT_EQ(home.folder().localFolderPath, chosen.path());
    EXPECT_EQ(t.temp.store->getString(QStringLiteral("group_42_folder_path")), chosen.path());
    EXPECT_EQ(home.folder().localFiles.size(), 2u);
    EXPECT_TRUE(home.folderWatch().armed());
    EXPECT_EQ(home.folderWatch().folder(), chosen.path());
    // The watch is started and logged before the summary, so the summary with its count of 2
    // stands above it in the log.
    EXPECT_EQ(activityLines(home).first(),
              QStringLiteral("09:05  ") + fixedTexts::localFolderChanged + chosen.path() + fixedTexts::localFolderFileCount.arg(2));
    EXPECT_EQ(activityLines(home).at(1), QStringLiteral("09:05  ") + fixedTexts::watchStarted + chosen.path());
}

TEST_F(LocalFolder, ManifestSurvivesSaveAndLoad)
{
    auto& home = *t.home;
    testAccess(home).group().selectedGroupId = 42;
    testAccess(home).folder().localFolderPath = groupFolder();
    writeFile(groupFolder() + QStringLiteral("/x/y.txt"), "yy");
    writeFile(groupFolder() + QStringLiteral("/z.txt"), "z");
    const auto entries = runTask(testAccess(home).scanFolder());
    const LocalSyncManifest built = buildLocalSyncManifest(entries);
    ASSERT_EQ(built.size(), 2u);
    EXPECT_NE(built.find(QStringLiteral("x\\y.txt")), nullptr);

    // A folder that has no manifest yet loads as an empty one instead of failing.
    EXPECT_TRUE(runTask(testAccess(home).loadLocalSyncManifest(groupFolder())).empty());
    // Sets the clock for the save, whose updated_at must keep the 123 milliseconds and end in Z.
    t.now = QDateTime(QDate(2026, 3, 1), QTime(9, 15, 2, 123), Qt::UTC);
    runTask(testAccess(home).saveLocalSyncManifest(groupFolder(), built));
    EXPECT_EQ(runTask(testAccess(home).loadLocalSyncManifest(groupFolder())), built);

    const QString file = ManifestStore::localSyncManifestFile(groupFolder());
    EXPECT_EQ(file, groupFolder() + QDir::toNativeSeparators(QStringLiteral("/.dovetrail/manifest.json")));
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().contains("\"updated_at\": \"2026-03-01T09:15:02.123Z\""));
    // Only the finished manifest may remain, so a temporary file left behind by the write would
    // fail this check.
    EXPECT_EQ(QDir(groupFolder() + QStringLiteral("/.dovetrail")).entryList(QDir::Files),
              QStringList{QStringLiteral("manifest.json")});
    // The metadata directory stays out of the scan.
    EXPECT_EQ(runTask(testAccess(home).scanFolder()).size(), 2u);
}

TEST_F(LocalFolder, UnreadableManifestIsLoggedAndReadAsEmpty)
{
    auto& home = *t.home;
    testAccess(home).group().selectedGroupId = 42;
    testAccess(home).folder().localFolderPath = groupFolder();
    // Valid JSON whose files value is a list reads as an empty manifest without a log line. The
    // cut-off text further down is what counts as a read failure.
    writeFile(groupFolder() + QStringLiteral("/.dovetrail/manifest.json"), "{\"files\": [\"a\"]}");
    EXPECT_TRUE(runTask(testAccess(home).loadLocalSyncManifest(groupFolder())).empty());
    EXPECT_TRUE(home.activityLog().isEmpty());

    writeFile(groupFolder() + QStringLiteral("/.dovetrail/manifest.json"), "{\"files\": {\"a\": ");
    // The failure is logged rather than thrown, and the caller gets the same empty manifest as
    // when none was saved.
    EXPECT_TRUE(runTask(testAccess(home).loadLocalSyncManifest(groupFolder())).empty());
    ASSERT_EQ(home.activityLog().size(), 1);
    EXPECT_TRUE(activityLines(home).first().startsWith(QStringLiteral("09:05  ") + fixedTexts::manifestReadFailed));
}

TEST_F(LocalFolder, FailedManifestWriteReachesTheCaller)
{
    auto& home = *t.home;
    testAccess(home).group().selectedGroupId = 42;
    testAccess(home).folder().localFolderPath = groupFolder();
    // A file where the metadata directory should be.
    writeFile(groupFolder() + QStringLiteral("/.dovetrail"), "not a directory");
    // Unlike a failed load, a failed save is thrown on. The empty manifest leaves the blocked
    // directory as the sole reason for it.
    EXPECT_THROW(runTask(testAccess(home).saveLocalSyncManifest(groupFolder(), {})), FileSystemError);
}

}
}
