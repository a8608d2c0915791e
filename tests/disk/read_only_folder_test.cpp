// A folder the user may read but not write: the download, the manifest save and a drop fail as
// permission errors, with the hint where the product gives one, and the files stay as they are.
#include "core/fixed_texts.h"
#include "disk_fixture.h"
#include "service/error_text.h"
#include "support/file_tree.h"

#include <QFileInfo>

#include <sys/stat.h>

namespace dovetrail::test {
namespace {

// The constructor writes a.txt while the folder is still writable; each test then sets mode 0555,
// which lets entries be read but not created, renamed or removed. Root would ignore that mode, so
// the operation runs inside an AsUserEverywhere scope and the checks follow after it.
class ReadOnlyFolder : public SyncFixture {
protected:
    ReadOnlyFolder()
    {
        setFolder(dir.path());
        writeFile(path(QStringLiteral("a.txt")), "old a");
    }
    // dir is destroyed after this body and has to delete a.txt, which needs the write bit back on
    // the folder.
    ~ReadOnlyFolder() override { setMode(0755); }

    void setMode(mode_t mode) { ::chmod(QFile::encodeName(folder()).constData(), mode); }

    QTemporaryDir dir;
};

TEST_F(ReadOnlyFolder, DownloadFailsWithThePermissionHint)
{
    service.addFile(folderId, QStringLiteral("a.txt"), kim, "new a");
    setMode(0555);
    {
        AsUserEverywhere asUser;
        runTask(state().downloadRemoteFilesToLocal());
    }
    EXPECT_EQ(content(QStringLiteral("a.txt")), "old a");
    // The indexing below needs two lines. The log is newest first, so the hint at 0 was added
    // after the failure at 1.
    ASSERT_GE(state().activityLog().size(), 2);
    EXPECT_EQ(activityLines(state())[0], at + permissionHintMessage());
    EXPECT_TRUE(activityLines(state())[1].startsWith(at + fixedTexts::downloadFailed + fixedTexts::permissionErrorPrefix))
        << log().toStdString();
    EXPECT_EQ(linesStartingWith(fixedTexts::downloadDone), 0);
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral(".dovetrail"))));
}

TEST_F(ReadOnlyFolder, SyncUploadsButCannotSaveTheManifest)
{
    setMode(0555);
    std::optional<QString> notice;
    {
        AsUserEverywhere asUser;
        notice = runAsUser([this] { return state().syncNow(); });
    }
    // The upload needs only reading; the manifest cannot be written and the sync ends there.
    ASSERT_EQ(service.model().files.size(), 1u);
    EXPECT_EQ(service.model().files[0].bytes, "old a");
    ASSERT_TRUE(notice.has_value()) << log().toStdString();
    EXPECT_TRUE(isPermissionErrorMessage(*notice)) << notice->toStdString();
    EXPECT_EQ(linesStartingWith(fixedTexts::syncDone.section(u'%', 0, 0)), 0);
    EXPECT_EQ(content(QStringLiteral("a.txt")), "old a");
}

TEST_F(ReadOnlyFolder, DropCopiesNothing)
{
    QTemporaryDir sources;
    writeFile(sources.filePath(QStringLiteral("a.txt")), "dropped");
    setMode(0555);
    // The exception itself is kept, because isPermissionError() and userErrorMessage() are given
    // an exception_ptr; null means the drop raised nothing.
    std::exception_ptr failure;
    {
        AsUserEverywhere asUser;
        try {
            runTask(state().importDroppedFiles({sources.filePath(QStringLiteral("a.txt"))}));
        } catch (...) {
            failure = std::current_exception();
        }
    }
    ASSERT_TRUE(failure);
    EXPECT_TRUE(isPermissionError(failure)) << userErrorMessage(failure).toStdString();
    // Hidden entries are listed as well, so a metadata directory or a dot-named temporary file
    // would show up here.
    EXPECT_EQ(QDir(folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"a.txt"});
    EXPECT_EQ(content(QStringLiteral("a.txt")), "old a");
    EXPECT_EQ(linesStartingWith(fixedTexts::droppedFilesAdded.section(u'%', 0, 0)), 0);
}

}
}
