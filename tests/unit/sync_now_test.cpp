#include "core/app_error.h"
#include "core/fixed_texts.h"
#include "core/preference_keys.h"
#include "core/preference_store.h"
#include "fakeservice/fake_service.h"
#include "support/file_tree.h"
#include "support/home_state_test_access.h"
#include "support/run_task.h"
#include "support/test_home.h"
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

}
}
