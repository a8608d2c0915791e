/*
 * These tests check that a 401 answer to a signed-in request stops the running operation, signs
 * the member out with a single notice and leaves the sync folder as it was. SignedInMember builds
 * the starting point: a fake service, a saved session, three local files and three server files. A
 * test then makes the service refuse, either by a fault on chosen paths or by changing the token
 * the service holds, and runs one or more operations. Afterwards it counts the requests that were
 * sent, compares folder snapshots where files could change, and calls expectSignedOutOnce for the
 * state, the store, the notices and the log.
 */
#include "core/app_strings.h"
#include "core/preference_keys.h"
#include "core/preference_store.h"
#include "fakeservice/fake_service.h"
#include "support/file_tree.h"
#include "support/home_state_test_access.h"
#include "support/run_task.h"
#include "support/test_home.h"

#include <QDirIterator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace dovetrail::test {
namespace {

const QString expiredNotice = fixedTexts::sessionExpired;

// Injected on one method and path, this refuses only there, while refuseToken makes the member's
// token itself stale.
Fault refusal()
{
    return {Fault::Kind::Status, 401, R"({"detail": "Invalid or expired token"})"};
}

// Every file under the folder, its metadata directory included, with its bytes.
std::map<QString, QByteArray> folderContents(const QString& folder)
{
    // The map sorts by path, so two snapshots compare equal whatever order the iterator gave.
    std::map<QString, QByteArray> contents;
    // Without Hidden the iterator would not enter a dot-named directory, and a manifest written
    // there would go unnoticed.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Cutting off the folder's own length leaves keys such as "/docs/b.txt", with the leading
        // slash kept.
        contents[path.mid(folder.size())] = readFile(path);
    }
    return contents;
}

// A signed-in member (session saved) of a group with a registered sync folder, three local files
// and three server files missing locally.
struct SignedInMember {
    SignedInMember()
    {
        // Kim must be the first member added, because refuseToken changes the token of
        // members.front().
        kim = service.addMember(QStringLiteral("kim"), QStringLiteral("pw"));
        group = service.addGroup(QStringLiteral("Team"), {{kim, QStringLiteral("owner")}});
        enterGroupFolder(state(), service, kim, group, folderId);
        testAccess(state()).folder().localFolderPath = local.path();
        state().loginIdInput.setText(QStringLiteral("kim"));
        testAccess(state()).session().loggedIn = true;
        // Saving puts the token and the signed-in flag in the store, so the later store checks
        // prove a removal and not just a store that was empty all along.
        runTask(testAccess(state()).saveSession());
        writeFile(local.filePath("a.txt"), "alpha");
        writeFile(local.filePath("docs/b.txt"), "bravo");
        writeFile(local.filePath("docs/c.txt"), "charlie");
        // These names have no local copy, so a download has three files to fetch and a clean-up
        // three to delete; stopping at the first is then distinct from finishing. The ids are kept
        // because the request paths contain them.
        for (const char* name : {"x.txt", "y.txt", "z.txt"})
            serverFiles.push_back(service.addFile(folderId, QString::fromLatin1(name), kim, "remote"));
    }

    DesktopHomeState& state() { return *t.home; }
    // The service takes the member's token no longer, as after a password change elsewhere.
    void refuseToken()
    {
        // The client keeps the old token. Signing in again yields this new one, which a later test
        // compares.
        service.edit([](FakeModel& model) { model.members.front().token = QStringLiteral("issued-elsewhere"); });
    }
    int expiredNotices()
    {
        // The notice on show and those waiting behind it are counted together: one shown and one
        // queued gives 2, so a repeat cannot hide in the queue.
        int count = state().notices().current() == expiredNotice ? 1 : 0;
        for (const QString& waiting : state().notices().waiting())
            count += waiting == expiredNotice ? 1 : 0;
        return count;
    }
    QString log() const { return activityLines(*t.home).join(u'\n'); }
    // Signed out on screen and in the store, with the login ID kept for signing in again.
    void expectSignedOutOnce()
    {
        // One notice and one log line are required separately, since either could be repeated on
        // its own.
        EXPECT_EQ(expiredNotices(), 1);
        EXPECT_EQ(activityLines(state()).filter(expiredNotice).size(), 1) << log().toStdString();
        EXPECT_FALSE(state().session().loggedIn);
        EXPECT_FALSE(state().session().apiToken.has_value());
        EXPECT_FALSE(state().session().memberId.has_value());
        EXPECT_EQ(state().loginIdInput.text(), QStringLiteral("kim"));
        // A missing flag and a stored false both pass here; the token below must be gone
        // altogether.
        EXPECT_FALSE(t.temp.store->getBool(prefKeys::loggedIn).value_or(false));
        EXPECT_FALSE(t.temp.store->getString(prefKeys::apiToken).has_value());
    }

    // Whether a line of the log reports a failure (every failure line holds the product's word for
    // it); a stop ends the work without any.
    bool loggedFailure() const { return log().contains(AppStrings(QStringLiteral("ko")).operationFailed()); }

    static constexpr qint64 folderId = 50;
    FakeService service;
    qint64 kim = 0;
    qint64 group = 0;
    std::vector<qint64> serverFiles;
    QTemporaryDir local;
    // Built from service, so it has to be declared after it. Being last, it is also destroyed
    // first, while the service and the local folder still exist.
    TestHome t{service};
};

// The setup is a plain struct rather than the fixture itself so that the table test below can
// create a fresh one for each case.
class SessionRejected : public testing::Test, protected SignedInMember {};

TEST_F(SessionRejected, SyncNowStopsAtTheFirstRefusedUpload)
{
    // Taken before the operation runs, so a manifest written by a stopped sync would show up as an
    // extra entry.
    const auto before = folderContents(local.path());
    service.injectFault(QStringLiteral("PUT"), QStringLiteral("/sync/files"), refusal());
    runTask(state().runBusy([this] { return state().syncNow(); }));

    EXPECT_EQ(service.requests(QStringLiteral("PUT"), QStringLiteral("/sync/files")).size(), 1u);
    EXPECT_FALSE(log().contains(fixedTexts::uploadFailed)) << log().toStdString();
    // The text before the first placeholder is enough to find the line whatever numbers were
    // filled in.
    EXPECT_FALSE(log().contains(fixedTexts::syncDone.section(u'%', 0, 0)));
    expectSignedOutOnce();
    // No manifest, no upload record: the next sync after signing in again starts from the same place.
    EXPECT_EQ(folderContents(local.path()), before);
    for (const char* name : {"a.txt", "docs/b.txt", "docs/c.txt"})
        EXPECT_FALSE(t.temp.store->getString(prefKeys::uploadRecord(folderId, local.filePath(name))).has_value());
    // The early end must still pass through runBusy's clean-up, or the home would stay busy after
    // the sign-out.
    EXPECT_FALSE(state().operation().busy);
}

TEST_F(SessionRejected, DownloadStopsAtTheFirstRefusedFile)
{
    const auto before = folderContents(local.path());
    // All three downloads are refused, so the test does not depend on which file is fetched first.
    for (const qint64 id : serverFiles)
        service.injectFault(QStringLiteral("GET"), QStringLiteral("/sync/files/%1/download").arg(id), refusal());
    runTask(state().runBusy([this] { return state().downloadRemoteFilesToLocal(); }));

    // The file id is in the middle of the path, so downloads are recognised by their ending and
    // added up over all files.
    int downloads = 0;
    for (const RecordedRequest& request : service.requests(QStringLiteral("GET"), std::nullopt))
        downloads += request.path.endsWith(QStringLiteral("/download")) ? 1 : 0;
    EXPECT_EQ(downloads, 1);
    EXPECT_FALSE(log().contains(fixedTexts::downloadFileFailed)) << log().toStdString();
    expectSignedOutOnce();
    EXPECT_EQ(folderContents(local.path()), before);
}

TEST_F(SessionRejected, BackgroundRefreshEndsTheSessionAndSigningInAgainWorks)
{
    refuseToken();
    // start does not wait for the task, hence the wait below for the session to end.
    state().start(state().refreshGroups());
    ASSERT_TRUE(waitUntil([this] { return !state().session().loggedIn; }));
    EXPECT_FALSE(log().contains(fixedTexts::groupsFailed)) << log().toStdString();
    expectSignedOutOnce();

    // A wrong password is still the sign-in's own refusal, not an ended session.
    state().passwordInput.setText(QStringLiteral("wrong"));
    runTask(state().login());
    // The expiry notice has not been dismissed, so the sign-in's refusal is found at the end of
    // the waiting ones.
    EXPECT_EQ(state().notices().waiting().back(), fixedTexts::wrongCredentials);
    EXPECT_EQ(expiredNotices(), 1);
    EXPECT_FALSE(state().session().loggedIn);

    state().passwordInput.setText(QStringLiteral("pw"));
    runTask(state().login());
    EXPECT_TRUE(state().session().loggedIn);
    EXPECT_EQ(state().session().apiToken, QStringLiteral("issued-elsewhere"));
    EXPECT_EQ(state().group().groups.size(), 1u);
}

TEST_F(SessionRejected, OperationsRefusedTogetherGiveOneNotice)
{
    refuseToken();
    // Sync now's first request (the account's usage), sent with the refused token, is answered
    // only after a refresh of the groups was refused too and has ended the session.
    const QString usage = QStringLiteral("/members/%1/storage").arg(kim);
    service.injectFault(QStringLiteral("GET"), usage, {Fault::Kind::Hold});
    StartedTask<void> sync(state().runBusy([this] { return state().syncNow(); }));
    // The refresh may start only once the usage request has reached the service; otherwise the
    // session could end before sync sends anything, and only one refusal would be tested.
    ASSERT_TRUE(waitUntil([&] { return !service.requests(QStringLiteral("GET"), usage).empty(); }));
    state().start(state().refreshGroups());
    ASSERT_TRUE(waitUntil([this] { return !state().session().loggedIn; }));
    // Released only after the sign-out, so the late refusal meets a session that is already over
    // and must add no second notice.
    service.releaseHeld();
    sync.result();
    EXPECT_FALSE(loggedFailure()) << log().toStdString();
    EXPECT_FALSE(log().contains(fixedTexts::syncDone.section(u'%', 0, 0)));
    expectSignedOutOnce();
}

// Every other request sent on the member's behalf ends the session the same way, at the first
// refused request, with nothing reported as failed.
TEST(SessionRejectedRequests, EachSignedInRequestEndsTheSession)
{
    struct Case {
        const char* name;
        QString method;
        // A function rather than a list, because the member and file ids exist only once the
        // case's own SignedInMember has been built.
        std::function<QStringList(SignedInMember&)> refusedPaths;
        std::function<void(SignedInMember&)> prepare;
        std::function<QCoro::Task<>(DesktopHomeState&)> operation;
    };
    const auto filePaths = [](const QString& pattern) {
        // The pattern is captured by value, as the returned function is called after filePaths has
        // returned.
        return [pattern](SignedInMember& m) {
            QStringList paths;
            for (const qint64 id : m.serverFiles)
                paths << pattern.arg(id);
            return paths;
        };
    };
    const auto nothing = [](SignedInMember&) {};
    const Case cases[] = {
        {"storage usage", QStringLiteral("GET"),
         [](SignedInMember& m) {
             // Both usage requests are refused, and the count below covers the two together:
             // sending the second after the first was refused would give 2.
             return QStringList{QStringLiteral("/members/%1/storage").arg(m.kim), "/sync/files/storage"};
         },
         nothing, [](DesktopHomeState& home) { return testAccess(home).refreshStorageUsage(); }},
        {"file listing", QStringLiteral("GET"), [](SignedInMember&) { return QStringList{"/sync/files"}; }, nothing,
         [](DesktopHomeState& home) { return testAccess(home).refreshRemoteFiles(true); }},
        {"folder registration", QStringLiteral("POST"), [](SignedInMember&) { return QStringList{"/folders"}; },
         [](SignedInMember& m) {
             // The folder id is removed from the service and from the client, so syncNow has to
             // register a folder before it can upload.
             m.service.edit([](FakeModel& model) { model.groups[0].syncFolderId.reset(); });
             testAccess(m.state()).group().syncFolderId.reset();
         },
         [](DesktopHomeState& home) { return home.syncNow(); }},
        {"clean-up", QStringLiteral("DELETE"), filePaths(QStringLiteral("/sync/files/%1")),
         [](SignedInMember& m) {
             testAccess(m.state()).group().groupMembers = {{m.kim, QStringLiteral("owner")}};
             m.t.view.confirmationAnswer = true;
         },
         [](DesktopHomeState& home) { return home.cleanRemoteFilesMissingLocally(); }},
        {"selective delete", QStringLiteral("DELETE"), filePaths(QStringLiteral("/sync/files/%1")),
         [](SignedInMember& m) {
             // Selected files must exist on both sides, so local copies are written, then the
             // folder is scanned and the server list loaded before the selection is set.
             for (const char* name : {"x.txt", "y.txt", "z.txt"})
                 writeFile(m.local.filePath(QString::fromLatin1(name)), "remote");
             runTask(testAccess(m.state()).scanFolder());
             runTask(testAccess(m.state()).refreshRemoteFiles(true));
             testAccess(m.state()).folder().selectedSyncedPaths = {"x.txt", "y.txt", "z.txt"};
             m.t.view.confirmationAnswer = true;
         },
         [](DesktopHomeState& home) { return home.deleteSelectedSyncedFiles(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SignedInMember m;
        c.prepare(m);
        // The snapshot follows prepare, because the selective delete case writes files of its own
        // there.
        const auto before = folderContents(m.local.path());
        const QStringList refused = c.refusedPaths(m);
        for (const QString& path : refused)
            m.service.injectFault(c.method, path, refusal());
        // Requests made during setup and prepare are dropped, so the count below belongs to the
        // operation alone.
        m.service.clearRequests();
        DesktopHomeState& home = m.state();
        std::function<QCoro::Task<>()> action = [&home, &c] { return c.operation(home); };
        runTask(home.runBusy(std::move(action)));

        int sent = 0;
        // Requests with the same method but another path are left out, since an operation may send
        // those before it reaches the refused one.
        for (const RecordedRequest& request : m.service.requests(c.method, std::nullopt))
            sent += refused.contains(request.path) ? 1 : 0;
        EXPECT_EQ(sent, 1);
        EXPECT_FALSE(m.loggedFailure()) << m.log().toStdString();
        m.expectSignedOutOnce();
        EXPECT_EQ(folderContents(m.local.path()), before);
    }
}

}
}
