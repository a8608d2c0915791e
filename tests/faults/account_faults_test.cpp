// The service's faults against sign-in, the group listing, storage usage, folder registration and
// the file listing: each fault is reported as the product words it, and leaves the controller's
// fields and the local files as they were.

#include "core/fixed_texts.h"
#include "core/preference_keys.h"
#include "core/preference_store.h"
#include "faults/fault_bench.h"
#include "support/file_tree.h"
#include "support/home_state_test_access.h"
#include "support/run_task.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace dovetrail::test {
namespace {

// An operation that reads its answer as JSON, and how it takes an answer of the wrong shape.
FamilyTraits readingTraits(QByteArray wrongShape, QString wrongShapeError)
{
    // Only the wrong-shape answer and its error are set here; every other trait keeps its default
    // until a test changes it, as SignIn does.
    FamilyTraits traits;
    traits.wrongShape = std::move(wrongShape);
    traits.wrongShapeError = std::move(wrongShapeError);
    return traits;
}

// Only a timeout row gains the prefix; for the others an empty string is put in front, which
// leaves the error as it is. FileListing needs this because its log line words a timeout
// differently from the other operations here, which compare with the bare error.
QString timeoutPrefixed(const FaultRow& row)
{
    return (row.failure == Failure::Timeout ? fixedTexts::timeoutPrefix : QString()) + row.error;
}

TEST(FaultMatrix, SignIn)
{
    // The body is valid JSON with a string where an object belongs, so it gets past the parser and
    // fails only at the check of its shape.
    FamilyTraits traits =
        readingTraits(R"({"member": "kim"})", QStringLiteral("The sign-in answer has no member object"));
    // Four statuses give the fixed wrong-credentials text whatever the body says: a 401 loses its
    // own text, while a 500 keeps it.
    traits.refusal = [](int status, const QString& text) {
        return status == 400 || status == 401 || status == 403 || status == 404 ? fixedTexts::wrongCredentials : text;
    };
    traits.signedIn = false;
    // Each row builds its own bench, so no session, log line or file carries over to the next. A
    // return or a failed ASSERT inside the lambda leaves only the current row.
    forEachRow(faultRows(traits), [](const FaultRow& row) {
        FaultBench bench(FaultBench::Start::SignedOut);
        DesktopHomeState& home = bench.home();
        home.loginIdInput.setText(QStringLiteral("kim"));
        home.passwordInput.setText(QStringLiteral("pw"));
        bench.inject(QStringLiteral("POST"), QStringLiteral("/auth/login"), row);
        runTask(home.login());

        // Checked ahead of the branch, because a refused sign-in has to release the busy state
        // just as a successful one does.
        EXPECT_FALSE(home.operation().busy);
        if (row.failure == Failure::None) {
            EXPECT_TRUE(home.session().loggedIn);
            EXPECT_EQ(home.session().memberId, bench.kim);
            EXPECT_TRUE(bench.activity().contains(fixedTexts::signedIn + QStringLiteral("kim"))) << joined(bench.activity());
            EXPECT_TRUE(bench.notices().isEmpty());
            return;
        }
        // The error is matched as the start of the line, so further detail may follow it, but a
        // second notice fails the row.
        ASSERT_EQ(bench.notices().size(), 1) << joined(bench.notices());
        EXPECT_TRUE(hasLineStarting(bench.notices(), row.error));
        // The refusal's one line on the activity page is the notice, marked as one.
        EXPECT_EQ(bench.activity(), bench.notices());
        EXPECT_EQ(noticeFlags(home), QList<bool>{true});
        EXPECT_FALSE(home.session().loggedIn);
        EXPECT_FALSE(home.session().memberId);
        EXPECT_FALSE(home.session().apiToken);
        // The store is checked apart from the session: a token saved before the failure would
        // remain there even with the session's own fields empty.
        EXPECT_FALSE(bench.t.temp.store->getCredential(prefKeys::apiToken));
        EXPECT_FALSE(QFileInfo::exists(bench.homeDirectory()));
    });
}

TEST(FaultMatrix, GroupListing)
{
    // The list itself is well formed and only its one element lacks an id, so this row reaches the
    // check made on each group.
    const FamilyTraits traits =
        readingTraits(R"({"groups": [{"name": "no id"}]})", QStringLiteral("A group has no integer id"));
    forEachRow(faultRows(traits), [](const FaultRow& row) {
        FaultBench bench;
        DesktopHomeState& home = bench.home();
        // Group 77 stands for an earlier listing. A good answer must replace it and move the
        // selection to the bench's group; a failed one must leave both the list and the selection
        // on 77.
        testAccess(home).group().groups = {SyncGroup{77, QStringLiteral("Old"), 7, {}}};
        testAccess(home).group().selectedGroupId = 77;
        testAccess(home).group().selectedGroupName = QStringLiteral("Old");
        testAccess(home).group().syncFolderId.reset();
        // Cleared so that the failure branch can tell: a path found there afterwards could only
        // have been set by the refresh.
        testAccess(home).folder().localFolderPath.reset();
        bench.inject(QStringLiteral("GET"), QStringLiteral("/groups"), row);
        runTask(home.refreshGroups());

        EXPECT_FALSE(home.group().groupListLoading);
        if (row.failure == Failure::None) {
            ASSERT_EQ(home.group().groups.size(), 1u);
            EXPECT_EQ(testAccess(home).group().groups[0].id, bench.group);
            EXPECT_EQ(home.group().selectedGroupId, bench.group);
            EXPECT_EQ(home.group().syncFolderId, FaultBench::folderId);
            // Success rules out only the failure line, since other activity may be logged.
            EXPECT_FALSE(hasLineStarting(bench.activity(), fixedTexts::groupsFailed));
            return;
        }
        EXPECT_EQ(bench.activity().size(), 1) << joined(bench.activity());
        EXPECT_TRUE(hasLineStarting(bench.activity(), fixedTexts::groupsFailed + row.error));
        ASSERT_EQ(home.group().groups.size(), 1u);
        EXPECT_EQ(testAccess(home).group().groups[0].id, 77);
        EXPECT_EQ(home.group().selectedGroupId, 77);
        EXPECT_EQ(home.group().selectedGroupName, QStringLiteral("Old"));
        EXPECT_FALSE(home.folder().localFolderPath);
        EXPECT_FALSE(QFileInfo::exists(bench.homeDirectory()));
    });
}

// Account and group usage with their fallback, the file listing, failing alike.
TEST(FaultMatrix, StorageUsage)
{
    // The body is a bare JSON string, neither an object nor a list. The expected error is the file
    // listing's, because that fallback is the last request to fail.
    const FamilyTraits traits = readingTraits(R"("used_bytes")", QStringLiteral("The file list is not a JSON list"));
    forEachRow(faultRows(traits), [](const FaultRow& row) {
        FaultBench bench;
        DesktopHomeState& home = bench.home();
        bench.addServerFile(QStringLiteral("a.txt"), "alpha");
        // 2147483648 is 2^31, one more than a signed 32-bit integer holds, so a quota narrowed on
        // its way to the field would show.
        bench.service.edit([](FakeModel& model) { model.quotaBytes = 2147483648; });
        writeFile(bench.local(QStringLiteral("a.txt")), "alpha");
        const auto before = folderState(bench.folder.path());
        // Five different values, so that a field that was reset, or overwritten with another's
        // value, is noticed after a failure.
        testAccess(home).storage().accountUsedBytes = 11;
        testAccess(home).storage().accountQuotaBytes = 12;
        testAccess(home).storage().accountFileCount = 13;
        testAccess(home).storage().groupUsedBytes = 14;
        testAccess(home).storage().groupFileCount = 15;
        // All three requests get the fault. If the listing still answered, the usage could be
        // worked out from it and no failure would be reported.
        bench.inject(QStringLiteral("GET"), QStringLiteral("/members/%1/storage").arg(bench.kim), row);
        bench.inject(QStringLiteral("GET"), QStringLiteral("/sync/files/storage"), row);
        bench.inject(QStringLiteral("GET"), QStringLiteral("/sync/files"), row);
        runTask(testAccess(home).refreshStorageUsage());

        EXPECT_EQ(folderState(bench.folder.path()), before);
        if (row.failure == Failure::None) {
            // The one server file holds "alpha", 5 bytes, so account and group both come to 5
            // bytes in 1 file.
            EXPECT_EQ(home.storage().accountUsedBytes, 5);
            EXPECT_EQ(home.storage().accountQuotaBytes, 2147483648);
            EXPECT_EQ(home.storage().accountFileCount, 1);
            EXPECT_EQ(home.storage().groupUsedBytes, 5);
            EXPECT_EQ(home.storage().groupFileCount, 1);
            EXPECT_TRUE(home.activityLog().isEmpty()) << joined(bench.activity());
            return;
        }
        // Newest first: the group's line after the account's.
        const QStringList lines = bench.activity();
        ASSERT_EQ(lines.size(), 2) << joined(lines);
        EXPECT_TRUE(lines[0].startsWith(fixedTexts::groupUsageFailed + row.error)) << lines[0].toStdString();
        EXPECT_TRUE(lines[1].startsWith(fixedTexts::accountUsageFailed + row.error)) << lines[1].toStdString();
        EXPECT_EQ(home.storage().accountUsedBytes, 11);
        EXPECT_EQ(home.storage().accountQuotaBytes, 12);
        EXPECT_EQ(home.storage().accountFileCount, 13);
        EXPECT_EQ(home.storage().groupUsedBytes, 14);
        EXPECT_EQ(home.storage().groupFileCount, 15);
    });
}

TEST(FaultMatrix, FolderRegistration)
{
    const FamilyTraits traits = readingTraits(R"({"folder_id": 5})", fixedTexts::noFolderId);
    forEachRow(faultRows(traits), [](const FaultRow& row) {
        FaultBench bench;
        DesktopHomeState& home = bench.home();
        // The folder id is removed from the service's group and from the client's state alike, so
        // that an id already known on either side cannot stand in for the registration.
        bench.service.edit([](FakeModel& model) { model.groups[0].syncFolderId.reset(); });
        testAccess(home).group().syncFolderId.reset();
        testAccess(home).storage().accountQuotaBytes = 12;
        writeFile(bench.local(QStringLiteral("a.txt")), "alpha");
        const auto before = folderState(bench.folder.path());
        bench.inject(QStringLiteral("POST"), QStringLiteral("/folders"), row);
        const std::optional<qint64> registered =
            runTask(testAccess(home).ensureRemoteSyncFolder(testAccess(home).syncContext()));

        EXPECT_EQ(folderState(bench.folder.path()), before);
        const auto stored = bench.t.temp.store->getInt(prefKeys::groupSyncFolderIdKey(bench.group));
        if (row.failure == Failure::None) {
            ASSERT_TRUE(registered);
            // The id must agree in three places: the returned value, the group's state and the
            // store's entry for this group. After a failure all three must be empty.
            EXPECT_EQ(home.group().syncFolderId, registered);
            EXPECT_EQ(stored, registered);
            ASSERT_FALSE(home.activityLog().isEmpty());
            EXPECT_EQ(bench.activity().first(), fixedTexts::registered);
            return;
        }
        EXPECT_FALSE(registered);
        EXPECT_FALSE(home.group().syncFolderId);
        EXPECT_FALSE(stored);
        EXPECT_EQ(home.storage().accountQuotaBytes, 12);
        EXPECT_EQ(bench.activity().size(), 1) << joined(bench.activity());
        EXPECT_TRUE(hasLineStarting(bench.activity(), fixedTexts::registrationFailed + row.error));
    });
}

// A failed listing empties the server list and the selection: nothing is known to be there.
TEST(FaultMatrix, FileListing)
{
    // An object wrapped around an empty list must count as a failure; read leniently, it would
    // pass for a folder with no files.
    const FamilyTraits traits =
        readingTraits(R"({"files": []})", QStringLiteral("FormatException: the file listing is not a JSON array"));
    forEachRow(faultRows(traits), [](const FaultRow& row) {
        FaultBench bench;
        DesktopHomeState& home = bench.home();
        bench.addServerFile(QStringLiteral("a.txt"), "alpha");
        writeFile(bench.local(QStringLiteral("a.txt")), "alpha");
        const auto before = folderState(bench.folder.path());
        // The old entry and its selection are stale on purpose: a good answer replaces the entry
        // with a.txt, a failed one leaves the list empty, and the selection is gone either way.
        testAccess(home).folder().remoteFiles = {RemoteFileEntry{99, QStringLiteral("old.txt"), bench.kim}};
        testAccess(home).folder().selectedSyncedPaths = {QStringLiteral("old.txt")};
        bench.inject(QStringLiteral("GET"), QStringLiteral("/sync/files"), row);
        runTask(testAccess(home).refreshRemoteFiles(true));

        EXPECT_EQ(folderState(bench.folder.path()), before);
        EXPECT_TRUE(home.folder().selectedSyncedPaths.isEmpty());
        if (row.failure == Failure::None) {
            ASSERT_EQ(home.folder().remoteFiles.size(), 1u);
            EXPECT_EQ(home.folder().remoteFiles[0].relPath, QStringLiteral("a.txt"));
            EXPECT_TRUE(home.activityLog().isEmpty()) << joined(bench.activity());
            return;
        }
        EXPECT_TRUE(home.folder().remoteFiles.empty());
        EXPECT_EQ(bench.activity().size(), 1) << joined(bench.activity());
        EXPECT_TRUE(hasLineStarting(bench.activity(), fixedTexts::listingFailed + timeoutPrefixed(row)));
    });
}

}
}
