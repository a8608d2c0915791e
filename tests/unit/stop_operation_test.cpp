/*
 * Stops a member's download, sync or deletion while the fake service holds one of its requests,
 * then checks what was kept, logged and reported. A test arranges server and local files, holds a
 * request, starts the operation through startBusy and waits until the request has arrived and the
 * progress shows the expected step. It then calls stopOperation and collects the task's result
 * before looking at files, manifest, activity lines and the ends gathered from the signal. The
 * wait comes first because a stop sent too early would hit another step than the one under test.
 */
#include "core/app_strings.h"
#include "core/preference_store.h"
#include "fakeservice/fake_service.h"
#include "home/desktop_home_state.h"
#include "support/file_tree.h"
#include "support/home_state_test_access.h"
#include "support/run_task.h"
#include "support/test_home.h"
#include "sync/conflict_copy.h"
#include "sync/manifest_store.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace dovetrail::test {
namespace {

// The line the stop of this operation leaves, as the activity page shows it.
QString stopLineOf(MemberOperation operation)
{
    // Expected lines carry the time 09:05, so the comparisons hold as long as the test home's
    // clock stands there.
    return QStringLiteral("09:05  ") + AppStrings(QStringLiteral("ko")).operationStopLine(operation);
}

// A signed-in member of a group whose server folder holds three files; the member stops an
// operation while one request is held.
class StopOperation : public testing::Test {
protected:
    // The member comes first because the group's member list needs the id, and entering the folder
    // needs both ids.
    StopOperation()
    {
        kim = service.addMember(QStringLiteral("kim"), QStringLiteral("pw"));
        group = service.addGroup(QStringLiteral("Team"), {{kim, QStringLiteral("owner")}});
        enterGroupFolder(state(), service, kim, group, folderId);
        testAccess(state()).folder().localFolderPath = dir.path();
        QObject::connect(t.home.get(), &DesktopHomeState::userOperationEnded,
                         [this](const UserOperationEnd& end) { ends.push_back(end); });
    }
    // A failed ASSERT leaves the test body with the request still held. Releasing it here, before
    // the members are destroyed, reaches a service that is still whole.
    ~StopOperation() override { service.releaseHeld(); }

    DesktopHomeState& state() { return *t.home; }
    // The inner lambda keeps its own copy of the operation, because the parameter is gone once
    // this function returns while the task may still be running.
    StartedTask<void> startBusy(std::function<QCoro::Task<>(DesktopHomeState&)> operation)
    {
        DesktopHomeState& home = state();
        return StartedTask<void>(home.runBusy([&home, operation] { return operation(home); }));
    }
    // The last value limits the hold to one request, so a later request with the same method and
    // path gets through.
    void hold(const QString& method, const QString& path)
    {
        service.injectFault(method, path, {Fault::Kind::Hold, 0, {}, {}, {}, 1});
    }
    // Looks at the recorded requests, so it marks the arrival of a held request only if the same
    // method and path were not asked for earlier in the test.
    bool requested(const QString& method, const QString& path)
    {
        return !service.requests(method, path).empty();
    }
    QString local(const QString& relative) const { return dir.filePath(relative); }
    bool hasManifest() const { return QFile::exists(ManifestStore::localSyncManifestFile(dir.path())); }
    // An unfinished download would show up here as a .part file. A missing .dovetrail directory
    // gives an empty list too.
    QStringList partFiles() const
    {
        return QDir(dir.filePath(QStringLiteral(".dovetrail"))).entryList({QStringLiteral("*.part")}, QDir::Files);
    }

    // Counts requests for the account figures. Comparing the count before and after a stop shows
    // whether the figures were read again.
    qsizetype storageRequests() const
    {
        return qsizetype(service.requests(QStringLiteral("GET"), QStringLiteral("/members/%1/storage").arg(kim)).size());
    }
    // Server files uploaded by kim, in this order; their ids by path.
    QHash<QString, qint64> addOwnFiles(const QStringList& paths)
    {
        QHash<QString, qint64> ids;
        for (const QString& path : paths)
            ids.insert(path, service.addFile(folderId, path, kim, "x"));
        return ids;
    }

    // The service is declared before the home state that is built on it, so it is also destroyed
    // after it.
    FakeService service;
    TestHome t{service};
    QTemporaryDir dir;
    std::vector<UserOperationEnd> ends;
    qint64 kim = 0;
    qint64 group = 0;
    // The upload record prefix uploaded_file_50_ in the sync test spells this number out, so the
    // two must change together.
    static constexpr qint64 folderId = 50;
};

// The download in flight is aborted: the finished file stays, the old file is untouched, the
// rest is skipped, and the manifest records the file placed as the download wrote it, and only it.
TEST_F(StopOperation, DownloadKeepsWhatWasFetchedAndTheOldFile)
{
    service.addFile(folderId, QStringLiteral("a.txt"), kim, "alpha");
    // The server path uses a backslash where the local path of the same file uses a slash.
    const qint64 b = service.addFile(folderId, QStringLiteral("docs\\b.txt"), kim, QByteArray(64 * 1024, 'b'));
    service.addFile(folderId, QStringLiteral("c.txt"), kim, "charlie");
    // Sits where the download would place its second file, with other content, so an overwrite
    // would be noticed.
    writeFile(local(QStringLiteral("docs/b.txt")), "the member's own");
    const QString download = QStringLiteral("/sync/files/%1/download").arg(b);
    // The hold names the id of b.txt, which lets a.txt through and catches the download at its
    // second file.
    hold(QStringLiteral("GET"), download);

    StartedTask<void> downloading = startBusy([](DesktopHomeState& home) { return home.downloadRemoteFilesToLocal(); });
    ASSERT_TRUE(waitUntil([&] { return requested(QStringLiteral("GET"), download); }));
    // The arrival of the request says nothing about the progress the home state shows, so that is
    // awaited separately. One file done means a.txt is complete.
    ASSERT_TRUE(waitUntil([&] {
        return state().operation().progress &&
               state().operation().progress->phase == OperationProgress::Phase::downloading &&
               state().operation().progress->filesDone == 1 &&
               state().operation().progress->currentFile == QStringLiteral("docs\\b.txt");
    }));
    EXPECT_EQ(state().operation().progress->filesTotal, 3);
    // The three contents add up to 5 + 65536 + 7 = 65548 bytes, and the 5 done so far are those of
    // a.txt.
    EXPECT_EQ(state().operation().progress->bytesTotal, 5 + 64 * 1024 + 7);
    EXPECT_EQ(state().operation().progress->bytesDone, 5);

    EXPECT_EQ(state().operation().progress->operation, MemberOperation::download);
    EXPECT_EQ(state().operation().progress->groupId, group);
    EXPECT_EQ(state().operation().progress->groupName, QStringLiteral("Team"));
    // Taken before the stop, so that a later rise can be put down to the refresh that follows it.
    const qsizetype figuresBefore = storageRequests();

    state().stopOperation();
    // Must be checked before the result is collected, since the flag is down again once the
    // operation has ended.
    EXPECT_TRUE(state().operation().stopRequested);
    downloading.result();
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].kind, UserOperationEnd::Kind::stopped);
    EXPECT_EQ(ends[0].operation, MemberOperation::download);
    // The end carries the same sentence as the activity line, without the time in front.
    EXPECT_EQ(QStringLiteral("09:05  ") + ends[0].text, stopLineOf(MemberOperation::download));

    EXPECT_EQ(readFile(local(QStringLiteral("a.txt"))), "alpha");
    EXPECT_EQ(readFile(local(QStringLiteral("docs/b.txt"))), "the member's own");
    EXPECT_FALSE(QFile::exists(local(QStringLiteral("c.txt"))));
    EXPECT_TRUE(partFiles().isEmpty()) << partFiles().join(' ').toStdString();
    // Read back from disk through a store of its own. The b.txt in the folder is the member's file
    // and not a downloaded one, so it has no entry.
    const LocalSyncManifest manifest = runTask(ManifestStore(dir.path(), state().services().clock).load());
    ASSERT_EQ(manifest.size(), 1u);
    ASSERT_NE(manifest.find(QStringLiteral("a.txt")), nullptr);
    EXPECT_EQ(*manifest.find(QStringLiteral("a.txt")), fileSignatureOnDisk(local(QStringLiteral("a.txt"))).value());
    // Every stop line holds the product's word for a stop.
    EXPECT_EQ(activityLines(state()).filter(AppStrings(QStringLiteral("ko")).stop()), QStringList{stopLineOf(MemberOperation::download)});
    EXPECT_TRUE(activityLines(state()).filter(fixedTexts::downloadDone).isEmpty());
    EXPECT_FALSE(state().operation().busy);
    EXPECT_FALSE(state().operation().progress);
    EXPECT_FALSE(state().operation().stopRequested);

    // The file list and the figures show what the download placed before the stop.
    EXPECT_TRUE(
        waitUntil([&] { return state().folder().localFiles.size() == 2u && storageRequests() > figuresBefore; }));
    // The 5 bytes of a.txt and the 16 of the member's own b.txt, not the 65536 bytes of the
    // server's version.
    EXPECT_EQ(state().localStorageUsedBytes(), 5 + 16);
}

// An upload stopped in flight records nothing; the next Sync now picks up where it left off.
TEST_F(StopOperation, SyncNowRecordsNothingForTheAbortedUploadAndTheNextOneGoesOn)
{
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        writeFile(local(QString::fromLatin1(name)), name);
    // Uploads share this path whatever their file, so the hold catches the first one sent.
    hold(QStringLiteral("PUT"), QStringLiteral("/sync/files"));
    StartedTask<void> syncing = startBusy([](DesktopHomeState& home) { return home.syncNow(); });
    ASSERT_TRUE(waitUntil([&] { return requested(QStringLiteral("PUT"), QStringLiteral("/sync/files")); }));
    ASSERT_TRUE(waitUntil([&] {
        return state().operation().progress &&
               state().operation().progress->phase == OperationProgress::Phase::uploading &&
               state().operation().progress->filesTotal == 3;
    }));
    state().stopOperation();
    syncing.result();

    EXPECT_TRUE(service.relativePaths(folderId).isEmpty());
    // Without server files, upload records or a manifest, nothing can make the next sync take a
    // file for already uploaded.
    EXPECT_TRUE(t.temp.store->getStringsWithPrefix(QStringLiteral("uploaded_file_50_")).isEmpty());
    EXPECT_FALSE(hasManifest());
    EXPECT_EQ(activityLines(state()).first(), stopLineOf(MemberOperation::syncNow));
    // The text is cut at its first placeholder, so a finished line would be found whatever counts
    // it holds.
    EXPECT_TRUE(activityLines(state()).filter(fixedTexts::syncDone.section(u'%', 0, 0)).isEmpty());
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].operation, MemberOperation::syncNow);

    service.releaseHeld();
    // The hold was used up by the first sync, so these uploads pass and the three files arrive.
    runTask(state().runBusy([this] { return state().syncNow(); }));
    EXPECT_EQ(service.relativePaths(folderId), (QStringList{"a.txt", "b.txt", "c.txt"}));
    EXPECT_TRUE(hasManifest());
    EXPECT_FALSE(state().operation().progress);
}

// The clean-up and a selective delete stopped at their second deletion: each names itself in its
// line and its end, and the figures lose the file deleted before the stop.
TEST_F(StopOperation, DeletionsNameThemselvesAndTheFiguresFollow)
{
    t.view.confirmationAnswer = true;
    testAccess(state()).group().groupMembers = {{kim, QStringLiteral("owner")}};
    struct Case {
        MemberOperation operation;
        std::function<QCoro::Task<>(DesktopHomeState&)> run;
    };
    const Case cases[] = {
        {MemberOperation::serverCleanup, [](DesktopHomeState& home) { return home.cleanRemoteFilesMissingLocally(); }},
        {MemberOperation::selectedDelete, [](DesktopHomeState& home) { return home.deleteSelectedSyncedFiles(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.operation));
        // Both cases share one fixture, and the stopped clean-up leaves a file behind. Clearing
        // the model lets the next case start from exactly two files.
        service.edit([](FakeModel& model) { model.files.clear(); });
        const QStringList paths{QStringLiteral("x.txt"), QStringLiteral("y.txt")};
        const QHash<QString, qint64> ids = addOwnFiles(paths);
        // The clean-up deletes in the listing's order, a selective delete in the file list's.
        QString second = paths[1];
        // The clean-up needs both files absent from the local folder, which is still empty in the
        // first case. A selective delete needs them on disk, scanned, listed from the server and
        // selected.
        if (c.operation == MemberOperation::selectedDelete) {
            for (const QString& path : paths)
                writeFile(local(path), "x");
            runTask(testAccess(state()).scanFolder());
            runTask(testAccess(state()).refreshRemoteFiles());
            testAccess(state()).folder().selectedSyncedPaths = {paths.begin(), paths.end()};
            // Readable only after the scan has filled the list, whose order decides which file is
            // deleted second.
            second = state().folder().localFiles.at(1).relPath;
        }
        // Sets the figures to two files first, so that the later fall to one is a visible change.
        runTask(testAccess(state()).refreshStorageUsage());
        ASSERT_EQ(state().storage().groupFileCount, 2);
        const QString held = QStringLiteral("/sync/files/%1").arg(ids.value(second));
        hold(QStringLiteral("DELETE"), held);
        ends.clear();

        StartedTask<void> deleting = startBusy(c.run);
        ASSERT_TRUE(waitUntil([&] { return requested(QStringLiteral("DELETE"), held); }));
        // One file done means the first deletion has gone through and the held one is the second.
        ASSERT_TRUE(waitUntil([&] { return state().operation().progress && state().operation().progress->filesDone == 1; }))
            << activityLines(state()).join('\n').toStdString();
        state().stopOperation();
        deleting.result();

        EXPECT_EQ(activityLines(state()).count(stopLineOf(c.operation)), 1);
        ASSERT_EQ(ends.size(), 1u);
        EXPECT_EQ(ends[0].kind, UserOperationEnd::Kind::stopped);
        EXPECT_EQ(ends[0].operation, c.operation);
        // Held still, so the service deletes nothing more meanwhile.
        EXPECT_TRUE(waitUntil([&] { return state().storage().groupFileCount == 1 && state().storage().accountFileCount == 1; }))
            << activityLines(state()).join('\n').toStdString();
        service.releaseHeld();
        for (const QString& path : paths)
            QFile::remove(local(path));
        // Brings the file list back in line with the emptied folder after the files are removed.
        runTask(testAccess(state()).scanFolder());
    }
    // The two cases write to the same activity log, so counting a case's own stop line needs the
    // lines to differ.
    EXPECT_NE(stopLineOf(MemberOperation::serverCleanup), stopLineOf(MemberOperation::selectedDelete));
}

// Stop does nothing while no stoppable operation runs, and a background refresh is not one.
TEST_F(StopOperation, NothingToStopWithoutARunningOperation)
{
    state().stopOperation();
    EXPECT_FALSE(state().operation().stopRequested);
    service.addFile(folderId, QStringLiteral("a.txt"), kim, "alpha");
    hold(QStringLiteral("GET"), QStringLiteral("/sync/files"));
    // Started directly and not through runBusy, unlike the operations in the other tests.
    StartedTask<void> refreshing(testAccess(state()).refreshRemoteFiles(true));
    ASSERT_TRUE(waitUntil([&] { return requested(QStringLiteral("GET"), QStringLiteral("/sync/files")); }));
    state().stopOperation();
    service.releaseHeld();
    refreshing.result();
    // The listing held during the stop still delivers its one file, so the refresh was not
    // aborted.
    EXPECT_EQ(state().folder().remoteFiles.size(), 1u);
    EXPECT_FALSE(state().operation().progress);
}

}
}
