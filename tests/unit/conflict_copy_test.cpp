#include "core/app_locale.h"
#include "core/fixed_texts.h"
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

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace dovetrail::test {
namespace {

const QString at = QStringLiteral("09:05  ");
const QString done = fixedTexts::downloadDone;
const QString kept = fixedTexts::copyKept;
const QString fileFailed = fixedTexts::downloadFileFailed;
// The controller's clock (TestHome) in the copies' names.
const QString stamp = QStringLiteral("2026-03-01 090500");

ino_t inode(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// A signed-in member of a group whose server folder holds a.txt, README and docs/b.txt, with an
// empty local folder and English as the language in effect.
class ConflictCopy : public testing::Test {
protected:
    ConflictCopy()
    {
        appLocaleNotifier().setValue(AppLocale{QStringLiteral("en")});
        kim = service.addMember(QStringLiteral("kim"), QStringLiteral("pw"));
        group = service.addGroup(QStringLiteral("Team"), {{kim, QStringLiteral("owner")}});
        a = service.addFile(folderId, QStringLiteral("a.txt"), kim, "alpha");
        service.addFile(folderId, QStringLiteral("README"), kim, "read me");
        b = service.addFile(folderId, QStringLiteral("docs\\b.txt"), kim, "bravo");
        enterGroupFolder(state(), service, kim, group, folderId);
        testAccess(state()).folder().localFolderPath = folder();
    }
    ~ConflictCopy() override { appLocaleNotifier().setValue(std::nullopt); }

    void download() { runTask(state().downloadRemoteFilesToLocal()); }
    // A local edit, made a minute after anything the last sync saw.
    void edit(const QString& relative, const QByteArray& bytes)
    {
        writeFile(path(relative), bytes, QDateTime::currentDateTime().addSecs(60));
    }
    void serverChanges(qint64 id, const QByteArray& bytes)
    {
        service.edit([&](FakeModel& model) {
            for (FakeFile& file : model.files)
                if (file.id == id)
                    file.bytes = bytes;
        });
    }

    DesktopHomeState& state() { return *t.home; }
    QString log() { return activityLines(state()).join('\n'); }
    QString folder() const { return dir.path(); }
    QString path(const QString& relative) const { return dir.filePath(relative); }
    QByteArray content(const QString& relative) const { return readFile(path(relative)); }
    // Every file of the folder outside the metadata directory, by relative path.
    QStringList files() const
    {
        QStringList found;
        for (const QString& name : QDir(folder()).entryList(QDir::Files | QDir::Hidden))
            found << name;
        for (const QString& name : QDir(path(QStringLiteral("docs"))).entryList(QDir::Files | QDir::Hidden))
            found << QStringLiteral("docs/") + name;
        found.sort();
        return found;
    }
    QStringList leftovers() const
    {
        QStringList names = QDir(path(QStringLiteral(".dovetrail"))).entryList(QDir::Files | QDir::Hidden);
        names.removeAll(QStringLiteral("manifest.json"));
        return names;
    }

    static constexpr qint64 folderId = 50;
    FakeService service;
    QTemporaryDir dir;
    TestHome t{service};
    qint64 kim = 0;
    qint64 group = 0;
    qint64 a = 0;
    qint64 b = 0;
};

// After a sync, local edits and local files the sync never saw are kept beside the server's
// copies; unchanged files and files with the server's very bytes are simply replaced. The next
// Sync now shares the copies with the group.
TEST_F(ConflictCopy, LocalEditsAreKeptAndUploadedByTheNextSync)
{
    download();
    ASSERT_EQ(activityLines(state()).first(), at + done + counted(3));

    edit(QStringLiteral("a.txt"), "my alpha");
    edit(QStringLiteral("README"), "my notes");
    serverChanges(b, "bravo 2");
    // New on both sides: one with other bytes than the server's, one with the same.
    edit(QStringLiteral("new.txt"), "mine, new");
    service.addFile(folderId, QStringLiteral("new.txt"), kim, "theirs, new");
    edit(QStringLiteral("twin.txt"), "same bytes");
    service.addFile(folderId, QStringLiteral("twin.txt"), kim, "same bytes");
    const ino_t twin = inode(path(QStringLiteral("twin.txt")));
    download();

    const QString aCopy = QStringLiteral("a (conflict copy ") + stamp + QStringLiteral(").txt");
    const QString readmeCopy = QStringLiteral("README (conflict copy ") + stamp + u')';
    const QString newCopy = QStringLiteral("new (conflict copy ") + stamp + QStringLiteral(").txt");
    QStringList expected{"README", readmeCopy, "a.txt", aCopy, "docs/b.txt", "new.txt", newCopy, "twin.txt"};
    expected.sort();
    EXPECT_EQ(files(), expected);
    EXPECT_EQ(content(QStringLiteral("a.txt")), "alpha");
    EXPECT_EQ(content(aCopy), "my alpha");
    EXPECT_EQ(content(QStringLiteral("README")), "read me");
    EXPECT_EQ(content(readmeCopy), "my notes");
    EXPECT_EQ(content(QStringLiteral("docs/b.txt")), "bravo 2");
    EXPECT_EQ(content(QStringLiteral("new.txt")), "theirs, new");
    EXPECT_EQ(content(newCopy), "mine, new");
    EXPECT_EQ(content(QStringLiteral("twin.txt")), "same bytes");
    // A file that already holds the server's bytes is left as it is, not written again.
    EXPECT_EQ(inode(path(QStringLiteral("twin.txt"))), twin);
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();

    for (const QString& line : {kept + QStringLiteral("a.txt -> ") + aCopy, kept + QStringLiteral("README -> ") + readmeCopy,
                                kept + QStringLiteral("new.txt -> ") + newCopy})
        EXPECT_TRUE(activityLines(state()).contains(at + line)) << line.toStdString() << "\n" << log().toStdString();
    EXPECT_EQ(activityLines(state()).first(), at + done + counted(5) + fixedTexts::downloadCopiesKept + counted(3));

    // The copies are ordinary files now: the next download leaves them, and Sync now uploads them.
    download();
    EXPECT_EQ(activityLines(state()).first(), at + done + counted(5));
    runTask(state().syncNow());
    QStringList remote;
    for (const FakeFile& file : service.model().files)
        remote << file.relativePath;
    EXPECT_TRUE(remote.contains(aCopy) && remote.contains(readmeCopy) && remote.contains(newCopy))
        << remote.join(u' ').toStdString();
    for (const FakeFile& file : service.model().files)
        if (file.relativePath == aCopy)
            EXPECT_EQ(file.bytes, "my alpha");
}

// A copy's name in the language in effect: a taken one gets the next number, a long one loses
// the end of its stem and keeps its extension.
TEST_F(ConflictCopy, CopyNamesAvoidTakenNamesAndTheLengthLimit)
{
    appLocaleNotifier().setValue(AppLocale{QStringLiteral("ko")});
    const QString longStem(80, u'가');  // 240 bytes in UTF-8
    const QString longName = longStem + QStringLiteral(".txt");
    service.addFile(folderId, longName, kim, "server long");
    edit(QStringLiteral("a.txt"), "my alpha");
    // The part of a copy's name after the stem, up to its number and extension.
    const QString copy = QStringLiteral(" (") + AppStrings(QStringLiteral("ko")).conflictCopy() + u' ' + stamp;
    const QString taken = QStringLiteral("a") + copy + QStringLiteral(").txt");
    const QString takenToo = QStringLiteral("a") + copy + QStringLiteral(" 2).txt");
    writeFile(path(taken), "older copy");
    writeFile(path(takenToo), "older copy 2");
    edit(longName, "my long");
    download();

    const QString third = QStringLiteral("a") + copy + QStringLiteral(" 3).txt");
    EXPECT_EQ(content(third), "my alpha");
    EXPECT_EQ(content(taken), "older copy");
    EXPECT_EQ(content(takenToo), "older copy 2");
    EXPECT_EQ(content(QStringLiteral("a.txt")), "alpha");

    QString longCopy;
    for (const QString& name : files())
        if (name.startsWith(longStem.left(10)) && name != longName)
            longCopy = name;
    ASSERT_FALSE(longCopy.isEmpty()) << files().join(u' ').toStdString();
    EXPECT_LE(longCopy.toUtf8().size(), 255);
    EXPECT_TRUE(longCopy.endsWith(copy + QStringLiteral(").txt")))
        << longCopy.toStdString();
    EXPECT_EQ(content(longCopy), "my long");
    EXPECT_EQ(content(longName), "server long");
    EXPECT_TRUE(activityLines(state()).contains(at + kept + longName + QStringLiteral(" -> ") + longCopy));
    EXPECT_EQ(activityLines(state()).first(), at + done + counted(4) + fixedTexts::downloadCopiesKept + counted(2));
}

// A read-only file is kept under its copy's name with its bytes; where the directory refuses
// the rename, the file is refused for this download and stays as it is, and the rest goes on.
TEST_F(ConflictCopy, ReadOnlyFilesAndUnwritableDirectories)
{
#ifdef Q_OS_WIN
    GTEST_SKIP() << "read-only files and directories made with chmod, and root's file override dropped: Linux only";
#else
    edit(QStringLiteral("a.txt"), "my alpha");
    ASSERT_EQ(chmod(QFile::encodeName(path(QStringLiteral("a.txt"))).constData(), 0444), 0);
    edit(QStringLiteral("docs/b.txt"), "my bravo");
    const QByteArray docs = QFile::encodeName(path(QStringLiteral("docs")));
    ASSERT_EQ(chmod(docs.constData(), 0555), 0);
    {
        AsUserEverywhere asUser;
        download();
    }
    chmod(docs.constData(), 0755);

    const QString aCopy = QStringLiteral("a (conflict copy ") + stamp + QStringLiteral(").txt");
    EXPECT_EQ(content(QStringLiteral("a.txt")), "alpha");
    EXPECT_EQ(content(aCopy), "my alpha");
    EXPECT_FALSE(QFileInfo(path(aCopy)).permissions() & QFileDevice::WriteOwner);
    EXPECT_EQ(content(QStringLiteral("docs/b.txt")), "my bravo");
    EXPECT_EQ(QDir(path(QStringLiteral("docs"))).entryList(QDir::Files), QStringList{"b.txt"});

    const QString refusal =
        at + fileFailed + QStringLiteral("docs\\b.txt ") + fixedTexts::copyNotKept + fixedTexts::permissionErrorPrefix;
    const QStringList lines = activityLines(state());
    const auto line = std::find_if(lines.begin(), lines.end(), [&](const QString& entry) { return entry.startsWith(refusal); });
    ASSERT_NE(line, lines.end()) << log().toStdString();
    ASSERT_NE(line, lines.begin());
    // Newest first: the permission hint follows the refusal.
    EXPECT_EQ(*(line - 1), at + permissionHintMessage());
    EXPECT_EQ(activityLines(state()).first(), at + done + counted(2) + fixedTexts::downloadCopiesKept + counted(1));
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
#endif
}

}
}
