/*
 * Checks how the home state fills its storage figures for the signed-in member's account and for
 * the group's sync folder. A refresh asks one usage endpoint for each, account first; where an
 * endpoint fails, the figures are summed from the file list, and if that fails too they keep their
 * old values. Tests inject answers into the fake service, run the refresh or a fallback directly,
 * and compare figures, activity lines and recorded requests. Faults must be injected before the
 * refresh runs, and loops build a new fixture per case so that no figures, log lines or requests
 * carry over.
 */
#include "core/app_strings.h"
#include "fakeservice/fake_service.h"
#include "support/home_state_test_access.h"
#include "support/run_task.h"
#include "support/test_home.h"

#include <gtest/gtest.h>

#include <limits>

namespace dovetrail::test {
namespace {

using Query = std::vector<std::pair<QString, QString>>;
// 2^30 bytes, both the quota the fake service reports and the one expected when an answer holds no
// usable quota.
constexpr qint64 oneGiB = 1073741824;

// A member of a group whose sync folder holds files of the member and of someone else,
// and a second folder of another group with one more file of the member.
struct StorageFixture {
    // Puts the session together by hand instead of signing in: member id, token and sync folder
    // are written straight into the home state.
    StorageFixture()
    {
        kim = service.addMember(QStringLiteral("kim"), QStringLiteral("pw"));
        lee = service.addMember(QStringLiteral("lee"), QStringLiteral("pw"));
        service.addGroup(QStringLiteral("Team"), {{kim, QStringLiteral("owner")}, {lee, QStringLiteral("member")}});
        service.addGroup(QStringLiteral("Club"), {{kim, QStringLiteral("member")}});
        // The indexes follow the order of the addGroup calls, so 0 is Team and 1 is Club.
        service.edit([](FakeModel& model) {
            model.groups[0].syncFolderId = 50;
            model.groups[1].syncFolderId = 60;
        });
        service.addFile(50, QStringLiteral("a.txt"), kim, QByteArray(100, 'a'));
        service.addFile(50, QStringLiteral("b.txt"), lee, QByteArray(1000, 'b'));
        service.addFile(60, QStringLiteral("c.txt"), kim, QByteArray(10, 'c'));
        testAccess(*home.home).session().memberId = kim;
        // The front member is kim because kim was added first. Adding another member before kim
        // would pair kim's id with a foreign token.
        testAccess(*home.home).session().apiToken = service.model().members.front().token;
        testAccess(*home.home).group().syncFolderId = 50;
    }

    DesktopHomeState& state() { return *home.home; }
    std::vector<RecordedRequest> requests() { return service.requests(); }

    // Declared before the home state, which is built on it and has to be destroyed first.
    FakeService service;
    qint64 kim = 0;
    qint64 lee = 0;
    TestHome home{service};
};

// With the default status a malformed body arrives as a successful answer, which tests the parsing
// and not the status check. The fault outlasts one request: the file list tests read the same
// answer twice.
Fault answer(QByteArray body, int status = 200)
{
    return {Fault::Kind::Status, status, std::move(body)};
}

TEST(StorageUsage, ReadsTheServiceFiguresAccountFirst)
{
    StorageFixture f;
    runTask(testAccess(f.state()).refreshStorageUsage());

    // a.txt in folder 50 and c.txt in folder 60 are kim's, 100 + 10. The group figure below is
    // a.txt and lee's b.txt, 100 + 1000.
    EXPECT_EQ(f.state().storage().accountUsedBytes, 110);
    EXPECT_EQ(f.state().storage().accountQuotaBytes, oneGiB);
    EXPECT_EQ(f.state().storage().accountFileCount, 2);
    EXPECT_EQ(f.state().storage().groupUsedBytes, 1100);
    EXPECT_EQ(f.state().storage().groupFileCount, 2);
    EXPECT_TRUE(f.state().activityLog().isEmpty());
    const auto requests = f.requests();
    // Exactly two requests also proves that no file list was fetched.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, QStringLiteral("/members/%1/storage").arg(f.kim));
    EXPECT_TRUE(requests[0].query.empty());
    EXPECT_EQ(requests[1].path, QStringLiteral("/sync/files/storage"));
    // The query is compared as a list of pairs, so the order of the parameters counts as well.
    EXPECT_EQ(requests[1].query, (Query{{"member_id", QString::number(f.kim)}, {"folder_id", "50"}}));
}

TEST(StorageUsage, FiguresAreIntegersOrIntegerTexts)
{
    // One set of expectations serves both endpoints; the quota applies to the account alone.
    struct Case {
        QByteArray body;
        qint64 used, quota, count;
    };
    // A number written with a fraction or exponent is not taken as an integer even when its value
    // is whole, so 2048.0 gives 0 and 2.0e3 gives the default quota. A text has to be an integer
    // throughout, so "5 MB" gives 0, while "-1" is accepted and kept negative.
    const Case cases[] = {
        {R"({"used_bytes": "2048", "quota_bytes": 4096, "file_count": "3"})", 2048, 4096, 3},
        {R"({"used_bytes": 2048.0, "quota_bytes": 2.0e3, "file_count": null})", 0, oneGiB, 0},
        {R"({"used_bytes": 5})", 5, oneGiB, 0},
        {R"({"used_bytes": "5 MB", "quota_bytes": true, "file_count": "-1"})", 0, oneGiB, -1},
    };
    for (const auto& c : cases) {
        StorageFixture f;
        f.service.injectFault(QStringLiteral("GET"), QStringLiteral("/members/%1/storage").arg(f.kim), answer(c.body));
        f.service.injectFault(QStringLiteral("GET"), QStringLiteral("/sync/files/storage"), answer(c.body));
        runTask(testAccess(f.state()).refreshStorageUsage());
        EXPECT_EQ(f.state().storage().accountUsedBytes, c.used) << c.body.constData();
        EXPECT_EQ(f.state().storage().accountQuotaBytes, c.quota) << c.body.constData();
        EXPECT_EQ(f.state().storage().accountFileCount, c.count) << c.body.constData();
        EXPECT_EQ(f.state().storage().groupUsedBytes, c.used) << c.body.constData();
        EXPECT_EQ(f.state().storage().groupFileCount, c.count) << c.body.constData();
        // An unusable figure inside a well-formed object is replaced by its default and does not
        // count as a failed answer, so nothing is logged.
        EXPECT_TRUE(f.state().activityLog().isEmpty());
    }
}

TEST(StorageUsage, FailingUsageEndpointsFallBackToTheFileList)
{
    // A 404, a wrongly shaped answer and a body that is not JSON all fall back silently.
    for (const Fault& fault : {answer(R"({"detail": "Not Found"})", 404), answer("[1, 2]"), answer("oops")}) {
        StorageFixture f;
        // A quota other than the default, so that the check below can tell a reset to the default
        // from a value left alone.
        testAccess(f.state()).storage().accountQuotaBytes = 5 * oneGiB;
        f.service.injectFault(QStringLiteral("GET"), QStringLiteral("/members/%1/storage").arg(f.kim), fault);
        f.service.injectFault(QStringLiteral("GET"), QStringLiteral("/sync/files/storage"), fault);
        runTask(testAccess(f.state()).refreshStorageUsage());

        // The account counts only the member's own files, in every folder; the group counts
        // every file of its folder, whoever uploaded it.
        EXPECT_EQ(f.state().storage().accountUsedBytes, 110) << fault.body.constData();
        EXPECT_EQ(f.state().storage().accountQuotaBytes, oneGiB);
        EXPECT_EQ(f.state().storage().accountFileCount, 2);
        EXPECT_EQ(f.state().storage().groupUsedBytes, 1100);
        EXPECT_EQ(f.state().storage().groupFileCount, 2);
        // The newest line stands first, so the account fell back before the group did.
        EXPECT_EQ(activityLines(f.state()), (QStringList{QStringLiteral("09:05  ") + fixedTexts::groupUsageFromListing,
                                                      QStringLiteral("09:05  ") + fixedTexts::accountUsageFromListing}));
        const auto lists = f.service.requests(QStringLiteral("GET"), QStringLiteral("/sync/files"));
        ASSERT_EQ(lists.size(), 2u);
        const QString member = QString::number(f.kim);
        // The account's list has no folder_id because it has to span folders; the group's list is
        // narrowed to folder 50.
        EXPECT_EQ(lists[0].query, (Query{{"member_id", member}}));
        EXPECT_EQ(lists[1].query, (Query{{"member_id", member}, {"folder_id", "50"}}));
    }
}

TEST(StorageUsage, FileListFallbackReadsSizesTolerantly)
{
    StorageFixture f;
    const QString kim = QString::number(f.kim);
    // For the account, the three entries of kim give 30 + 0 + 0, since a fractional or missing
    // size adds nothing but the file still counts. The uploader id is matched as text and as a
    // number. The last entry names no uploader, so it reaches the group alone: 30 + 7 = 37 bytes
    // in 4 files.
    f.service.injectFault(QStringLiteral("GET"), QStringLiteral("/sync/files"),
                          answer(QStringLiteral(R"([{"size_bytes": "30", "uploader_member_id": "%1"},
                                                   {"size_bytes": 2.5, "uploader_member_id": %1},
                                                   {"uploader_member_id": %1},
                                                   {"size_bytes": 7}])")
                                     .arg(kim)
                                     .toUtf8()));
    runTask(testAccess(f.state()).refreshAccountStorageUsageFromFileList(testAccess(f.state()).syncContext()));
    runTask(testAccess(f.state()).refreshGroupStorageUsageFromFileList(testAccess(f.state()).syncContext()));
    EXPECT_EQ(f.state().storage().accountUsedBytes, 30);
    EXPECT_EQ(f.state().storage().accountFileCount, 3);
    EXPECT_EQ(f.state().storage().groupUsedBytes, 37);
    EXPECT_EQ(f.state().storage().groupFileCount, 4);
}

TEST(StorageUsage, FileListSumsStopAtTheLimitsOf64Bits)
{
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    constexpr qint64 min = std::numeric_limits<qint64>::min();
    struct Case {
        // Raw JSON pasted into the listing as it stands, so a size can be a number or a quoted
        // text.
        const char* sizes[3];
        qint64 sum;
    };
    // 2^62 twice and one more byte: the sum passes 2^63 - 1, and a later small file leaves it there.
    const Case cases[] = {
        {{"4611686018427387904", "4611686018427387905", "7"}, max},
        {{R"("4611686018427387904")", R"("4611686018427387904")", R"("1")"}, max},
        {{"-4611686018427387904", "-4611686018427387905", "-7"}, min},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sizes[0]);
        StorageFixture f;
        QByteArray listing = "[";
        for (const char* size : c.sizes)
            listing += QStringLiteral(R"({"size_bytes": %1, "uploader_member_id": %2},)").arg(size).arg(f.kim).toUtf8();
        // Each entry was added with a trailing comma, and the last comma becomes the closing
        // bracket of the array.
        listing.back() = ']';
        f.service.injectFault(QStringLiteral("GET"), QStringLiteral("/sync/files"), answer(listing));
        runTask(testAccess(f.state()).refreshAccountStorageUsageFromFileList(testAccess(f.state()).syncContext()));
        runTask(testAccess(f.state()).refreshGroupStorageUsageFromFileList(testAccess(f.state()).syncContext()));
        EXPECT_EQ(f.state().storage().accountUsedBytes, c.sum);
        // Reaching the limit stops the sum but not the count, which still includes the third file.
        EXPECT_EQ(f.state().storage().accountFileCount, 3);
        EXPECT_EQ(f.state().storage().groupUsedBytes, c.sum);
        EXPECT_EQ(f.state().storage().groupFileCount, 3);
    }
}

TEST(StorageUsage, FailingFileListLogsAndKeepsTheFigures)
{
    // The second answer has status 200, but its element 2 is not an object. That fails the whole
    // list, and the valid entry before it is not counted either.
    for (const Fault& fault : {answer(R"({"detail": "Listing down"})", 500), answer(R"([{"size_bytes": 1}, 2])")}) {
        StorageFixture f;
        // Five different values, so that a figure overwritten or swapped with another would be
        // noticed.
        testAccess(f.state()).storage().accountUsedBytes = 1;
        testAccess(f.state()).storage().accountQuotaBytes = 2;
        testAccess(f.state()).storage().accountFileCount = 3;
        testAccess(f.state()).storage().groupUsedBytes = 4;
        testAccess(f.state()).storage().groupFileCount = 5;
        // Both usage endpoints have to fail, or the file list would not be asked for.
        f.service.injectFault(QStringLiteral("GET"), QStringLiteral("/members/%1/storage").arg(f.kim), answer("", 404));
        f.service.injectFault(QStringLiteral("GET"), QStringLiteral("/sync/files/storage"), answer("", 500));
        f.service.injectFault(QStringLiteral("GET"), QStringLiteral("/sync/files"), fault);

        runTask(testAccess(f.state()).refreshStorageUsage());

        EXPECT_EQ(f.state().storage().accountUsedBytes, 1);
        EXPECT_EQ(f.state().storage().accountQuotaBytes, 2);
        EXPECT_EQ(f.state().storage().accountFileCount, 3);
        EXPECT_EQ(f.state().storage().groupUsedBytes, 4);
        EXPECT_EQ(f.state().storage().groupFileCount, 5);
        const QStringList log = activityLines(f.state());
        ASSERT_EQ(log.size(), 2);
        EXPECT_TRUE(log[0].startsWith(QStringLiteral("09:05  ") + fixedTexts::groupUsageFailed));
        EXPECT_TRUE(log[1].startsWith(QStringLiteral("09:05  ") + fixedTexts::accountUsageFailed));
        // Only the 500 answer carries a detail, which is logged word for word after the fixed
        // text. For the malformed list the wording of the error is left open.
        if (fault.status == 500) {
            EXPECT_EQ(log[1], QStringLiteral("09:05  ") + fixedTexts::accountUsageFailed + QStringLiteral("Listing down"));
        }
    }
}

TEST(StorageUsage, NothingIsRequestedWithoutMemberOrSyncFolder)
{
    StorageFixture f;
    testAccess(f.state()).group().syncFolderId.reset();
    runTask(testAccess(f.state()).refreshStorageUsage());
    // Without a sync folder the group figures are skipped, while the account figures are still
    // asked for.
    ASSERT_EQ(f.requests().size(), 1u);
    EXPECT_EQ(f.requests()[0].path, QStringLiteral("/members/%1/storage").arg(f.kim));

    f.service.clearRequests();
    testAccess(f.state()).session().memberId.reset();
    // The folder is set again so that the missing member alone has to hold back the refresh and
    // both fallbacks.
    testAccess(f.state()).group().syncFolderId = 50;
    runTask(testAccess(f.state()).refreshStorageUsage());
    runTask(testAccess(f.state()).refreshAccountStorageUsageFromFileList(testAccess(f.state()).syncContext()));
    runTask(testAccess(f.state()).refreshGroupStorageUsageFromFileList(testAccess(f.state()).syncContext()));
    EXPECT_TRUE(f.requests().empty());
}

}
}
