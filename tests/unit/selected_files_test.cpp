#include "core/fixed_texts.h"
#include "fakeservice/fake_service.h"
#include "home/desktop_home_state.h"
#include "support/file_tree.h"
#include "support/home_state_test_access.h"
#include "support/run_task.h"
#include "support/test_home.h"

#include <QFile>

#include <gtest/gtest.h>

namespace dovetrail::test {
namespace {

// A plain member whose local folder holds a.txt to d.txt; the server lists a.txt and b.txt as the
// member's uploads, c.txt as another member's, and d.txt not at all.
class SelectedFiles : public testing::Test {
protected:
    SelectedFiles()
    {
        kim = service.addMember(QStringLiteral("kim"), QStringLiteral("pw"));
        lee = service.addMember(QStringLiteral("lee"), QStringLiteral("pw"));
        const qint64 group =
            service.addGroup(QStringLiteral("Team"), {{kim, QStringLiteral("member")}, {lee, QStringLiteral("member")}});
        DesktopHomeState& home = state();
        enterGroupFolder(home, service, kim, group, folderId);
        testAccess(home).folder().localFolderPath = dir.path();
        for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"})
            writeFile(dir.filePath(QString::fromLatin1(name)), name);
        fileA = service.addFile(folderId, QStringLiteral("a.txt"), kim, "a");
        fileB = service.addFile(folderId, QStringLiteral("b.txt"), kim, "b");
        service.addFile(folderId, QStringLiteral("c.txt"), lee, "c");
        runTask(testAccess(home).scanFolder());
        runTask(testAccess(home).refreshRemoteFiles(true));
        t.view.confirmationAnswer = true;
    }

    DesktopHomeState& state() { return *t.home; }
    // Selecting does not check who uploaded a file or whether the server has it, so tests can
    // select c.txt and d.txt too.
    void select(std::initializer_list<const char*> paths)
    {
        for (const char* path : paths)
            state().setSyncedFileSelected(QString::fromLatin1(path), true);
    }
    // Reads the service's own model, not the list held by the home, so a wrong local update cannot
    // hide a wrong deletion.
    QSet<QString> remotePaths() const
    {
        QSet<QString> paths;
        for (const FakeFile& file : service.model().files)
            paths << file.relativePath;
        return paths;
    }
    size_t deletions() const
    {
        size_t count = 0;
        // Counts requests sent, refused ones included; the comparison adds one or nothing.
        for (const RecordedRequest& request : service.requests())
            count += request.method == QStringLiteral("DELETE");
        return count;
    }
    void deleteSelected() { runTask(state().deleteSelectedSyncedFiles()); }

    static constexpr qint64 folderId = 50;
    FakeService service;
    qint64 kim = 0;
    qint64 lee = 0;
    qint64 fileA = 0;
    qint64 fileB = 0;
    QTemporaryDir dir;
    // Comes after the service it is built from, so it is gone before the service is.
    TestHome t{service};
};

TEST_F(SelectedFiles, DeletesOnlyTheMembersOwnUploadsAndKeepsTheLocalFiles)
{
    select({"a.txt", "b.txt", "c.txt"});
    deleteSelected();

    ASSERT_EQ(t.view.confirmations.size(), 1u);
    const ConfirmationRequest& asked = t.view.confirmations[0];
    EXPECT_EQ(asked.title, fixedTexts::selectedDeleteTitle);
    EXPECT_EQ(asked.message, fixedTexts::selectedDeleteQuestion.arg(2));
    EXPECT_EQ(asked.cancelLabel, fixedTexts::cancelChoice);
    EXPECT_EQ(asked.confirmLabel, fixedTexts::deleteChoice);

    EXPECT_EQ(remotePaths(), QSet<QString>{"c.txt"});
    EXPECT_EQ(deletions(), 2u);
    for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"})
        EXPECT_TRUE(QFile::exists(dir.filePath(QString::fromLatin1(name)))) << name;
    EXPECT_TRUE(state().folder().selectedSyncedPaths.isEmpty());
    ASSERT_EQ(state().folder().remoteFiles.size(), 1u);
    EXPECT_EQ(state().folder().remoteFiles[0].relPath, QStringLiteral("c.txt"));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral(".dovetrail/manifest.json"))));
    EXPECT_EQ(activityLines(state()).value(0), QStringLiteral("09:05  ") + fixedTexts::selectedDeleted.arg(2));
}

TEST_F(SelectedFiles, NothingOfTheMembersSelectedEmptiesTheSelection)
{
    select({"c.txt", "d.txt"});
    deleteSelected();
    EXPECT_EQ(activityLines(state()).value(0), QStringLiteral("09:05  ") + fixedTexts::noDeletableFiles);
    EXPECT_TRUE(state().folder().selectedSyncedPaths.isEmpty());
    EXPECT_TRUE(t.view.confirmations.empty());
    EXPECT_EQ(deletions(), 0u);
}

TEST_F(SelectedFiles, CancelledDeletionKeepsTheSelection)
{
    select({"a.txt", "c.txt"});
    t.view.confirmationAnswer = false;
    deleteSelected();
    EXPECT_EQ(activityLines(state()).value(0), QStringLiteral("09:05  ") + fixedTexts::selectedDeleteCancelled);
    EXPECT_EQ(state().folder().selectedSyncedPaths, (QSet<QString>{"a.txt", "c.txt"}));
    EXPECT_EQ(t.view.confirmations.size(), 1u);
    EXPECT_EQ(deletions(), 0u);
    EXPECT_EQ(remotePaths().size(), 3);
}

TEST_F(SelectedFiles, EachFailedDeletionIsLoggedAndTheRestGoesOn)
{
    service.injectFault(QStringLiteral("DELETE"), QStringLiteral("/sync/files/%1").arg(fileA),
                        {Fault::Kind::Status, 403, R"({"detail": "not yours"})"});
    service.injectFault(QStringLiteral("DELETE"), QStringLiteral("/sync/files/%1").arg(fileB),
                        {Fault::Kind::DropConnection});
    select({"a.txt", "b.txt"});
    deleteSelected();
    const QStringList lines = activityLines(state());
    EXPECT_TRUE(lines.contains(QStringLiteral("09:05  ") + fixedTexts::deleteFailed + QStringLiteral("a.txt not yours")));
    EXPECT_TRUE(lines.filter(fixedTexts::deleteFailed + QStringLiteral("b.txt ")).size() == 1) << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines.value(0), QStringLiteral("09:05  ") + fixedTexts::selectedDeleted.arg(0));
    EXPECT_EQ(remotePaths().size(), 3);
    EXPECT_TRUE(state().folder().selectedSyncedPaths.isEmpty());
}

TEST_F(SelectedFiles, SelectionEditsAndTheirEndAtDispose)
{
    DesktopHomeState& home = state();
    home.toggleSyncedFileSelected(QStringLiteral("a.txt"));
    home.toggleSyncedFileSelected(QStringLiteral("b.txt"));
    home.toggleSyncedFileSelected(QStringLiteral("b.txt"));
    EXPECT_EQ(home.folder().selectedSyncedPaths, QSet<QString>{"a.txt"});
    home.setSyncedFileSelected(QStringLiteral("c.txt"), true);
    home.setSyncedFileSelected(QStringLiteral("c.txt"), true);
    home.setSyncedFileSelected(QStringLiteral("a.txt"), false);
    EXPECT_EQ(home.folder().selectedSyncedPaths, QSet<QString>{"c.txt"});
    home.clearSelectedSyncedFiles();
    EXPECT_TRUE(home.folder().selectedSyncedPaths.isEmpty());

    home.setSyncedFileSelected(QStringLiteral("a.txt"), true);
    home.dispose();
    home.toggleSyncedFileSelected(QStringLiteral("b.txt"));
    home.setSyncedFileSelected(QStringLiteral("a.txt"), false);
    home.clearSelectedSyncedFiles();
    EXPECT_EQ(home.folder().selectedSyncedPaths, QSet<QString>{"a.txt"});
}

}
}
