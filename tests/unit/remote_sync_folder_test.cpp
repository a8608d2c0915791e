#include "core/app_strings.h"
#include "fakeservice/fake_service.h"
#include "support/home_state_test_access.h"
#include "support/run_task.h"
#include "support/test_home.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace dovetrail::test {
namespace {

// A signed-in member whose group has the sync folder 50; the listing is whatever a case injects.
class RemoteSyncFolder : public testing::Test {
protected:
    RemoteSyncFolder()
    {
        kim = service.addMember(QStringLiteral("kim"), QStringLiteral("pw"));
        group = service.addGroup(QStringLiteral("Team"), {{kim, QStringLiteral("owner")}});
        auto& home = state();
        testAccess(home).session().memberId = kim;
        testAccess(home).session().apiToken = service.model().members.front().token;
        testAccess(home).group().selectedGroupId = group;
    }

    DesktopHomeState& state() { return *t.home; }
    void answerListing(const QByteArray& body)
    {
        service.injectFault(QStringLiteral("GET"), QStringLiteral("/sync/files"), {Fault::Kind::Status, 200, body});
    }
    int failureLines() const
    {
        return int(activityLines(*t.home).filter(fixedTexts::listingFailed).size());
    }

    FakeService service;
    qint64 kim = 0;
    qint64 group = 0;
    // Declared after the service it refers to, so it is built later and destroyed earlier.
    TestHome t{service};
};

TEST_F(RemoteSyncFolder, ListingItemsAreReadAsTheServiceSendsThem)
{
    struct Case {
        const char* name;
        QByteArray listing;
        std::vector<qint64> fileIds;  // the files shown; none when the listing fails
        bool entriesFail;
        QSet<QString> paths;  // the paths Sync now compares with
        bool pathsFail;
    };
    const std::vector<Case> cases{
        {"ids as numbers or texts, unnamed items skipped",
         R"([{"id": "15", "relative_path": "a.txt", "uploader_member_id": 1},
             {"id": 16, "relative_path": null, "uploader_member_id": 1},
             {"id": 17, "relative_path": "   ", "uploader_member_id": 1},
             {"id": 18, "uploader_member_id": 1}, 7, "b.txt",
             {"id": 19, "relative_path": " c.txt", "uploader_member_id": "2"}])",
         {15, 19}, false, {"a.txt", " c.txt"}, false},
        {"one fractional id empties the entries but not the paths",
         R"([{"id": 15.0, "relative_path": "a.txt", "uploader_member_id": 1},
             {"id": 2, "relative_path": "b.txt", "uploader_member_id": 1}])",
         {}, true, {"a.txt", "b.txt"}, false},
        {"an object instead of a list",
         R"({"items": [{"id": 1, "relative_path": "a.txt", "uploader_member_id": 1}]})", {}, true, {}, true},
        {"not JSON", "<html>busy</html>", {}, true, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service.clearFaults();
        answerListing(c.listing);
        auto& home = state();
        testAccess(home).activityLog().clear();

        testAccess(home).group().syncFolderId = 50;
        testAccess(home).folder().remoteFiles = {RemoteFileEntry{99, QStringLiteral("old.txt"), kim}};
        runTask(testAccess(home).refreshRemoteFiles(false));
        std::vector<qint64> ids;
        for (const RemoteFileEntry& entry : home.folder().remoteFiles)
            ids.push_back(entry.fileId);
        EXPECT_EQ(ids, c.fileIds);
        EXPECT_EQ(failureLines(), 0) << "only logged when asked";
        runTask(testAccess(home).refreshRemoteFiles(true));
        EXPECT_EQ(failureLines(), c.entriesFail ? 1 : 0);

        testAccess(home).activityLog().clear();
        const QHash<QString, QString> versions = runTask(testAccess(home).fetchRemoteRelativePaths(testAccess(home).syncContext()));
        EXPECT_EQ(QSet<QString>(versions.keyBegin(), versions.keyEnd()), c.paths);
        EXPECT_EQ(failureLines(), c.pathsFail ? 1 : 0);
    }
}

TEST_F(RemoteSyncFolder, RegistrationNamesAnUnnamedGroupAndNeedsAnId)
{
    auto& home = state();
    testAccess(home).group().selectedGroupName.clear();
    const std::optional<qint64> registered =
        runTask(testAccess(home).ensureRemoteSyncFolder(testAccess(home).syncContext()));
    ASSERT_TRUE(registered.has_value());
    EXPECT_EQ(registered, service.model().groups[0].syncFolderId);
    const auto registrations = service.requests(QStringLiteral("POST"), QStringLiteral("/folders"));
    ASSERT_EQ(registrations.size(), 1u);
    const auto body = nlohmann::json::parse(registrations[0].body.toStdString());
    EXPECT_EQ(QString::fromStdString(body["group_name"].get<std::string>()), fixedTexts::defaultGroupName.arg(group));

    testAccess(home).group().syncFolderId.reset();
    testAccess(home).activityLog().clear();
    service.injectFault(QStringLiteral("POST"), QStringLiteral("/folders"), {Fault::Kind::Status, 201, R"({"id": null})"});
    EXPECT_EQ(runTask(testAccess(home).ensureRemoteSyncFolder(testAccess(home).syncContext())), std::nullopt);
    EXPECT_FALSE(home.group().syncFolderId.has_value());
    EXPECT_TRUE(activityLines(home).first().endsWith(fixedTexts::registrationFailed + fixedTexts::noFolderId));
}

TEST_F(RemoteSyncFolder, RefreshWithoutFolderClearsListAndSelection)
{
    auto& home = state();
    testAccess(home).folder().remoteFiles.push_back(RemoteFileEntry{1, QStringLiteral("a.txt"), kim});
    testAccess(home).folder().selectedSyncedPaths.insert(QStringLiteral("a.txt"));
    runTask(testAccess(home).refreshRemoteFiles(true));
    EXPECT_TRUE(home.folder().remoteFiles.empty());
    EXPECT_TRUE(home.folder().selectedSyncedPaths.isEmpty());
    EXPECT_TRUE(service.requests(QStringLiteral("GET"), QStringLiteral("/sync/files")).empty());
}

}
}
