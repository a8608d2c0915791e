#include "core/app_strings.h"
#include "core/app_error.h"
#include "fakeservice/fake_service.h"
#include "home/desktop_home_state.h"
#include "service/error_text.h"
#include "support/counted_text.h"
#include "support/file_tree.h"
#include "support/home_state_test_access.h"
#include "support/run_task.h"
#include "support/test_home.h"
#ifndef Q_OS_WIN
#include "support/without_file_override.h"
#endif
#include "sync/conflict_copy.h"
#include "sync/download_settler.h"
#include "sync/download_transfer.h"
#include "sync/file_system.h"
#include "sync/manifest_store.h"
#include "sync/path_rules.h"
#include "sync/temporary_file_ownership.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QThreadPool>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace dovetrail::test {
namespace {

using namespace std::chrono_literals;

const QString started = fixedTexts::downloadStarted;
const QString fileFailed = fixedTexts::downloadFileFailed;
const QString done = fixedTexts::downloadDone;
const QString failed = fixedTexts::downloadFailed;
const QString noSignIn = fixedTexts::downloadNoSignIn;
const QString noFolder = fixedTexts::downloadNoFolderId;
const QString at = QStringLiteral("09:05  ");

QString doneLine(int count)
{
    return at + done + QString::number(count) + fixedTexts::countSuffix;
}

// A signed-in member of a group whose server folder holds a.txt and docs/b.txt, and an empty
// local folder.
class Download : public testing::Test {
protected:
    Download()
    {
        kim = service.addMember(QStringLiteral("kim"), QStringLiteral("pw"));
        group = service.addGroup(QStringLiteral("Team"), {{kim, QStringLiteral("owner")}});
        a = service.addFile(folderId, QStringLiteral("a.txt"), kim, "alpha");
        b = service.addFile(folderId, QStringLiteral("docs\\b.txt"), kim, "bravo");
        start({});
    }

    // A fresh controller with these time-outs for the same member, group and folder.
    void start(RequestTimeouts timeouts)
    {
        t = std::make_unique<TestHome>(service, timeouts);
        enterGroupFolder(state(), service, kim, group, folderId);
        testAccess(state()).folder().localFolderPath = folder();
    }
    void download()
    {
        service.clearRequests();
        runTask(state().downloadRemoteFilesToLocal());
    }

    DesktopHomeState& state() { return *t->home; }
    QString log() { return activityLines(state()).join('\n'); }
    int linesStartingWith(const QString& prefix)
    {
        const QStringList lines = activityLines(state());
        return int(std::count_if(lines.begin(), lines.end(),
                                 [&](const QString& line) { return line.startsWith(at + prefix); }));
    }
    QString folder() const { return dir.path(); }
    QString path(const QString& relative) const { return dir.filePath(relative); }
    QByteArray content(const QString& relative) const
    {
        QFile file(path(relative));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    // What the metadata directory holds besides the manifest: left-over temporary files.
    QStringList leftovers() const
    {
        QStringList names = QDir(path(QStringLiteral(".dovetrail")))
                                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        names.removeAll(QStringLiteral("manifest.json"));
        return names;
    }
    static QString downloadPath(qint64 id) { return QStringLiteral("/sync/files/%1/download").arg(id); }
    void setServerBytes(qint64 id, const QByteArray& bytes)
    {
        service.edit([&](FakeModel& model) {
            for (FakeFile& file : model.files)
                if (file.id == id)
                    file.bytes = bytes;
        });
    }
    std::vector<RecordedRequest> downloads() const
    {
        std::vector<RecordedRequest> found;
        for (const RecordedRequest& request : service.requests())
            if (request.path.endsWith(QStringLiteral("/download")))
                found.push_back(request);
        return found;
    }

    static constexpr qint64 folderId = 50;
    FakeService service;
    QTemporaryDir dir;
    std::unique_ptr<TestHome> t;
    qint64 kim = 0;
    qint64 group = 0;
    qint64 a = 0;
    qint64 b = 0;
};

TEST_F(Download, WritesEveryListedFileAndSavesTheManifest)
{
    const QByteArray big = QByteArray::fromStdString(std::string(3 << 20, 'x')) + "end";
    service.addFile(folderId, QStringLiteral("media/big.bin"), kim, big);
    // A local file the last sync did not record is kept beside the server's copy; a file the
    // server does not list stays.
    writeFile(path(QStringLiteral("a.txt")), "edited here", QDateTime::currentDateTime().addDays(1));
    writeFile(path(QStringLiteral("keep.txt")), "mine");
    download();

    EXPECT_EQ(content(QStringLiteral("a.txt")), "alpha");
    EXPECT_LE(QFileInfo(path(QStringLiteral("a.txt"))).lastModified(), QDateTime::currentDateTime().addSecs(5));
    EXPECT_EQ(content(QStringLiteral("docs/b.txt")), "bravo");
    EXPECT_EQ(content(QStringLiteral("media/big.bin")), big);
    EXPECT_EQ(content(QStringLiteral("keep.txt")), "mine");
    const QStringList copies = QDir(folder()).entryList({QStringLiteral("a (*).txt")}, QDir::Files);
    ASSERT_EQ(copies.size(), 1) << copies.join(' ').toStdString();
    EXPECT_EQ(content(copies.first()), "edited here");
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();

    const auto requests = downloads();
    ASSERT_EQ(requests.size(), 3u);
    // One after another, in the listing's order.
    EXPECT_EQ(requests[1].path, downloadPath(b));
    const auto first = requests.begin();
    ASSERT_EQ(first->path, downloadPath(a));
    EXPECT_EQ(first->query, (std::vector<std::pair<QString, QString>>{{"member_id", QString::number(kim)}}));
    EXPECT_EQ(first->header(QStringLiteral("Content-Type")), QStringLiteral("application/json"));

    EXPECT_TRUE(activityLines(state()).contains(at + started + folder()));
    EXPECT_EQ(activityLines(state()).first(), doneLine(3) + fixedTexts::downloadCopiesKept + counted(1));
    EXPECT_EQ(state().folder().remoteFiles.size(), 3u);
    ASSERT_EQ(state().folder().localFiles.size(), 5u);
    // The manifest records the downloaded files as they are now, with the server path of the one
    // placed under another name; the member's own files, never uploaded, stay unrecorded.
    const LocalSyncManifest manifest = runTask(testAccess(state()).loadLocalSyncManifest(folder()));
    QStringList recorded;
    for (const auto& [relPath, signature] : manifest.entries()) {
        recorded << relPath;
        EXPECT_EQ(signature, fileSignatureOnDisk(path(QString(relPath).replace(u'\\', u'/'))).value_or(QString()));
    }
    recorded.sort();
    EXPECT_EQ(recorded, (QStringList{QStringLiteral("a.txt"), QStringLiteral("docs\\b.txt"), QStringLiteral("media\\big.bin")}));
    EXPECT_EQ(manifest.serverPaths(),
              (QHash<QString, QString>{{QStringLiteral("media\\big.bin"), QStringLiteral("media/big.bin")}}));
}

TEST_F(Download, ListingItemsAreReadTolerantly)
{
    service.edit([](FakeModel& model) {
        model.files.push_back({12, folderId, QStringLiteral("twelve.txt"), model.members.front().id, "12!", {}});
    });
    const QByteArray listing = R"([{"id": "12", "relative_path": "twelve.txt"}, 7, null,
        {"id": null, "relative_path": "x.txt"}, {"relative_path": "y.txt"}, {"id": "1x", "relative_path": "z.txt"},
        {"id": 12.5, "relative_path": "w.txt"}, {"id": 12, "relative_path": "  "}, {"id": 12}])";
    service.injectFault(QStringLiteral("GET"), QStringLiteral("/sync/files"),
                        {Fault::Kind::Status, 200, listing, "application/json", {}, 1});
    download();
    const auto requests = downloads();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, downloadPath(12));
    EXPECT_EQ(content(QStringLiteral("twelve.txt")), "12!");
    EXPECT_EQ(activityLines(state()).first(), doneLine(1));
}

TEST_F(Download, RefusedFileIsLoggedAndTheRestGoesOn)
{
    service.addFile(folderId, QStringLiteral("c.txt"), kim, "charlie");
    service.injectFault(QStringLiteral("GET"), downloadPath(b),
                        {Fault::Kind::Status, 404, R"({"detail": "File not found"})"});
    download();
    EXPECT_TRUE(activityLines(state()).contains(at + fileFailed + QStringLiteral("docs\\b.txt File not found")))
        << log().toStdString();
    EXPECT_EQ(content(QStringLiteral("a.txt")), "alpha");
    EXPECT_EQ(content(QStringLiteral("c.txt")), "charlie");
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("docs"))));
    EXPECT_EQ(activityLines(state()).first(), doneLine(2));
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(Download, SecondDownloadTimingOutEndsTheOperation)
{
    // The first download must connect and finish without this long a silence, however busy the
    // machine; the second's hang reaches it for certain.
    start(RequestTimeouts{.transferStall = 5000ms});
    service.injectFault(QStringLiteral("GET"), downloadPath(b), {Fault::Kind::Hang});
    download();
    EXPECT_EQ(content(QStringLiteral("a.txt")), "alpha");
    EXPECT_EQ(linesStartingWith(failed), 1) << log().toStdString();
    EXPECT_TRUE(activityLines(state()).first().startsWith(at + failed + fixedTexts::timeoutPrefix));
    EXPECT_EQ(linesStartingWith(done), 0);
    // The file placed before the failure is recorded, as the download wrote it.
    const LocalSyncManifest manifest = runTask(testAccess(state()).loadLocalSyncManifest(folder()));
    ASSERT_EQ(manifest.size(), 1u);
    EXPECT_EQ(*manifest.find(QStringLiteral("a.txt")), fileSignatureOnDisk(path(QStringLiteral("a.txt"))).value());
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
}

TEST_F(Download, HalfFinishedDownloadLeavesTheOldFile)
{
    const QByteArray large(600 << 10, 'n');
    setServerBytes(b, large);
    for (const Fault::Kind kind : {Fault::Kind::DropMidBody, Fault::Kind::StallMidBody}) {
        SCOPED_TRACE(int(kind));
        writeFile(path(QStringLiteral("docs/b.txt")), "old content");
        start(RequestTimeouts{.transferStall = 5000ms});
        service.clearFaults();
        service.injectFault(QStringLiteral("GET"), downloadPath(b), {kind});
        download();
        EXPECT_EQ(content(QStringLiteral("docs/b.txt")), "old content");
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
        EXPECT_EQ(linesStartingWith(failed), 1) << log().toStdString();
        EXPECT_EQ(linesStartingWith(done), 0);
    }
}

// A download or drop killed with the program leaves its temporary file; the next download clears
// it away at once, but never one that a running transfer still owns, however old.
TEST_F(Download, LeftoversOfAKilledDownloadAreClearedNextTime)
{
    const QString killed = path(QStringLiteral(".dovetrail/download-00000000000000aa.part"));
    const QString dropped = path(QStringLiteral(".dovetrail/drop-AbCdEf.part"));
    const QString live = path(QStringLiteral(".dovetrail/download-00000000000000bb.part"));
    writeFile(killed, "cut");
    writeFile(dropped, "cut");
    writeFile(live, "moving", QDateTime::currentDateTime().addDays(-1));
    QFile owned(live);
    ASSERT_TRUE(owned.open(QIODevice::ReadWrite));
    TemporaryFileOwnership ownership;
    ASSERT_TRUE(ownership.claim(owned.handle(), live));

    download();
    EXPECT_EQ(content(QStringLiteral("a.txt")), "alpha");
    EXPECT_EQ(leftovers(), QStringList{QStringLiteral("download-00000000000000bb.part")});
    ownership.release();
    owned.close();
    download();
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
}

// A temporary file the download is still writing is its own while the next one starts.
TEST_F(Download, ClearingLeavesARunningDownloadsFile)
{
    const auto content = TemporaryDownload::create(path(QStringLiteral(".dovetrail")));
    content->append(QByteArray(1000, 'x'));
    removeLeftoverPartFiles(path(QStringLiteral(".dovetrail")));
    ASSERT_EQ(leftovers().size(), 1);
    content->writeOut();
    content->close(0);
    removeLeftoverPartFiles(path(QStringLiteral(".dovetrail")));
    content->moveTo(path(QStringLiteral("placed.txt")));
    EXPECT_EQ(this->content(QStringLiteral("placed.txt")), QByteArray(1000, 'x'));
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(Download, ServerPathsIntoTheMetadataDirectoryAreRefused)
{
    download();
    const QByteArray manifest = content(QStringLiteral(".dovetrail/manifest.json"));
    service.addFile(folderId, QStringLiteral(".dovetrail\\manifest.json"), kim, "{\"files\": {}}");
    service.addFile(folderId, QStringLiteral(".dovetrail"), kim, "blocks the directory");
    service.addFile(folderId, QStringLiteral("../.dovetrail/download-1.part"), kim, "x");
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        start({});
        download();
        EXPECT_EQ(activityLines(state()).first(), doneLine(2)) << log().toStdString();
        EXPECT_EQ(linesStartingWith(fileFailed), 3) << log().toStdString();
        EXPECT_TRUE(activityLines(state()).contains(at + fileFailed + QStringLiteral(".dovetrail\\manifest.json ")
                                                 + fixedTexts::metaFolderPathHead + QStringLiteral(".dovetrail") + fixedTexts::metaFolderPathTail))
            << log().toStdString();
        EXPECT_TRUE(QFileInfo(path(QStringLiteral(".dovetrail"))).isDir());
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
    }
    EXPECT_EQ(content(QStringLiteral(".dovetrail/manifest.json")).size(), manifest.size());
    EXPECT_EQ(runTask(testAccess(state()).loadLocalSyncManifest(folder())).size(), 2u);
}

// A name the file system does not take (256 Korean syllables: past the 255 bytes of UTF-8 a Linux
// name may have and the 255 UTF-16 units of a Windows one) refuses that file with one short line;
// the rest downloads, the manifest is saved and no directory made for it stays.
TEST_F(Download, NameTheFileSystemRefusesRefusesThatFileOnly)
{
    QString syllables;
    for (int i = 0; i < 256; ++i)
        syllables += QChar(0xac00 + i);
    const QString longName = syllables + QStringLiteral(".txt");
    const QString longDirectory = QStringLiteral("new\\") + syllables + QStringLiteral("\\inner\\c.txt");
    const QString longPath = QStringLiteral("deep\\") + QString(2000, u'x');
    service.addFile(folderId, longName, kim, "long name");
    service.addFile(folderId, longDirectory, kim, "long directory");
    service.addFile(folderId, longPath, kim, "long path");
    service.addFile(folderId, QStringLiteral("z.txt"), kim, "after them");
    download();

    EXPECT_EQ(activityLines(state()).first(), doneLine(3)) << log().toStdString();
    EXPECT_EQ(content(QStringLiteral("z.txt")), "after them");
    EXPECT_EQ(content(QStringLiteral("docs/b.txt")), "bravo");
    EXPECT_EQ(linesStartingWith(fileFailed), 3) << log().toStdString();
    for (const QString& line : activityLines(state()))
        EXPECT_LE(line.size(), 400) << line.toStdString();
    EXPECT_TRUE(activityLines(state()).contains(at + fileFailed + loggedPath(longName) + QLatin1Char(' ')
                                             + fixedTexts::nameRefused));
    EXPECT_EQ(QDir(folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              (QStringList{QStringLiteral(".dovetrail"), QStringLiteral("a.txt"), QStringLiteral("docs"),
                           QStringLiteral("z.txt")}));
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
    EXPECT_EQ(runTask(testAccess(state()).loadLocalSyncManifest(folder())).size(), 3u);
}

// A local file where a server path needs a directory refuses that server file alone; the local
// file stays as it is.
TEST_F(Download, AFileWhereADirectoryIsNeededRefusesThatFileOnly)
{
    writeFile(path(QStringLiteral("notes")), "mine");
    service.addFile(folderId, QStringLiteral("notes\\x.txt"), kim, "theirs");
    service.addFile(folderId, QStringLiteral("z.txt"), kim, "after it");
    download();

    EXPECT_EQ(activityLines(state()).first(), doneLine(3)) << log().toStdString();
    EXPECT_EQ(linesStartingWith(fileFailed), 1) << log().toStdString();
    EXPECT_EQ(content(QStringLiteral("notes")), "mine");
    EXPECT_EQ(content(QStringLiteral("z.txt")), "after it");
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
}

// The manifest records each placed file as the download wrote it, so an edit made while the rest
// downloads is the member's change: the next Sync now uploads it.
TEST_F(Download, EditAfterAFileIsPlacedCountsAsAChange)
{
    service.injectFault(QStringLiteral("GET"), downloadPath(b), {Fault::Kind::Hold});
    StartedTask<void> running(state().downloadRemoteFilesToLocal());
    ASSERT_TRUE(waitUntil([&] { return content(QStringLiteral("a.txt")) == "alpha"; }));
    // Released only once held: a request that came later would wait for good.
    ASSERT_TRUE(waitUntil([&] { return !service.requests(QStringLiteral("GET"), downloadPath(b)).empty(); }));
    const QString placed = fileSignatureOnDisk(path(QStringLiteral("a.txt"))).value();
    writeFile(path(QStringLiteral("a.txt")), "edited meanwhile", QDateTime::currentDateTime().addSecs(30));
    service.releaseHeld();
    running.result();
    EXPECT_EQ(activityLines(state()).first(), doneLine(2)) << log().toStdString();
    EXPECT_EQ(*runTask(testAccess(state()).loadLocalSyncManifest(folder())).find(QStringLiteral("a.txt")), placed);

    runTask(state().syncNow());
    EXPECT_EQ(service.requests(QStringLiteral("PUT"), QStringLiteral("/sync/files")).size(), 1u);
    const auto files = service.model().files;
    const auto edited = std::find_if(files.begin(), files.end(), [](const FakeFile& file) {
        return file.relativePath == QStringLiteral("a.txt");
    });
    ASSERT_NE(edited, files.end());
    EXPECT_EQ(edited->bytes, "edited meanwhile");
}

// A program killed during a download leaves the files it placed and its journal of them: the
// next start takes them for the server's, not for the member's new files to upload.
TEST_F(Download, FilesPlacedBeforeAKillAreNotUploadedAsNew)
{
    service.injectFault(QStringLiteral("GET"), downloadPath(b), {Fault::Kind::Hold});
    StartedTask<void> running(state().downloadRemoteFilesToLocal());
    const QString journal = path(QStringLiteral(".dovetrail/manifest.journal"));
    ASSERT_TRUE(waitUntil([&] { return content(QStringLiteral("a.txt")) == "alpha"; }));
    // Released only once held: a request that came later would wait for good.
    ASSERT_TRUE(waitUntil([&] { return !service.requests(QStringLiteral("GET"), downloadPath(b)).empty(); }));
    QFile atKill(journal);
    ASSERT_TRUE(atKill.open(QIODevice::ReadOnly));
    const QByteArray journaled = atKill.readAll();
    atKill.close();
    service.releaseHeld();
    running.result();
    // The folder as the kill left it: no manifest, the journal, a.txt alone.
    ASSERT_TRUE(QFile::remove(path(QStringLiteral(".dovetrail/manifest.json"))));
    writeFile(journal, journaled);
    ASSERT_TRUE(QDir(path(QStringLiteral("docs"))).removeRecursively());

    start({});
    service.clearRequests();
    runTask(state().syncNow());
    EXPECT_TRUE(service.requests(QStringLiteral("PUT"), QStringLiteral("/sync/files")).empty()) << log().toStdString();
    EXPECT_FALSE(QFileInfo::exists(journal));
    EXPECT_NE(runTask(testAccess(state()).loadLocalSyncManifest(folder())).find(QStringLiteral("a.txt")), nullptr);
}

// Names another platform cannot hold are placed under safe local names; each stays that server
// file: an unchanged Sync now sends nothing, the clean-up keeps the originals, and an edit goes
// up under the server's path.
TEST_F(Download, FileUnderASafeLocalNameStaysItsServerFile)
{
    const qint64 lee = service.addMember(QStringLiteral("lee"), QStringLiteral("pw"));
    const std::pair<QString, QString> names[] = {
        {QStringLiteral("meeting 10:30?.txt"), QStringLiteral("meeting 10_30_.txt")},
        {QStringLiteral("CON.txt"), QStringLiteral("_CON.txt")},
        {QStringLiteral("draft."), QStringLiteral("draft")},
        {QStringLiteral("notes/a.txt"), QStringLiteral("notes\\a.txt")},
    };
    for (const auto& [server, local] : names)
        service.addFile(folderId, server, lee, server.toUtf8());
    download();
    ASSERT_EQ(activityLines(state()).first(), doneLine(6)) << log().toStdString();
    for (const auto& [server, local] : names)
        EXPECT_EQ(content(QString(local).replace(u'\\', u'/')), server.toUtf8()) << local.toStdString();
    const auto uploaderOf = [&](const QString& path) -> std::optional<std::pair<qint64, QByteArray>> {
        for (const FakeFile& file : service.model().files)
            if (file.relativePath == path)
                return std::pair{file.uploaderId, file.bytes};
        return std::nullopt;
    };

    service.clearRequests();
    runTask(state().syncNow());
    EXPECT_TRUE(service.requests(QStringLiteral("PUT"), QStringLiteral("/sync/files")).empty()) << log().toStdString();
    EXPECT_EQ(runTask(testAccess(state()).deleteRemoteFilesMissingLocally(testAccess(state()).syncContext(),
                                                                          state().folder().localFiles)),
              0);
    EXPECT_EQ(service.model().files.size(), 6u);

    writeFile(path(QStringLiteral("meeting 10_30_.txt")), "kim's minutes", QDateTime::currentDateTime().addSecs(60));
    runTask(state().syncNow());
    EXPECT_EQ(service.requests(QStringLiteral("PUT"), QStringLiteral("/sync/files")).size(), 1u) << log().toStdString();
    EXPECT_EQ(uploaderOf(QStringLiteral("meeting 10:30?.txt")), std::pair(kim, QByteArray("kim's minutes")));
    EXPECT_EQ(uploaderOf(QStringLiteral("meeting 10_30_.txt")), std::nullopt);
    EXPECT_EQ(uploaderOf(QStringLiteral("CON.txt")), std::pair(lee, QByteArray("CON.txt")));
    // Still that server file after the upload recorded it.
    service.clearRequests();
    runTask(state().syncNow());
    EXPECT_TRUE(service.requests(QStringLiteral("PUT"), QStringLiteral("/sync/files")).empty()) << log().toStdString();

    // Now the member's own upload, it can be deleted from the server by its local name; the
    // other names stay known.
    t->view.confirmationAnswer = true;
    testAccess(state()).folder().selectedSyncedPaths = {QStringLiteral("meeting 10_30_.txt")};
    runTask(state().deleteSelectedSyncedFiles());
    EXPECT_EQ(uploaderOf(QStringLiteral("meeting 10:30?.txt")), std::nullopt) << log().toStdString();
    service.clearRequests();
    runTask(state().syncNow());
    EXPECT_EQ(service.requests(QStringLiteral("PUT"), QStringLiteral("/sync/files")).size(), 1u) << log().toStdString();
    EXPECT_EQ(uploaderOf(QStringLiteral("meeting 10:30?.txt")), std::pair(kim, QByteArray("kim's minutes")));
    EXPECT_EQ(uploaderOf(QStringLiteral("_CON.txt")), std::nullopt);
    EXPECT_EQ(service.model().files.size(), 6u);
}

TEST_F(Download, SlowDownloadThatKeepsMovingIsNoStall)
{
    const QByteArray text(1000, 't');
    service.edit([&](FakeModel& model) { model.files.front().bytes = text; });
    start(RequestTimeouts{.transferStall = 5000ms});
    // Ten pieces 600 ms apart: at least 5.4 s, longer than the stall limit as a whole, while a gap
    // would have to grow by 4.4 s on a busy machine to reach it.
    service.injectFault(QStringLiteral("GET"), downloadPath(a), {Fault::Kind::SlowBody, 0, {}, {}, 600ms});
    download();
    EXPECT_EQ(content(QStringLiteral("a.txt")), text);
    EXPECT_EQ(activityLines(state()).first(), doneLine(2)) << log().toStdString();
}

TEST_F(Download, LinksNeverLeadAWriteOutOfTheFolder)
{
#ifdef Q_OS_WIN
    GTEST_SKIP() << "QFile::link makes a shortcut file on Windows, not a link the file system follows";
#endif
    QTemporaryDir outside;
    writeFile(outside.filePath(QStringLiteral("secret.txt")), "secret");
    QDir(folder()).mkpath(QStringLiteral("real"));
    ASSERT_TRUE(QFile::link(outside.path(), path(QStringLiteral("docs"))));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("real")), path(QStringLiteral("inner"))));
    ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("gone")), path(QStringLiteral("gone"))));
    ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("secret.txt")), path(QStringLiteral("a.txt"))));
    service.addFile(folderId, QStringLiteral("docs/deeper/d.txt"), kim, "delta");
    service.addFile(folderId, QStringLiteral("inner/c.txt"), kim, "charlie");
    service.addFile(folderId, QStringLiteral("gone/e.txt"), kim, "echo");
    download();

    for (const QString& relative :
         {QStringLiteral("docs\\b.txt"), QStringLiteral("docs/deeper/d.txt"), QStringLiteral("gone/e.txt")}) {
        // The refusal line names the file and gives a reason.
        const QString prefix = at + fileFailed + relative + QLatin1Char(' ');
        const QStringList lines = activityLines(state());
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString& line) {
            return line.startsWith(prefix) && line.size() > prefix.size();
        }))
            << relative.toStdString() << "\n" << log().toStdString();
    }
    EXPECT_EQ(QDir(outside.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"secret.txt"});
    QFile secret(outside.filePath(QStringLiteral("secret.txt")));
    ASSERT_TRUE(secret.open(QIODevice::ReadOnly));
    EXPECT_EQ(secret.readAll(), "secret");
    // The link at the target itself is replaced by the file; a link that stays inside is followed.
    EXPECT_FALSE(QFileInfo(path(QStringLiteral("a.txt"))).isSymLink());
    EXPECT_EQ(content(QStringLiteral("a.txt")), "alpha");
    EXPECT_EQ(content(QStringLiteral("real/c.txt")), "charlie");
    EXPECT_EQ(activityLines(state()).first(), doneLine(2));
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(Download, WithoutSignInOrServerFolderNothingIsFetched)
{
    DesktopHomeState& home = state();
    testAccess(home).session().memberId.reset();
    download();
    EXPECT_EQ(activityLines(home), QStringList{at + noSignIn});
    EXPECT_TRUE(service.requests().empty());

    testAccess(home).session().memberId = kim;
    testAccess(home).group().syncFolderId.reset();
    service.injectFault(QStringLiteral("POST"), QStringLiteral("/folders"),
                        {Fault::Kind::Status, 500, R"({"detail": "down"})"});
    download();
    EXPECT_EQ(activityLines(home).first(), at + noFolder);
    EXPECT_TRUE(downloads().empty());
    EXPECT_EQ(linesStartingWith(started), 0);

    // Without a group the folder cannot be resolved: the failure reaches the caller.
    testAccess(home).group().selectedGroupId.reset();
    EXPECT_THROW(runTask(home.downloadRemoteFilesToLocal()), UserError);
    EXPECT_EQ(linesStartingWith(started), 0);
}

TEST_F(Download, UnwritableTargetIsReportedWithThePermissionHint)
{
#ifdef Q_OS_WIN
    GTEST_SKIP() << "a directory made unwritable with chmod, and root's file override dropped: Linux only";
#else
    QDir(folder()).mkpath(QStringLiteral("docs"));
    ASSERT_EQ(chmod(QFile::encodeName(path(QStringLiteral("docs"))).constData(), 0555), 0);
    {
        AsUserEverywhere asUser;
        download();
    }
    chmod(QFile::encodeName(path(QStringLiteral("docs"))).constData(), 0755);
    EXPECT_EQ(content(QStringLiteral("a.txt")), "alpha");
    ASSERT_GE(state().activityLog().size(), 2);
    EXPECT_EQ(activityLines(state())[0], at + permissionHintMessage());
    EXPECT_TRUE(activityLines(state())[1].startsWith(at + failed + fixedTexts::permissionErrorPrefix)) << log().toStdString();
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("docs/b.txt"))));
    EXPECT_TRUE(leftovers().isEmpty());
#endif
}

// A file the listing calls small may go over HTTP/2, where the body waits whole in memory; one
// that turns out larger is dropped as soon as that shows and asked for
// again as a large one.
TEST_F(Download, FileLargerThanItsListingSaysIsAskedForAgainAsALargeOne)
{
    const QByteArray large(3 << 20, 'L');
    setServerBytes(b, large);
    const QByteArray listing = QStringLiteral(R"([{"id": %1, "relative_path": "a.txt", "size_bytes": 5},
        {"id": %2, "relative_path": "docs\\b.txt", "size_bytes": 10}])")
                                   .arg(a)
                                   .arg(b)
                                   .toUtf8();
    service.injectFault(QStringLiteral("GET"), QStringLiteral("/sync/files"),
                        {Fault::Kind::Status, 200, listing, "application/json", {}, 1});
    download();
    EXPECT_EQ(content(QStringLiteral("a.txt")), "alpha");
    EXPECT_EQ(content(QStringLiteral("docs/b.txt")), large);
    EXPECT_EQ(service.requests(QStringLiteral("GET"), downloadPath(b)).size(), 2u);
    EXPECT_EQ(activityLines(state()).first(), doneLine(2)) << log().toStdString();
}

// The files a download places are covered by its closing scan: they ask for no rescan after it,
// and a rescan that finds the folder as listed leaves the outcome as the status line.
TEST_F(Download, OwnWritesAskForNoRescanAndAnUnchangedRescanKeepsTheOutcome)
{
    // Only files at the top: the events of a directory new to the watch wait for its walk.
    service.edit([&](FakeModel& model) {
        std::erase_if(model.files, [&](const FakeFile& file) { return file.id == b; });
    });
    const QString outcome = done + counted(1);
    const auto watching = [&](FolderWatchSettings settings) {
        HomeServices services = t->services();
        services.folderWatch = settings;
        t->home = std::make_unique<DesktopHomeState>(services);
        t->home->apiBaseUrlInput.setText(service.baseUrl());
        enterGroupFolder(state(), service, kim, group, folderId);
        testAccess(state()).folder().localFolderPath = folder();
        runTask(testAccess(state()).startAsyncFolderSync());
        ASSERT_TRUE(state().folderWatch().armed());
    };
    {
        SCOPED_TRACE("own writes");
        // A rescan asked for stays pending for the hour: no load can hide a request.
        watching({1h, 1h});
        download();
        QCoreApplication::processEvents();
        EXPECT_FALSE(state().folderWatch().rescanPending());
        EXPECT_EQ(state().folder().folderStatusMessage, outcome);
    }
    {
        SCOPED_TRACE("rescans");
        watching({20ms, 1h});
        download();
        const auto scanned = [&](const QString& line) {
            return waitUntil([&] { return activityLines(state()).first() == at + line; });
        };
        testAccess(state()).scheduleAsyncFolderScan();
        ASSERT_TRUE(scanned(fixedTexts::scanDone + QStringLiteral("1") + fixedTexts::scanFileCount));
        EXPECT_EQ(state().folder().folderStatusMessage, outcome);
        // A rescan that finds a change says so.
        writeFile(path(QStringLiteral("new.txt")), "n");
        ASSERT_TRUE(scanned(fixedTexts::scanDone + QStringLiteral("2") + fixedTexts::scanFileCount));
        EXPECT_EQ(state().folder().folderStatusMessage, fixedTexts::scanDone + QStringLiteral("2") + fixedTexts::scanFileCount);
    }
}

// While the service's list is awaited the progress says so, not that a scan runs; once a request
// times out, the download's next requests fail at once instead of waiting out their own.
TEST_F(Download, WaitsAreNamedAndATimeOutEndsTheDownloadAtOnce)
{
    {
        SCOPED_TRACE("the list is awaited");
        service.injectFault(QStringLiteral("GET"), QStringLiteral("/sync/files"), {Fault::Kind::Hang});
        DesktopHomeState& home = state();
        StartedTask<void> downloading(home.runBusy([&home] { return home.downloadRemoteFilesToLocal(); }));
        ASSERT_TRUE(waitUntil([&] {
            return home.operation().progress && home.operation().progress->phase == OperationProgress::Phase::listing;
        }));
        home.stopOperation();
        ASSERT_TRUE(waitUntil([&] { return downloading.done(); }));
        downloading.result();
        service.clearFaults();
    }
    {
        SCOPED_TRACE("a time-out");
        RequestTimeouts timeouts;
        timeouts.listing = 300ms;
        start(timeouts);
        service.injectFault(QStringLiteral("GET"), QStringLiteral("/members/%1/storage").arg(kim), {Fault::Kind::Hang});
        service.clearRequests();
        DesktopHomeState& home = state();
        runTask(home.runBusy([&home] { return home.downloadRemoteFilesToLocal(); }));
        EXPECT_EQ(service.requests().size(), 1u) << log().toStdString();
        EXPECT_EQ(linesStartingWith(failed), 1) << log().toStdString();
        EXPECT_EQ(linesStartingWith(done), 0);
    }
}

// Stop ends a download whose file the disk holds (a flush on a hung network folder) at once; the
// held work, when it goes on, leaves that file out of place.
TEST_F(Download, StopEndsADownloadWhoseFileTheDiskHolds)
{
    auto entered = std::make_shared<QSemaphore>();
    auto proceed = std::make_shared<QSemaphore>();
    setBeforePlacingHookForTests([entered, proceed](const QString&) {
        entered->release();
        proceed->acquire();
    });
    DesktopHomeState& home = state();
    StartedTask<void> downloading(home.runBusy([&home] { return home.downloadRemoteFilesToLocal(); }));
    ASSERT_TRUE(waitUntil([&] { return entered->available() > 0; }));

    home.stopOperation();
    const bool ended = waitUntil([&] { return downloading.done(); });
    // Enough for every file of the batch.
    proceed->release(2);
    // The journal may list the held file: it counts only files that carry what was placed.
    const bool settled = waitUntil([&] { return leftovers().filter(QStringLiteral(".part")).isEmpty(); });
    setBeforePlacingHookForTests({});
    ASSERT_TRUE(ended && settled) << leftovers().join(' ').toStdString();
    downloading.result();
    EXPECT_EQ(activityLines(home).first(), at + AppStrings(QStringLiteral("ko")).operationStopLine(MemberOperation::download))
        << log().toStdString();
    EXPECT_FALSE(home.operation().busy);
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("a.txt"))));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("docs/b.txt"))));
}

}
}
