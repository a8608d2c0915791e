/*
 * Checks what a drop of files does to the local folder of the selected group, and when the
 * dragging flag signals a change. The fixture selects a group with an empty temporary folder,
 * writes the sources in a second one and runs each import to its end. A test then compares three
 * things that must agree: the files on disk, the list of local files and the activity log, whose
 * first line is the newest. The last test uses a home state of its own.
 */
#include "core/app_error.h"
#include "core/fixed_texts.h"
#include "support/file_tree.h"
#include "support/home_state_test_access.h"
#include "support/run_task.h"
#include "support/test_home.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace dovetrail::test {
namespace {

// The text before the placeholder, to recognise a summary with any count. The text must not begin
// with its placeholder: contains() finds an empty prefix in every line.
const QString addedPrefix = fixedTexts::droppedFilesAdded.section(u'%', 0, 0);
// Still holds the placeholder for the count: arg(3) gives the line expected after three copies.
const QString addedLine = QStringLiteral("09:05  ") + fixedTexts::droppedFilesAdded;

// A selected group with an empty local folder, and a place the dropped files come from.
class DropImport : public testing::Test {
protected:
    DropImport()
    {
        testAccess(*t.home).group().selectedGroupId = 42;
        testAccess(*t.home).folder().localFolderPath = folder.path();
    }

    // A directory in the relative path lets several sources share one file name, as "x/report.pdf"
    // and "y/report.pdf" do.
    QString source(const QString& relative, const QByteArray& bytes)
    {
        writeFile(outside.filePath(relative), bytes);
        return outside.filePath(relative);
    }
    // A file that cannot be opened gives a marker, so that a failed comparison tells it from an
    // empty file.
    QByteArray content(const QString& name) const
    {
        QFile file(folder.filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    QStringList names() const { return QDir(folder.path()).entryList(QDir::Files, QDir::Name); }
    // Returns once the import has ended. An error of the import is thrown from here, which the
    // test of a failed copy relies on.
    void drop(const QStringList& paths) { runTask(t.home->importDroppedFiles(paths)); }

    QTemporaryDir folder;
    QTemporaryDir outside;
    TestHome t;
    // Must stay below t: members are initialised in the order of their declaration, and this one
    // reads t.now.
    const QString millis = QString::number(t.now.toMSecsSinceEpoch());
};

TEST_F(DropImport, SameNameNeverReplacesAFile)
{
    drop({source(QStringLiteral("report.pdf"), "first")});
    EXPECT_EQ(names(), QStringList{QStringLiteral("report.pdf")});
    EXPECT_EQ(activityLines(*t.home).first(), addedLine.arg(1));
    ASSERT_EQ(t.home->folder().localFiles.size(), 1u);

    // The name is taken by now, so the copy is expected under the clock's milliseconds, a dash and
    // the name.
    drop({source(QStringLiteral("again/report.pdf"), "second")});
    EXPECT_EQ(content(QStringLiteral("report.pdf")), "first");
    EXPECT_EQ(content(millis + QStringLiteral("-report.pdf")), "second");

    // Three more of the same name in the same millisecond: each gets a name of its own.
    drop({source(QStringLiteral("x/report.pdf"), "x"), source(QStringLiteral("y/report.pdf"), "y"),
          source(QStringLiteral("z/report.pdf"), "z")});
    // The summary counts the files of this drop alone, 3, while the folder then holds 2 + 3 = 5.
    EXPECT_EQ(activityLines(*t.home).first(), addedLine.arg(3));
    EXPECT_EQ(names().size(), 5);
    QByteArrayList contents;
    for (const QString& name : names())
        contents << content(name);
    // Sorted because the test does not fix which of the three gets which name; only the set of
    // contents counts.
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (QByteArrayList{"first", "second", "x", "y", "z"}));
    EXPECT_EQ(t.home->folder().localFiles.size(), 5u);
    // Nothing of the copies is left behind in the metadata directory.
    EXPECT_TRUE(QDir(folder.filePath(QStringLiteral(".dovetrail"))).entryList(QDir::Files).isEmpty());
}

TEST_F(DropImport, OnlyRegularFilesAreCopiedUnderSafeNames)
{
    QDir(outside.path()).mkpath(QStringLiteral("photos"));
    const QString directory = outside.filePath(QStringLiteral("photos"));
#ifdef Q_OS_WIN
    // No Windows name holds "*": a drop there never brings one.
    const QString unsafe = source(QStringLiteral("a_b.txt"), "ab");
#else
    // The "*" is expected to become "_", which is why both platforms can share the expectations
    // below.
    const QString unsafe = source(QStringLiteral("a*b.txt"), "ab");
#endif
    // A name with a backslash stands for a path in the other separator's form.
    drop({directory, QString(), unsafe, outside.filePath(QStringLiteral("gone.txt")),
          source(QStringLiteral("dir\\c.txt"), "c")});
    // Of the five paths two are copied. The directory, the empty path and the file that does not
    // exist are passed over without ending the import, and the summary leaves them out of its
    // count.
    EXPECT_EQ(names(), (QStringList{QStringLiteral("a_b.txt"), QStringLiteral("c.txt")}));
    EXPECT_EQ(content(QStringLiteral("a_b.txt")), "ab");
    EXPECT_EQ(activityLines(*t.home).first(), addedLine.arg(2));
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(QStringLiteral("photos"))));

    // Only a directory: rescanned, no summary.
    const auto lines = t.home->activityLog().size();
    drop({directory});
    ASSERT_EQ(t.home->activityLog().size(), lines + 1);
    EXPECT_FALSE(activityLines(*t.home).first().contains(addedPrefix));
    EXPECT_EQ(t.home->folder().localFiles.size(), 2u);
}

TEST_F(DropImport, NothingHappensWithoutAGroupOrFiles)
{
    // The group is still selected here, so the empty list alone is the reason that nothing is
    // logged.
    drop({});
    EXPECT_TRUE(t.home->activityLog().isEmpty());

    testAccess(*t.home).group().selectedGroupId.reset();
    drop({source(QStringLiteral("report.pdf"), "r")});
    // Compares the whole log: the refusal is its only line, so the empty drop before added none.
    EXPECT_EQ(activityLines(*t.home), QStringList{QStringLiteral("09:05  ") + fixedTexts::chooseGroupBeforeAdding});
    EXPECT_TRUE(names().isEmpty());
}

// A drop cut short by a kill leaves its temporary copy behind; the next drop clears it away.
TEST_F(DropImport, LeftoverCopiesOfAKilledDropAreClearedNextTime)
{
    const QString leftover = folder.filePath(QStringLiteral(".dovetrail/drop-Ab12Cd.part"));
    // Dated an hour back by the real clock, so the leftover is clearly older than the drop that
    // follows.
    writeFile(leftover, "cut", QDateTime::currentDateTime().addSecs(-3600));
    drop({source(QStringLiteral("report.pdf"), "pdf")});
    EXPECT_EQ(names(), QStringList{QStringLiteral("report.pdf")});
    EXPECT_FALSE(QFile::exists(leftover));
}

#ifdef Q_OS_LINUX
TEST_F(DropImport, FailedCopyEndsTheImportWithoutAPartialFile)
{
    // A regular file whose reading fails part way: the process's own memory from address 0.
    EXPECT_THROW(drop({source(QStringLiteral("first.txt"), "1"), QStringLiteral("/proc/self/mem"),
                       source(QStringLiteral("last.txt"), "3")}),
                 FileSystemError);
    // The file copied before the failure stays, and the one after it is not reached. The log stays
    // empty although one file was copied.
    EXPECT_EQ(names(), QStringList{QStringLiteral("first.txt")});
    EXPECT_TRUE(QDir(folder.filePath(QStringLiteral(".dovetrail"))).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(t.home->activityLog().isEmpty());
}
#endif

TEST(DraggingFiles, RedrawsOnlyOnAChange)
{
    TestHome t;
    QSignalSpy changed(t.home.get(), &DesktopHomeState::changed);
    t.home->setDraggingFiles(true);
    EXPECT_TRUE(t.home->folder().draggingFiles);
    ASSERT_TRUE(waitUntil([&] { return changed.count() == 1; }));
    t.home->setDraggingFiles(true);
    // Gives a repeated signal the chance to arrive before the count is checked; without this turn
    // of the loop a queued one could go unseen.
    QCoreApplication::processEvents();
    EXPECT_EQ(changed.count(), 1);
    t.home->setDraggingFiles(false);
    EXPECT_FALSE(t.home->folder().draggingFiles);
    ASSERT_TRUE(waitUntil([&] { return changed.count() == 2; }));

    t.home->dispose();
    // After dispose() the setter leaves the flag as it was, false.
    t.home->setDraggingFiles(true);
    EXPECT_FALSE(t.home->folder().draggingFiles);
}

}
}
