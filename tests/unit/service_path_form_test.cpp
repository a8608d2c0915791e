// Relative paths as the service keeps them, with the backslash, on every platform: what one member
// downloads, another platform's member finds unchanged, and nothing is uploaded or deleted twice.
#include "core/fixed_texts.h"
#include "fakeservice/fake_service.h"
#include "home/desktop_home_state.h"
#include "support/counted_text.h"
#include "support/file_tree.h"
#include "support/home_state_test_access.h"
#include "support/run_task.h"
#include "support/test_home.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace dovetrail::test {
namespace {

const QString brief = QStringLiteral("공유\\brief.txt");

// Kim, owner of a group whose server folder holds a nested file Lee uploaded from Windows.
class ServicePathForm : public testing::Test {
protected:
    ServicePathForm()
    {
        kim = service.addMember(QStringLiteral("kim"), QStringLiteral("pw"));
        lee = service.addMember(QStringLiteral("lee"), QStringLiteral("pw"));
        const qint64 group = service.addGroup(QStringLiteral("Team"),
                                              {{kim, QStringLiteral("owner")}, {lee, QStringLiteral("member")}});
        enterGroupFolder(state(), service, kim, group, folderId);
        testAccess(state()).folder().localFolderPath = dir.path();
        testAccess(state()).group().groupMembers = {{kim, QStringLiteral("owner")}, {lee, QStringLiteral("member")}};
        t.view.confirmationAnswer = true;
        service.addFile(folderId, brief, lee, "brief from lee");
    }

    DesktopHomeState& state() { return *t.home; }
    QString path(const QString& relative) const { return dir.filePath(relative); }
    void download() { runTask(state().downloadRemoteFilesToLocal()); }

    static constexpr qint64 folderId = 50;
    FakeService service;
    qint64 kim = 0;
    qint64 lee = 0;
    QTemporaryDir dir;
    TestHome t{service};
};

TEST_F(ServicePathForm, DownloadedFolderSyncsAndCleansUpAsUnchanged)
{
    download();
    EXPECT_EQ(readFile(path(QStringLiteral("공유/brief.txt"))), "brief from lee");
    ASSERT_EQ(state().folder().localFiles.size(), 1u);
    EXPECT_EQ(state().folder().localFiles[0].relPath, brief);

    service.clearRequests();
    runTask(state().syncNow());
    EXPECT_EQ(service.requests(QStringLiteral("PUT"), {}).size(), 0u);

    runTask(state().cleanRemoteFilesMissingLocally());
    EXPECT_EQ(service.requests(QStringLiteral("DELETE"), {}).size(), 0u);
    EXPECT_EQ(service.relativePaths(folderId), QStringList{brief});
}

TEST_F(ServicePathForm, NewNestedFileIsUploadedUnderItsServicePath)
{
    writeFile(path(QStringLiteral("공유/new.txt")), "new");
    runTask(state().syncNow());
    const auto uploads = service.requests(QStringLiteral("PUT"), QStringLiteral("/sync/files"));
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].queryValue(QStringLiteral("relative_path")), QStringLiteral("공유\\new.txt"));
}

// Two server paths that name one local file (possible only through a client that sent "/") are
// not both written there: the service's own form wins and the other is reported, not counted.
TEST_F(ServicePathForm, TwoServerPathsForOneLocalFileDownloadOnce)
{
    service.addFile(folderId, QStringLiteral("공유/brief.txt"), kim, "brief sent with a slash");
    download();
    EXPECT_EQ(readFile(path(QStringLiteral("공유/brief.txt"))), "brief from lee");
    const QStringList lines = activityLines(state());
    EXPECT_TRUE(lines.contains(QStringLiteral("09:05  ") + fixedTexts::downloadFileFailed + QStringLiteral("공유/brief.txt ") + fixedTexts::sameLocalFileTaken
                               + brief))
        << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines.first(), QStringLiteral("09:05  ") + fixedTexts::downloadDone + counted(1));
}

TEST_F(ServicePathForm, LocalNameWithABackslashIsLeftOutWithOneLine)
{
#ifdef Q_OS_WIN
    GTEST_SKIP() << "a backslash separates names on Windows: no name there holds one";
#endif
    writeFile(path(QStringLiteral("plain.txt")), "plain");
    writeFile(path(QStringLiteral("odd\\name.txt")), "odd");
    runTask(state().syncNow());
    const auto uploads = service.requests(QStringLiteral("PUT"), QStringLiteral("/sync/files"));
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].queryValue(QStringLiteral("relative_path")), QStringLiteral("plain.txt"));
    const QStringList skipped = activityLines(state()).filter(fixedTexts::unnameableExcluded.section(u'%', 0, 0));
    EXPECT_EQ(skipped, QStringList{QStringLiteral("09:05  ") + fixedTexts::unnameableExcluded.arg(1)
                                   + path(QStringLiteral("odd\\name.txt"))});
}

// A manifest an earlier build wrote on Linux keys nested files with "/": they still count as
// synced, and the manifest is written again in the one form.
TEST_F(ServicePathForm, ManifestWithSlashKeysIsReadAndRewritten)
{
    writeFile(path(QStringLiteral("docs/b.txt")), "bravo");
    runTask(state().syncNow());
    const QString manifestPath = path(QStringLiteral(".dovetrail/manifest.json"));
    QByteArray manifest = readFile(manifestPath);
    ASSERT_TRUE(manifest.contains(R"("docs\\b.txt")")) << manifest.toStdString();
    writeFile(manifestPath, manifest.replace(R"("docs\\b.txt")", R"("docs/b.txt")"));

    service.clearRequests();
    runTask(state().syncNow());
    EXPECT_EQ(service.requests(QStringLiteral("PUT"), {}).size(), 0u);
    EXPECT_TRUE(readFile(manifestPath).contains(R"("docs\\b.txt")"));
}

}
}
