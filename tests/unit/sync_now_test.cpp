#include "core/app_error.h"
#include "core/fixed_texts.h"
#include "core/preference_keys.h"
#include "core/preference_store.h"
#include "fakeservice/fake_service.h"
#include "support/file_tree.h"
#include "support/home_state_test_access.h"
#include "support/run_task.h"
#include "support/test_home.h"
#include "sync/placement_journal.h"
#ifndef Q_OS_WIN
#include "support/without_file_override.h"
#endif

#include <QDir>
#include <QFile>

#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace dovetrail::test {
namespace {

// A signed-in member of a group with a registered sync folder and a local folder of three files.
class SyncNow : public testing::Test {
protected:
    SyncNow()
    {
        kim = service.addMember(QStringLiteral("kim"), QStringLiteral("pw"));
        group = service.addGroup(QStringLiteral("Team"), {{kim, QStringLiteral("owner")}});
        enterGroupFolder(state(), service, kim, group, folderId);
        testAccess(state()).folder().localFolderPath = folder();
        const QDateTime base = QDateTime::currentDateTime().addSecs(-600);
        writeFile(path("a.txt"), "alpha", base);
        writeFile(path("docs/b.txt"), "bravo!", base.addSecs(1));
        writeFile(path("docs/c.bin"), QByteArray(70000, 'c'), base.addSecs(2));
    }

    DesktopHomeState& state() { return *t.home; }
    QString folder() const { return dir.path(); }
    QString path(const QString& relative) const { return dir.filePath(relative); }
    // Records are kept by the local path the scan makes: the folder, then the relative path in
    // the platform's form.
    std::optional<QString> uploadRecord(const QString& relative) const
    {
        return t.temp.store->getString(
            prefKeys::uploadRecord(folderId, folder() + QDir::separator() + QDir::toNativeSeparators(relative)));
    }
    std::vector<RecordedRequest> uploads() const { return service.requests(QStringLiteral("PUT"), QStringLiteral("/sync/files")); }
    QStringList remotePaths() const
    {
        QStringList paths;
        for (const FakeFile& file : service.model().files)
            paths << file.relativePath;
        paths.sort();
        return paths;
    }
    void sync()
    {
        service.clearRequests();
        runTask(state().syncNow());
    }
    // A controller whose folder is watched, as after choosing the group; a rescan asked for stays
    // pending for the hour, so no load can hide a request.
    void watch()
    {
        HomeServices services = t.services();
        services.folderWatch = {std::chrono::hours(1), std::chrono::hours(1)};
        t.home = std::make_unique<DesktopHomeState>(services);
        t.home->apiBaseUrlInput.setText(service.baseUrl());
        enterGroupFolder(state(), service, kim, group, folderId);
        testAccess(state()).folder().localFolderPath = folder();
        runTask(testAccess(state()).startAsyncFolderSync());
        // The folder and docs/ (the metadata directory is not watched); one watch covers the tree
        // on Windows.
#ifdef Q_OS_WIN
        const std::size_t directories = 1;
#else
        const std::size_t directories = 2;
#endif
        ASSERT_TRUE(waitUntil([&] { return state().folderWatch().watchedDirectories() == directories; }));
    }
    // The last Sync now's lines, oldest first.
    QStringList lastSyncLines() const
    {
        QStringList lines;
        for (const QString& line : activityLines(*t.home)) {
            lines.prepend(line);
            if (line.contains(fixedTexts::syncStarted))
                break;
        }
        return lines;
    }
    QByteArray manifestText() const
    {
        QFile file(path(".dovetrail/manifest.json"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static constexpr qint64 folderId = 50;
    FakeService service;
    qint64 kim = 0;
    qint64 group = 0;
    QTemporaryDir dir;
    TestHome t{service};
};

TEST_F(SyncNow, FirstSyncUploadsEverythingAndTheSecondNothing)
{
    sync();
    EXPECT_EQ(remotePaths(), (QStringList{"a.txt", "docs\\b.txt", "docs\\c.bin"}));
    const auto first = uploads();
    ASSERT_EQ(first.size(), 3u);
    // Newest first, with the query in the service's order and the raw bytes as the body.
    EXPECT_EQ(first[0].queryValue(QStringLiteral("relative_path")), QStringLiteral("docs\\c.bin"));
    std::vector<QString> keys;
    for (const auto& [key, value] : first[0].query)
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<QString>{"member_id", "folder_id", "relative_path", "modified_at"}));
    EXPECT_EQ(first[0].body, QByteArray(70000, 'c'));
    EXPECT_EQ(first[0].header(QStringLiteral("Content-Type")), QStringLiteral("application/octet-stream"));
    EXPECT_TRUE(activityLines(state()).contains(QStringLiteral("09:05  ") + fixedTexts::watchUploadDone.arg(3)));
    EXPECT_EQ(activityLines(state()).first(), QStringLiteral("09:05  ") + fixedTexts::syncDone.arg(3).arg(3) + fixedTexts::uploadedCount.arg(3));
    EXPECT_EQ(state().folder().remoteFiles.size(), 3u);
    EXPECT_TRUE(QFile::exists(path(".dovetrail/manifest.json")));
    EXPECT_EQ(state().folder().localFiles.size(), 3u);

    sync();
    EXPECT_TRUE(uploads().empty());
    EXPECT_FALSE(activityLines(state()).join('\n').contains(fixedTexts::watchUploadDone.arg(0)));
    EXPECT_EQ(activityLines(state()).first(), QStringLiteral("09:05  ") + fixedTexts::syncDone.arg(3).arg(0) + fixedTexts::uploadedCount.arg(0));
}

TEST_F(SyncNow, ChangesThatUploadAgainAndOnesThatDoNot)
{
    sync();
    // Deleted on the server by someone else: uploaded again.
    service.edit([](FakeModel& model) { std::erase_if(model.files, [](const FakeFile& f) { return f.relativePath == "a.txt"; }); });
    sync();
    ASSERT_EQ(uploads().size(), 1u);
    EXPECT_EQ(uploads()[0].queryValue(QStringLiteral("relative_path")), QStringLiteral("a.txt"));

    // The manifest removed by hand: every file counts as changed, none is uploaded.
    QFile::remove(path(".dovetrail/manifest.json"));
    sync();
    EXPECT_TRUE(uploads().empty());
    EXPECT_EQ(activityLines(state()).first(), QStringLiteral("09:05  ") + fixedTexts::syncDone.arg(3).arg(3) + fixedTexts::uploadedCount.arg(0));

    // A touched file has a new signature.
    writeFile(path("docs/b.txt"), "bravo!", QDateTime::currentDateTime());
    sync();
    ASSERT_EQ(uploads().size(), 1u);
    EXPECT_EQ(uploads()[0].queryValue(QStringLiteral("relative_path")), QStringLiteral("docs\\b.txt"));
}

TEST_F(SyncNow, RefusedUploadIsLoggedAndTheRestGoesOn)
{
    service.injectFault(QStringLiteral("PUT"), QStringLiteral("/sync/files"),
                        {Fault::Kind::Status, 500, R"({"detail": "disk quota"})", "application/json", {}, 1});
    sync();
    EXPECT_EQ(remotePaths().size(), 2);
    EXPECT_TRUE(activityLines(state()).contains(QStringLiteral("09:05  ") + fixedTexts::uploadFailed + QStringLiteral("docs\\c.bin disk quota")));
    EXPECT_FALSE(uploadRecord(QStringLiteral("docs/c.bin")).has_value());
    EXPECT_TRUE(uploadRecord(QStringLiteral("a.txt")).has_value());
    EXPECT_TRUE(QFile::exists(path(".dovetrail/manifest.json")));
    // Missing on the server, so the next sync sends it again.
    sync();
    EXPECT_EQ(uploads().size(), 1u);
}

TEST_F(SyncNow, UnreadableFileIsReportedWithThePermissionHint)
{
#ifdef Q_OS_WIN
    GTEST_SKIP() << "a file made unreadable with chmod, and root's file override dropped: Linux only";
#else
    ASSERT_EQ(chmod(QFile::encodeName(path("a.txt")).constData(), 0), 0);
    {
        WithoutFileOverride asUser;
        sync();
    }
    EXPECT_EQ(remotePaths(), (QStringList{"docs\\b.txt", "docs\\c.bin"}));
    const QString log = activityLines(state()).join('\n');
    EXPECT_TRUE(log.contains(fixedTexts::readFailed + QStringLiteral("a.txt ") + fixedTexts::permissionErrorPrefix)) << log.toStdString();
    EXPECT_TRUE(log.contains(fixedTexts::permissionHint));
#endif
}

TEST_F(SyncNow, BrokenConnectionEndsTheSyncWithoutSavingTheManifest)
{
    service.injectFault(QStringLiteral("PUT"), QStringLiteral("/sync/files"),
                        {Fault::Kind::DropConnection, 0, {}, {}, {}, -1});
    service.clearRequests();
    EXPECT_THROW(runTask(state().syncNow()), NetworkError);
    EXPECT_FALSE(QFile::exists(path(".dovetrail/manifest.json")));
    EXPECT_FALSE(activityLines(state()).join('\n').contains(fixedTexts::syncDone.section(u'%', 0, 0)));
}

TEST_F(SyncNow, StalledUploadTimesOut)
{
    t.timeouts.transferStall = std::chrono::milliseconds(300);
    DesktopHomeState home(t.services());
    testAccess(home).session().memberId = testAccess(state()).session().memberId;
    testAccess(home).session().apiToken = testAccess(state()).session().apiToken;
    home.apiBaseUrlInput.setText(service.baseUrl());
    testAccess(home).group().syncFolderId = folderId;
    testAccess(home).folder().localFolderPath = folder();
    service.injectFault(QStringLiteral("PUT"), QStringLiteral("/sync/files"), {Fault::Kind::Hang});
    const auto entries = runTask(testAccess(home).scanFolder());
    EXPECT_THROW(runTask(testAccess(home).uploadChangedFiles(testAccess(home).syncContext(), entries, {}),
                         std::chrono::seconds(30)),
                 TimeoutError);
}

TEST_F(SyncNow, WithoutServerFolderTheSyncOnlyScans)
{
    auto& home = state();
    testAccess(home).group().syncFolderId.reset();
    service.injectFault(QStringLiteral("POST"), QStringLiteral("/folders"), {Fault::Kind::Status, 200, R"({"name": "x"})"});
    sync();
    EXPECT_TRUE(uploads().empty());
    const QString log = activityLines(home).join('\n');
    EXPECT_TRUE(log.contains(fixedTexts::registrationFailed + fixedTexts::noFolderId));
    EXPECT_EQ(activityLines(home).first(),
              QStringLiteral("09:05  ") + fixedTexts::syncDone.arg(3).arg(3) + fixedTexts::uploadSkippedNoRegistration);
    EXPECT_FALSE(QFile::exists(path(".dovetrail/manifest.json")));

    testAccess(home).group().selectedGroupId.reset();
    runTask(home.syncNow());
    EXPECT_EQ(activityLines(home).first(), QStringLiteral("09:05  ") + fixedTexts::syncNeedsGroup);
}

// While the watch vouches that the folder did not change, an unchanged sync ends with its own
// scan and listing instead of reading both again, and says what a sync that reads them says.
TEST_F(SyncNow, UnchangedWatchedFolderIsScannedAndListedOnce)
{
    sync();
    sync();
    const QStringList unwatched = lastSyncLines();
    watch();
    sync();
    EXPECT_EQ(lastSyncLines(), unwatched);
    EXPECT_EQ(service.requests(QStringLiteral("GET"), QStringLiteral("/sync/files")).size(), 1u);
    EXPECT_EQ(state().folder().remoteFiles.size(), 3u);
    EXPECT_EQ(state().folder().localFiles.size(), 3u);
}

// A file made while the sync waits for the service is on the list it leaves, though it is not
// in the sync's own count.
TEST_F(SyncNow, FileMadeWhileTheSyncRunsIsScannedAtItsEnd)
{
    sync();
    watch();
    service.clearRequests();
    service.injectFault(QStringLiteral("GET"), QStringLiteral("/sync/files"), {.kind = Fault::Kind::Hold, .times = 1});
    StartedTask<void> run(state().syncNow());
    // Its scan has ended.
    ASSERT_TRUE(waitUntil([&] {
        const QStringList lines = lastSyncLines();
        return lines.size() > 1 && lines.first().contains(fixedTexts::syncStarted);
    }));
    writeFile(path("late.txt"), "late");
    ASSERT_TRUE(waitUntil([&] { return state().folderWatch().rescanPending(); }));
    // Held once it has arrived: a release before that would not reach it.
    ASSERT_TRUE(waitUntil([&] { return !service.requests(QStringLiteral("GET"), QStringLiteral("/sync/files")).empty(); }));
    service.releaseHeld();
    run.result();
    EXPECT_EQ(state().folder().localFiles.size(), 4u);
    EXPECT_EQ(activityLines(state()).first(),
              QStringLiteral("09:05  ") + fixedTexts::syncDone.arg(3).arg(0) + fixedTexts::uploadedCount.arg(0));
}

// A manifest that already says what the sync found keeps its file; a changed folder, or files a
// download placed since, write it anew.
TEST_F(SyncNow, ManifestIsWrittenOnlyWhenItChanges)
{
    sync();
    const QByteArray first = manifestText();
    t.now = t.now.addSecs(60);
    sync();
    EXPECT_EQ(manifestText(), first);

    appendPlacements(folder(), {{QStringLiteral("a.txt"), QStringLiteral("5:2026-01-01T00:00:00.000Z"), QStringLiteral("a.txt")}});
    sync();
    EXPECT_FALSE(QFile::exists(placementJournalPath(folder())));
    EXPECT_NE(manifestText(), first);
    const QByteArray second = manifestText();

    t.now = t.now.addSecs(60);
    writeFile(path("a.txt"), "alpha2");
    sync();
    EXPECT_NE(manifestText(), second);
}

}
}
