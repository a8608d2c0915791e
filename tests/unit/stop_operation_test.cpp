/*
 * Calls stopOperation while a download, an upload or a background refresh waits on a held request,
 * then checks what is left on disk, in the manifest, in the preference store, in the log and on
 * the fake server. The tests hold one request, start the work without waiting for it, and poll
 * until the request has arrived. Where an operation is to be stopped, they also wait for its
 * progress to show the expected point. The results are checked only once result() has seen the
 * task end. The service, the home and the temporary folder are shared through the fixture.
 */
#include "core/preference_store.h"
#include "fakeservice/fake_service.h"
#include "home/desktop_home_state.h"
#include "support/file_tree.h"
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

// Log lines start with the time, which is 09:05 on the tests' clock, so the whole line can be
// compared.
const QString stopLine =
    QStringLiteral("09:05  작업 중지: 끝난 파일은 그대로 두고 남은 파일은 건너뛰었습니다. 다음 동기화에서 이어서 처리합니다.");

// A signed-in member of a group whose server folder holds three files; the member stops an
// operation while one request is held.
class StopOperation : public testing::Test {
protected:
    StopOperation()
    {
        kim = service.addMember(QStringLiteral("kim"), QStringLiteral("pw"));
        group = service.addGroup(QStringLiteral("Team"), {{kim, QStringLiteral("owner")}});
        enterGroupFolder(state(), service, kim, group, folderId);
        state().localFolderPath = dir.path();
    }
    // A failed ASSERT leaves a test with its request still held. This body runs before the members
    // are destroyed, so the server is free again by then.
    ~StopOperation() override { service.releaseHeld(); }

    DesktopHomeState& state() { return *t.home; }
    // Returns while the operation is still running. The inner lambda keeps its own copy of
    // operation because the parameter is gone once this method returns.
    StartedTask<void> startBusy(std::function<QCoro::Task<>(DesktopHomeState&)> operation)
    {
        DesktopHomeState& home = state();
        return StartedTask<void>(home.runBusy([&home, operation] { return operation(home); }));
    }
    // The last value limits the fault to one request, so a later request for the same path gets
    // its normal answer.
    void hold(const QString& method, const QString& path)
    {
        service.injectFault(method, path, {Fault::Kind::Hold, 0, {}, {}, {}, 1});
    }
    bool requested(const QString& method, const QString& path)
    {
        return !service.requests(method, path).empty();
    }
    QString local(const QString& relative) const { return dir.filePath(relative); }
    bool hasManifest() const { return QFile::exists(ManifestStore::filePath(dir.path())); }
    // The list is also empty when .dovetrail does not exist, so it says something about cleaning
    // up only after a download is known to have begun.
    QStringList partFiles() const
    {
        return QDir(dir.filePath(QStringLiteral(".dovetrail"))).entryList({QStringLiteral("*.part")}, QDir::Files);
    }

    // Declared before the home that is built on it, so the service is still there when the home is
    // destroyed.
    FakeService service;
    TestHome t{service};
    QTemporaryDir dir;
    qint64 kim = 0;
    qint64 group = 0;
    static constexpr qint64 folderId = 50;
};

// The download in flight is aborted: the finished file stays, the old file is untouched, the
// rest is skipped, and the manifest records the file placed as the download wrote it, and only it.
TEST_F(StopOperation, DownloadKeepsWhatWasFetchedAndTheOldFile)
{
    service.addFile(folderId, QStringLiteral("a.txt"), kim, "alpha");
    // The server names the file with a backslash, while the local copy is docs/b.txt. The returned
    // id is needed for the download path that is held below.
    const qint64 b = service.addFile(folderId, QStringLiteral("docs\\b.txt"), kim, QByteArray(64 * 1024, 'b'));
    service.addFile(folderId, QStringLiteral("c.txt"), kim, "charlie");
    writeFile(local(QStringLiteral("docs/b.txt")), "the member's own");
    const QString download = QStringLiteral("/sync/files/%1/download").arg(b);
    hold(QStringLiteral("GET"), download);

    StartedTask<void> downloading = startBusy([](DesktopHomeState& home) { return home.downloadRemoteFilesToLocal(); });
    ASSERT_TRUE(waitUntil([&] { return requested(QStringLiteral("GET"), download); }));
    // The request reaching the server does not prove that the state has caught up. Waiting for one
    // finished file and docs\b.txt as the current one fixes the moment at which the stop arrives.
    ASSERT_TRUE(waitUntil([&] {
        return state().progress && state().progress->phase == OperationProgress::Phase::downloading
               && state().progress->filesDone == 1 && state().progress->currentFile == QStringLiteral("docs\\b.txt");
    }));
    EXPECT_EQ(state().progress->filesTotal, 3);
    // "alpha" has 5 bytes, the held file 65536 and "charlie" 7, which makes 65548. Only the 5
    // bytes of a.txt are done at this point.
    EXPECT_EQ(state().progress->bytesTotal, 5 + 64 * 1024 + 7);
    EXPECT_EQ(state().progress->bytesDone, 5);

    state().stopOperation();
    // The flag goes up at once, while the operation itself ends later. It must be down again after
    // the end, or it would outlive the operation it was meant for.
    EXPECT_TRUE(state().stopRequested);
    downloading.result();

    EXPECT_EQ(readFile(local(QStringLiteral("a.txt"))), "alpha");
    EXPECT_EQ(readFile(local(QStringLiteral("docs/b.txt"))), "the member's own");
    EXPECT_FALSE(QFile::exists(local(QStringLiteral("c.txt"))));
    EXPECT_TRUE(partFiles().isEmpty()) << partFiles().join(' ').toStdString();
    // A new store reads the manifest from disk, so this checks what was saved and not what the
    // home holds in memory.
    const LocalSyncManifest manifest = runTask(ManifestStore(dir.path(), state().services().clock).load());
    ASSERT_EQ(manifest.size(), 1u);
    ASSERT_NE(manifest.find(QStringLiteral("a.txt")), nullptr);
    EXPECT_EQ(*manifest.find(QStringLiteral("a.txt")), fileSignatureOnDisk(local(QStringLiteral("a.txt"))).value());
    // The newest line comes first in the log, so the stop line must be the last thing the
    // operation wrote.
    EXPECT_EQ(state().activityLog.first(), stopLine);
    EXPECT_EQ(state().activityLog.filter(QStringLiteral("작업 중지")).size(), 1);
    EXPECT_TRUE(state().activityLog.filter(QStringLiteral("내려받기 완료")).isEmpty());
    EXPECT_FALSE(state().busy);
    EXPECT_FALSE(state().progress);
    EXPECT_FALSE(state().stopRequested);
}

// An upload stopped in flight records nothing; the next Sync now picks up where it left off.
TEST_F(StopOperation, SyncNowRecordsNothingForTheAbortedUploadAndTheNextOneGoesOn)
{
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        writeFile(local(QString::fromLatin1(name)), name);
    // All uploads share this path and differ in their query, so the hold catches whichever file is
    // sent first.
    hold(QStringLiteral("PUT"), QStringLiteral("/sync/files"));
    StartedTask<void> syncing = startBusy([](DesktopHomeState& home) { return home.syncNow(); });
    ASSERT_TRUE(waitUntil([&] { return requested(QStringLiteral("PUT"), QStringLiteral("/sync/files")); }));
    ASSERT_TRUE(waitUntil([&] {
        return state().progress && state().progress->phase == OperationProgress::Phase::uploading
               && state().progress->filesTotal == 3;
    }));
    state().stopOperation();
    syncing.result();

    EXPECT_TRUE(service.relativePaths(folderId).isEmpty());
    // The 50 in the prefix is the folder id. A record left under it would count the aborted file
    // as uploaded.
    EXPECT_TRUE(t.temp.store->getStringsWithPrefix(QStringLiteral("uploaded_file_50_")).isEmpty());
    EXPECT_FALSE(hasManifest());
    EXPECT_EQ(state().activityLog.first(), stopLine);
    EXPECT_TRUE(state().activityLog.filter(QStringLiteral("지금 동기화 완료")).isEmpty());

    // The aborted request is still held at the server, so it is let go before the second sync,
    // which has to deliver all three files.
    service.releaseHeld();
    runTask(state().runBusy([this] { return state().syncNow(); }));
    EXPECT_EQ(service.relativePaths(folderId), (QStringList{"a.txt", "b.txt", "c.txt"}));
    EXPECT_TRUE(hasManifest());
    EXPECT_FALSE(state().progress);
}

// Stop does nothing while no stoppable operation runs, and a background refresh is not one.
TEST_F(StopOperation, NothingToStopWithoutARunningOperation)
{
    state().stopOperation();
    EXPECT_FALSE(state().stopRequested);
    service.addFile(folderId, QStringLiteral("a.txt"), kim, "alpha");
    hold(QStringLiteral("GET"), QStringLiteral("/sync/files"));
    // Started directly and not through runBusy, so it is no user operation and shows no progress.
    StartedTask<void> refreshing(state().refreshRemoteFiles(true));
    ASSERT_TRUE(waitUntil([&] { return requested(QStringLiteral("GET"), QStringLiteral("/sync/files")); }));
    state().stopOperation();
    service.releaseHeld();
    refreshing.result();
    // The listing arrived in spite of the stop call in between, so the refresh ran to its end.
    EXPECT_EQ(state().remoteFiles.size(), 1u);
    EXPECT_FALSE(state().progress);
}

}
}
