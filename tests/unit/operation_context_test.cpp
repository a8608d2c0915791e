// An operation runs to its end on the member, group, server folder and local folder it started
// with: another group or folder chosen meanwhile, a sign-out and the controller's end never
// redirect it.
#include "core/fixed_texts.h"
#include "core/preference_keys.h"
#include "core/preference_store.h"
#include "fakeservice/fake_service.h"
#include "home/desktop_home_state.h"
#include "support/file_tree.h"
#include "support/home_state_test_access.h"
#include "support/run_task.h"
#include "support/test_home.h"
#include "sync/folder_scan.h"

#include <QFile>
#include <QSemaphore>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

namespace dovetrail::test {
namespace {

using namespace std::chrono_literals;

// The full log line, time included, so that tests can compare whole lines and not just search for
// the text.
const QString stopLine = QStringLiteral("09:05  ") + fixedTexts::stoppedBySignOut;

// Kim owns two groups, each with its server folder and its local folder. Team A is shown.
// Folder A holds a.txt and docs/b.txt, both on the server, which also lists Lee's gone.txt;
// folder B holds x.txt and docs/y.txt, on the server as Lee uploaded them.
class OperationContext : public testing::Test {
protected:
    OperationContext()
    {
        kim = service.addMember(QStringLiteral("kim"), QStringLiteral("pw"));
        lee = service.addMember(QStringLiteral("lee"), QStringLiteral("pw"));
        const std::map<qint64, QString> roles{{kim, QStringLiteral("owner")}, {lee, QStringLiteral("member")}};
        teamA = service.addGroup(QStringLiteral("Team A"), roles);
        teamB = service.addGroup(QStringLiteral("Team B"), roles);
        // Team B's server folder is written straight into the service's model; Team A's is passed
        // to enterGroupFolder below.
        service.edit([&](FakeModel& model) {
            for (FakeGroup& group : model.groups)
                if (group.id == teamB)
                    group.syncFolderId = folderB;
        });
        DesktopHomeState& home = state();
        enterGroupFolder(home, service, kim, teamA, folderA);
        testAccess(home).folder().localFolderPath = dirA.path();
        testAccess(home).group().groups = {{teamA, QStringLiteral("Team A"), folderA, {}},
                                           {teamB, QStringLiteral("Team B"), folderB, {}}};
        testAccess(home).group().groupMembers = {{kim, QStringLiteral("owner")}, {lee, QStringLiteral("member")}};
        t.temp.store->setString(prefKeys::groupFolderPathKey(teamA), dirA.path());
        // Choosing Team B must bring up dirB through this stored path, which chooseGroupBDuring
        // asserts before it lets the operation go on.
        t.temp.store->setString(prefKeys::groupFolderPathKey(teamB), dirB.path());
        // Confirmations are answered with yes, so that an operation that asks first still reaches
        // the work under test.
        t.view.confirmationAnswer = true;

        writeFile(dirA.filePath(QStringLiteral("a.txt")), "alpha");
        writeFile(dirA.filePath(QStringLiteral("docs/b.txt")), "bravo");
        service.addFile(folderA, QStringLiteral("a.txt"), kim, "alpha");
        service.addFile(folderA, QStringLiteral("docs\\b.txt"), kim, "bravo");
        // The one file of folder A without a local copy. A clean-up therefore has exactly this
        // file to delete, and a download exactly this one to fetch.
        gone = service.addFile(folderA, QStringLiteral("gone.txt"), lee, "gone");
        writeFile(dirB.filePath(QStringLiteral("x.txt")), "x-ray");
        writeFile(dirB.filePath(QStringLiteral("docs/y.txt")), "yankee");
        service.addFile(folderB, QStringLiteral("x.txt"), lee, "x-ray");
        service.addFile(folderB, QStringLiteral("docs\\y.txt"), lee, "yankee");
    }
    // The hook outlives a test and may capture its local variables, so it is cleared here even
    // when a failed assertion ends the test early.
    ~OperationContext() override { setScanEntryHookForTests({}); }

    DesktopHomeState& state() { return *t.home; }
    SyncGroup groupB() const { return {teamB, QStringLiteral("Team B"), folderB, {}}; }
    // Shows which local folder an operation recorded its work in.
    static bool hasManifest(const QTemporaryDir& dir)
    {
        return QFile::exists(dir.filePath(QStringLiteral(".dovetrail/manifest.json")));
    }
    // Starts the operation, then chooses Team B while the operation waits for its first step,
    // and lets both run to their end.
    void chooseGroupBDuring(QCoro::Task<> operation)
    {
        StartedTask<void> running(std::move(operation));
        // An operation that had already finished would make the later switch prove nothing. A
        // failed ASSERT leaves only this helper, so the calling test goes on to its own checks.
        ASSERT_FALSE(running.done());
        StartedTask<void> choosing(state().chooseGroup(groupB()));
        // The switch takes effect before chooseGroup has finished. From here on the state names
        // Team B in all three places, so an operation that read its group or folder from the state
        // again would work on the wrong one.
        ASSERT_EQ(state().group().selectedGroupId, teamB);
        ASSERT_EQ(state().group().syncFolderId, folderB);
        ASSERT_EQ(state().folder().localFolderPath, dirB.path());
        running.result();
        choosing.result();
    }
    // Runs an operation as the screens do, so that a stop is logged.
    StartedTask<void> startBusy(std::function<QCoro::Task<>(DesktopHomeState&)> operation)
    {
        DesktopHomeState& home = state();
        // The inner closure holds its own copy of operation, because the parameter is gone when
        // startBusy returns, while the task may still be running.
        return StartedTask<void>(home.runBusy([&home, operation] { return operation(home); }));
    }
    void signOut() { runTask(state().logout()); }

    // The two ids differ, so the folder_id of a recorded request tells which group it was sent
    // for.
    static constexpr qint64 folderA = 50;
    static constexpr qint64 folderB = 60;
    // The service stands before t because t is built from it. Destruction runs the other way
    // round, so the controller ends while the service and both directories still exist.
    FakeService service;
    qint64 kim = 0;
    qint64 lee = 0;
    qint64 teamA = 0;
    qint64 teamB = 0;
    qint64 gone = 0;
    QTemporaryDir dirA;
    QTemporaryDir dirB;
    TestHome t{service};
};

TEST_F(OperationContext, CleanUpKeepsItsFolderWhenAnotherIsPickedDuringTheScan)
{
    // The clean-up's scan waits at its first entry until the pick is done.
    QSemaphore pickDone;
    // Atomic because the scan stands still in the hook while this thread goes on with the pick.
    std::atomic<bool> waited = false;
    const QString scanned = dirA.path();
    setScanEntryHookForTests([&](const QString& listed) {
        // The prefix keeps the picked folder's own scan from being held up, and exchange lets only
        // the first entry wait. The wait is limited to 60000 ms, so a test that fails before the
        // release does not hang for good.
        if (listed.startsWith(scanned + QDir::separator()) && !waited.exchange(true))
            pickDone.tryAcquire(1, 60000);
    });
    StartedTask<void> cleaning(state().cleanRemoteFilesMissingLocally());
    QTemporaryDir picked;
    t.view.chosenFolder = picked.path();
    runTask(state().pickFolder());
    // At this point the clean-up is still in its scan, and the state already names the other
    // folder.
    ASSERT_EQ(state().folder().localFolderPath, picked.path());
    pickDone.release();
    cleaning.result();

    // The picked folder is empty, so a clean-up that compared the server with it would find all
    // three files missing and delete them. A single deletion, that of gone.txt, shows that it kept
    // to dirA.
    const auto deleted = service.requests(QStringLiteral("DELETE"), {});
    ASSERT_EQ(deleted.size(), 1u);
    EXPECT_EQ(deleted[0].path, QStringLiteral("/sync/files/%1").arg(gone));
    EXPECT_EQ(service.relativePaths(folderA), (QStringList{"a.txt", "docs\\b.txt"}));
}

TEST_F(OperationContext, CleanUpKeepsItsGroupWhenAnotherIsChosen)
{
    chooseGroupBDuring(state().cleanRemoteFilesMissingLocally());
    // The two teams share no file names. Comparing one team's server files with the other's local
    // folder would therefore delete all of them, while the right pairing removes gone.txt alone.
    EXPECT_EQ(service.relativePaths(folderA), (QStringList{"a.txt", "docs\\b.txt"}));
    EXPECT_EQ(service.relativePaths(folderB), (QStringList{"docs\\y.txt", "x.txt"}));
}

TEST_F(OperationContext, SyncNowKeepsItsGroupWhenAnotherIsChosen)
{
    // Gives folder B a file the server does not have, so a sync that strayed there would have
    // something to send.
    writeFile(dirB.filePath(QStringLiteral("new-in-b.txt")), "not yet synced");
    chooseGroupBDuring(state().syncNow());
    const auto uploads = service.requests(QStringLiteral("PUT"), {});
    // Folder A holds two local files, a.txt and docs/b.txt, and has no manifest yet; each is sent
    // once.
    ASSERT_EQ(uploads.size(), 2u);
    for (const RecordedRequest& upload : uploads)
        EXPECT_EQ(upload.queryValue(QStringLiteral("folder_id")), QString::number(folderA));
    EXPECT_TRUE(hasManifest(dirA));
    EXPECT_FALSE(hasManifest(dirB));
    // Team B shows its own folder's files.
    EXPECT_EQ(state().folder().localFiles.size(), 3u);
}

TEST_F(OperationContext, DownloadKeepsItsGroupWhenAnotherIsChosen)
{
    chooseGroupBDuring(state().downloadRemoteFilesToLocal());
    // gone.txt must land in dirA. x.txt in dirA would mean that Team B's listing was fetched into
    // it, and gone.txt in dirB that the target folder had changed on the way.
    EXPECT_EQ(readFile(dirA.filePath(QStringLiteral("gone.txt"))), "gone");
    EXPECT_FALSE(QFile::exists(dirA.filePath(QStringLiteral("x.txt"))));
    EXPECT_FALSE(QFile::exists(dirB.filePath(QStringLiteral("gone.txt"))));
    EXPECT_TRUE(hasManifest(dirA));
    EXPECT_FALSE(hasManifest(dirB));
}

TEST_F(OperationContext, SelectedFileDeletionKeepsItsGroupWhenAnotherIsChosen)
{
    writeFile(dirB.filePath(QStringLiteral("new-in-b.txt")), "not yet synced");
    // Fills the local and the server file list before a.txt is selected, since a scan also drops
    // selected paths that it does not find.
    runTask(testAccess(state()).scanFolder());
    runTask(testAccess(state()).refreshRemoteFiles());
    state().setSyncedFileSelected(QStringLiteral("a.txt"), true);
    chooseGroupBDuring(state().deleteSelectedSyncedFiles());
    // gone.txt has no local copy either before or after, yet it stays on the server: this
    // operation removes the selection and nothing else.
    EXPECT_EQ(service.relativePaths(folderA), (QStringList{"docs\\b.txt", "gone.txt"}));
    EXPECT_TRUE(hasManifest(dirA));

    // Folder B's manifest was never written for it, so its new file is still to be uploaded.
    EXPECT_FALSE(hasManifest(dirB));
    service.clearRequests();
    // Had the deletion written a manifest for folder B that listed the new file, this sync could
    // take it for already synced and leave it out.
    runTask(state().syncNow());
    EXPECT_TRUE(service.relativePaths(folderB).contains(QStringLiteral("new-in-b.txt")));
}

// What an operation did before the sign-out stays done; it sends nothing more and says so once.
TEST_F(OperationContext, SignOutStopsTheUploadsAtTheNextOne)
{
    writeFile(dirA.filePath(QStringLiteral("c.txt")), "charlie");
    // The service holds the upload back, so the sign-out falls between the first upload and the
    // next one. With c.txt there are three local files, and work is left that the sign-out has to
    // stop.
    service.injectFault(QStringLiteral("PUT"), QStringLiteral("/sync/files"), {Fault::Kind::Hold, 0, {}, {}, {}, 1});
    StartedTask<void> syncing = startBusy([](DesktopHomeState& home) { return home.syncNow(); });
    // Waits until the upload has reached the service. Signing out sooner would stop the sync
    // before it had sent anything.
    ASSERT_TRUE(waitUntil([&] { return service.requests(QStringLiteral("PUT"), {}).size() == 1; }));
    signOut();
    service.releaseHeld();
    syncing.result();

    const auto uploads = service.requests(QStringLiteral("PUT"), {});
    ASSERT_EQ(uploads.size(), 1u);
    // The path is taken from the recorded request, so the test does not depend on which file goes
    // first.
    EXPECT_TRUE(service.relativePaths(folderA).contains(*uploads[0].queryValue(QStringLiteral("relative_path"))));
    // Exactly one matching line means the stop was reported once, and as the first line of the log
    // it is also the last thing the operation said.
    EXPECT_EQ(activityLines(state()).filter(fixedTexts::stoppedBySignOut), QStringList{stopLine});
    EXPECT_EQ(activityLines(state()).first(), stopLine);
    // A stopped operation must clear the busy flag just as a finished one does.
    EXPECT_FALSE(state().operation().busy);
}

TEST_F(OperationContext, SignOutBeforeTheListingStopsTheDownload)
{
    // The listing is what tells the operation which files to fetch, so while it is held back no
    // download can have begun.
    service.injectFault(QStringLiteral("GET"), QStringLiteral("/sync/files"), {Fault::Kind::Hold, 0, {}, {}, {}, 1});
    StartedTask<void> downloading = startBusy([](DesktopHomeState& home) { return home.downloadRemoteFilesToLocal(); });
    ASSERT_TRUE(waitUntil([&] { return !service.requests(QStringLiteral("GET"), QStringLiteral("/sync/files")).empty(); }));
    signOut();
    service.releaseHeld();
    downloading.result();

    EXPECT_FALSE(QFile::exists(dirA.filePath(QStringLiteral("gone.txt"))));
    // The missing file alone would not show this: content could have been requested and then
    // thrown away, so the requests are checked too.
    for (const RecordedRequest& request : service.requests())
        EXPECT_FALSE(request.path.endsWith(QStringLiteral("/download"))) << request.path.toStdString();
    EXPECT_EQ(activityLines(state()).first(), stopLine);
    EXPECT_EQ(activityLines(state()).filter(fixedTexts::stoppedBySignOut).size(), 1);
    // A stop must not be reported as a finished download as well.
    EXPECT_EQ(activityLines(state()).filter(fixedTexts::downloadDone).size(), 0);
}

// The controller goes while its work is in flight: the work ends before the controller is freed,
// and nothing of it runs later (the sanitizer build reports any touch of freed memory).
TEST_F(OperationContext, ControllerDestroyedWithWorkInFlight)
{
    struct Case {
        const char* name;
        // Called once the case's controller is set up; inFlight is then polled until the operation
        // has really reached its wait.
        std::function<void()> holdBack;  // makes the operation wait
        std::function<QCoro::Task<>(DesktopHomeState&)> operation;
        std::function<bool()> inFlight;
    };
    QSemaphore scanGate;
    std::atomic<bool> scanWaiting = false;
    const QString scanned = dirA.path();
    // The returned closures run long after hold and sent have returned, so they copy the path. The
    // method is copied as a pointer, which works because the callers pass string literals.
    const auto hold = [&](const char* method, const QString& path) {
        return [this, method, path] {
            service.injectFault(QString::fromLatin1(method), path, {Fault::Kind::Hold, 0, {}, {}, {}, 1});
        };
    };
    const auto sent = [&](const char* method, const QString& path) {
        return [this, method, path] { return !service.requests(QString::fromLatin1(method), path).empty(); };
    };
    writeFile(dirA.filePath(QStringLiteral("c.txt")), "charlie");
    // gone.txt is the file missing from dirA, so its content is what the download asks for.
    const QString download = QStringLiteral("/sync/files/%1/download").arg(gone);
    const Case cases[] = {
        {"scan",
         [&] {
             setScanEntryHookForTests([&](const QString& listed) {
                 if (listed.startsWith(scanned + QDir::separator()) && !scanWaiting.exchange(true))
                     scanGate.tryAcquire(1, 60000);
             });
         },
         [](DesktopHomeState& home) -> QCoro::Task<> { co_await testAccess(home).scanFolder(); },
         [&] { return scanWaiting.load(); }},
        {"request", hold("GET", QStringLiteral("/groups")), [](DesktopHomeState& home) { return home.refreshGroups(); },
         sent("GET", QStringLiteral("/groups"))},
        {"upload", hold("PUT", QStringLiteral("/sync/files")), [](DesktopHomeState& home) { return home.syncNow(); },
         sent("PUT", QStringLiteral("/sync/files"))},
        {"download", hold("GET", download), [](DesktopHomeState& home) { return home.downloadRemoteFilesToLocal(); },
         sent("GET", download)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fault left from the case before would hold back the wrong request, and an old recorded
        // request would make inFlight true at once.
        service.clearFaults();
        service.clearRequests();
        // The case before has destroyed its controller, so a new one is built on the same
        // services. What the fixture put into the first controller is gone, and the lines below
        // set again what the operations need.
        t.home = std::make_unique<DesktopHomeState>(t.services());
        t.home->apiBaseUrlInput.setText(service.baseUrl());
        enterGroupFolder(*t.home, service, kim, teamA, folderA);
        testAccess(*t.home).folder().localFolderPath = dirA.path();
        // Set right before the start, so the preparation above runs without the hold.
        c.holdBack();
        DesktopHomeState* home = t.home.get();
        // The test keeps no handle on this task, unlike with StartedTask, so bringing it to an end
        // is left to the controller.
        home->start(c.operation(*home));
        ASSERT_TRUE(waitUntil(c.inFlight));
        // The scan is let go only once the controller waits for it in its destructor.
        QTimer::singleShot(0, [&scanGate] { scanGate.release(); });
        // For the scan case the destructor has to let events run while it waits, or the timer that
        // opens the gate could not fire. The other cases do not wait at the gate, so their release
        // only adds a permit that goes unused.
        t.home.reset();
        // Cleared only after the controller is gone, because until then a scan may still be
        // calling the hook.
        setScanEntryHookForTests({});
        // Requests still held at the service are let go now, so a late answer finds the controller
        // already destroyed.
        service.releaseHeld();
        // Turns that would run any work left behind.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
    }
}

}
}
