/*
 * Drives the folder page with mouse clicks and compares three views of a group's files: the local
 * disk, the server's list and the rows on the page. The tests share one order: put files in place,
 * open the app, sign in, then click. An operation starts with a click and is awaited with
 * finished(), and after that the disk, the server and the labels are read. ASSERT guards steps
 * that later lines depend on, while EXPECT lets a test go on and report further differences.
 */
#include "flows/flow_fixture.h"

#include "screens/elided_label.h"
#include "screens/log_panel.h"
#include "screens/nav_button.h"

#include <QLabel>

#include <gmock/gmock.h>

namespace dovetrail::test {
namespace {

using testing::UnorderedElementsAre;

// Two local files go up and Lee's server file comes down, so the expected numbers change along the
// way: two rows and two uploads at first, three server paths after the sync, three files in the
// download line.
TEST_F(UserFlow, PickingAGroupListsItsFilesAndSyncUploadsThem)
{
    writeFile(designFile(QStringLiteral("plan.txt")), "plan v1");
    writeFile(designFile(QStringLiteral("docs\\notes.md")), "notes");
    // Lee's file starts on the server and not on the disk, so it is missing from the rows until
    // the download.
    service.addFile(designFolderId, QStringLiteral("from-lee.txt"), lee, "from lee");
    // A fatal failure inside a helper returns from that helper alone; the wrapper makes it end the
    // test as well, before later steps use a window that did not open.
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(signIn(QStringLiteral("kim"), QStringLiteral("kim-pass"), QStringLiteral("Kim")));

    // Signing in opened the first listed group, whose folder is empty.
    EXPECT_EQ(state().group().selectedGroupId, inbox);
    EXPECT_EQ(folder().pathField()->text(), groupFolder(inbox));
    EXPECT_TRUE(folder().emptyLabel()->isVisible());
    EXPECT_EQ(folder().emptyLabel()->text(), en.noLocalFiles());

    // The lookup gives null when the tree has no such item, and the next line hands the result
    // straight to a click.
    ASSERT_NE(treeItem(QStringLiteral("Design")), nullptr);
    QTest::mouseClick(treeItem(QStringLiteral("Design")), Qt::LeftButton);
    // The group is ready once its members are in, the last step of preparing it.
    ASSERT_TRUE(waitUntil([&] { return state().group().groupMembers.size() == 2 && rows().size() == 2; }));
    // The wait above watches the state and the row list, not the widgets. Running the pending
    // events lets the tree and the labels catch up before they are read.
    QApplication::processEvents();
    EXPECT_TRUE(treeItem(QStringLiteral("Design"))->selected());
    EXPECT_FALSE(treeItem(QStringLiteral("Inbox"))->selected());
    EXPECT_EQ(folder().pathField()->text(), groupFolder(design));
    // The order of the rows is left open here, while the server's paths are compared as an ordered
    // list further down.
    EXPECT_THAT(rows(), UnorderedElementsAre(QStringLiteral("plan.txt"), QStringLiteral("docs\\notes.md")));
    EXPECT_EQ(folder().fileCountLabel()->text(), en.fileCount(2));
    EXPECT_FALSE(folder().emptyLabel()->isVisible());
    // Not uploaded yet: nothing to tick.
    EXPECT_FALSE(hasTickBox(QStringLiteral("plan.txt")));
    // A file that is not uploaded has its plain local path as subtitle; after the sync the same
    // role gives the syncedByMe text around that path.
    EXPECT_EQ(rowOf(QStringLiteral("plan.txt")).data(FileListModel::SubtitleRole).toString(),
              designFile(QStringLiteral("plan.txt")));

    // While the (slowed) first upload runs, the page shows the operation as running. Uploads are
    // sent as PUT; the check after the sync makes sure the slowed request was one of them.
    Fault slowUpload;
    slowUpload.kind = Fault::Kind::Delay;
    slowUpload.delay = 1s;
    slowUpload.times = 1;
    // The fault has to be in place before the click, or the first upload could be through before
    // it applies.
    service.injectFault(QStringLiteral("PUT"), QStringLiteral("/sync/files"), slowUpload);
    QTest::mouseClick(folder().syncButton(), Qt::LeftButton);
    // Once this text shows, the four checks below run without waiting, so they rely on the
    // one-second delay to find the operation still running.
    ASSERT_TRUE(waitUntil([&] { return folder().syncButton()->text() == en.syncing(); }));
    EXPECT_FALSE(folder().syncButton()->isEnabled());
    EXPECT_FALSE(folder().downloadButton()->isEnabled());
    EXPECT_FALSE(folder().cleanButton()->isEnabled());
    EXPECT_TRUE(folder().changeFolderButton()->isEnabled());
    // Kept in a variable because the same text is expected in three places: the awaited line, the
    // status label and the top entry of the activity page.
    const QString synced = syncedLine(2, 2, 2);
    ASSERT_TRUE(finished(synced, 0));
    EXPECT_EQ(service.requests(QStringLiteral("PUT"), QStringLiteral("/sync/files")).size(), 2u);
    EXPECT_EQ(serverPaths(), (QStringList{QStringLiteral("docs\\notes.md"), QStringLiteral("from-lee.txt"),
                                          QStringLiteral("plan.txt")}));
    const auto plan = serverFile(QStringLiteral("plan.txt"));
    ASSERT_TRUE(plan.has_value());
    EXPECT_EQ(plan->bytes, QByteArray("plan v1"));
    EXPECT_EQ(plan->uploaderId, kim);
    EXPECT_EQ(serverFile(QStringLiteral("docs\\notes.md"))->bytes, QByteArray("notes"));
    // The tick box was absent before the sync; it appears now that the server holds the file with
    // Kim as its uploader.
    EXPECT_TRUE(hasTickBox(QStringLiteral("plan.txt")));
    EXPECT_TRUE(hasTickBox(QStringLiteral("docs\\notes.md")));
    EXPECT_EQ(rowOf(QStringLiteral("plan.txt")).data(FileListModel::SubtitleRole).toString(),
              en.syncedByMe(designFile(QStringLiteral("plan.txt"))));
    EXPECT_EQ(folder().statusLabel()->text(), synced);
    EXPECT_EQ(folder().syncButton()->text(), en.syncNow());
    EXPECT_TRUE(folder().syncButton()->isEnabled());

    // The activity page shows the outcome on top.
    QTest::mouseClick(rail().navButtons()[1], Qt::LeftButton);
    // The panel comes into being after the click on the rail, and the next line dereferences it.
    ASSERT_TRUE(waitUntil([&] { return home().shell()->logPanel() != nullptr; }));
    const QAbstractItemModel* lines = home().shell()->logPanel()->list()->model();
    ASSERT_GT(lines->rowCount(), 0);
    // Seven characters stand ahead of the message in a line; mid(7) drops them so that the rest
    // can equal the outcome text.
    EXPECT_EQ(lines->index(0, 0).data().toString().mid(7), synced);
    QTest::mouseClick(rail().navButtons()[0], Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return home().shell()->transferSection() != nullptr; }));

    // Lee's file comes down with the rest and shows without a tick box: tapping it selects nothing.
    QTest::mouseClick(folder().downloadButton(), Qt::LeftButton);
    // The count covers the whole server list: plan.txt and docs\notes.md, already on the disk,
    // plus from-lee.txt.
    ASSERT_TRUE(finished(downloadedLine(3), 0));
    EXPECT_EQ(readAll(designFile(QStringLiteral("from-lee.txt"))), QByteArray("from lee"));
    ASSERT_TRUE(rowOf(QStringLiteral("from-lee.txt")).isValid());
    EXPECT_FALSE(hasTickBox(QStringLiteral("from-lee.txt")));
    EXPECT_EQ(rowOf(QStringLiteral("from-lee.txt")).data(FileListModel::SubtitleRole).toString(),
              designFile(QStringLiteral("from-lee.txt")));
    // Both ways of selecting are tried: true aims at the tick box, false at the row itself.
    ASSERT_NO_FATAL_FAILURE(clickRow(QStringLiteral("from-lee.txt"), true));
    ASSERT_NO_FATAL_FAILURE(clickRow(QStringLiteral("from-lee.txt"), false));
    EXPECT_TRUE(state().folder().selectedSyncedPaths.isEmpty());
    EXPECT_FALSE(folder().deleteSelectedButton()->isEnabled());
    EXPECT_EQ(serverFile(QStringLiteral("from-lee.txt"))->uploaderId, lee);
}

// Three rows are clicked but two get selected, because Lee's file cannot be ticked. The same
// selection is first cancelled and then confirmed, which takes the server from three files to one
// while the disk keeps its three.
TEST_F(UserFlow, DeletingTickedFilesRemovesThemFromTheServerOnly)
{
    seedSynced(QStringLiteral("plan.txt"), kim, "plan");
    seedSynced(QStringLiteral("docs\\notes.md"), kim, "notes");
    seedSynced(QStringLiteral("from-lee.txt"), lee, "from lee");
    // Comes before open(), so that signing in lands in the Design group without a click in the
    // tree.
    startInDesign();
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(signIn(QStringLiteral("kim"), QStringLiteral("kim-pass"), QStringLiteral("Kim")));
    ASSERT_EQ(rows().size(), 3);
    EXPECT_EQ(folder().deleteSelectedButton()->text(), en.selectedDelete(0));
    EXPECT_FALSE(folder().deleteSelectedButton()->isEnabled());

    // One by its tick box, one by tapping its row.
    ASSERT_NO_FATAL_FAILURE(clickRow(QStringLiteral("plan.txt"), true));
    ASSERT_NO_FATAL_FAILURE(clickRow(QStringLiteral("docs\\notes.md"), false));
    ASSERT_NO_FATAL_FAILURE(clickRow(QStringLiteral("from-lee.txt"), true));
    EXPECT_EQ(state().folder().selectedSyncedPaths,
              (QSet<QString>{QStringLiteral("plan.txt"), QStringLiteral("docs\\notes.md")}));
    EXPECT_TRUE(rowOf(QStringLiteral("plan.txt")).data(FileListModel::SelectedRole).toBool());
    EXPECT_EQ(folder().deleteSelectedButton()->text(), en.selectedDelete(2));
    EXPECT_TRUE(folder().deleteSelectedButton()->isEnabled());
    EXPECT_TRUE(folder().clearSelectionButton()->isVisible());

    // Cancelled: nothing changes and the ticks stay.
    QTest::mouseClick(folder().deleteSelectedButton(), Qt::LeftButton);
    ASSERT_NO_FATAL_FAILURE(answerConfirmation(deleteTitle, false));
    ASSERT_TRUE(finished(deleteCancelled, 0));
    EXPECT_EQ(serverPaths().size(), 3);
    // The page enables its buttons again at its next redraw, a turn after the operation ends.
    ASSERT_TRUE(waitUntil([&] { return folder().deleteSelectedButton()->isEnabled(); }));
    EXPECT_EQ(folder().deleteSelectedButton()->text(), en.selectedDelete(2));

    QTest::mouseClick(folder().deleteSelectedButton(), Qt::LeftButton);
    ASSERT_NO_FATAL_FAILURE(answerConfirmation(deleteTitle, true));
    ASSERT_TRUE(finished(deletedLine(2), 0));
    EXPECT_EQ(serverPaths(), QStringList{QStringLiteral("from-lee.txt")});
    EXPECT_EQ(readAll(designFile(QStringLiteral("plan.txt"))), QByteArray("plan"));
    EXPECT_EQ(readAll(designFile(QStringLiteral("docs\\notes.md"))), QByteArray("notes"));
    // The rows follow the local files, which are untouched; what goes away is the tick box, since
    // plan.txt and docs\notes.md no longer have a server copy.
    EXPECT_EQ(rows().size(), 3);
    EXPECT_FALSE(hasTickBox(QStringLiteral("plan.txt")));
    EXPECT_FALSE(hasTickBox(QStringLiteral("docs\\notes.md")));
    EXPECT_TRUE(state().folder().selectedSyncedPaths.isEmpty());
    EXPECT_EQ(folder().deleteSelectedButton()->text(), en.selectedDelete(0));
    EXPECT_FALSE(folder().deleteSelectedButton()->isEnabled());
    EXPECT_FALSE(folder().clearSelectionButton()->isVisible());
    EXPECT_EQ(folder().statusLabel()->text(), deletedLine(2));
}

TEST_F(UserFlow, DownloadRestoresAFileDeletedLocally)
{
    seedSynced(QStringLiteral("plan.txt"), kim, "plan from the server");
    seedSynced(QStringLiteral("notes.md"), kim, "notes");
    startInDesign();
    // A watch that reacts quickly, so the deletion shows in the list by itself.
    ASSERT_NO_FATAL_FAILURE(open({200ms, 2s}));
    ASSERT_NO_FATAL_FAILURE(signIn(QStringLiteral("kim"), QStringLiteral("kim-pass"), QStringLiteral("Kim")));
    ASSERT_EQ(rows().size(), 2);

    ASSERT_TRUE(QFile::remove(designFile(QStringLiteral("plan.txt"))));
    // No button is pressed here: the row has to vanish through the folder watch, so the test waits
    // for it.
    ASSERT_TRUE(waitUntil([&] { return !rowOf(QStringLiteral("plan.txt")).isValid(); }));
    EXPECT_EQ(folder().fileCountLabel()->text(), en.fileCount(1));

    QTest::mouseClick(folder().downloadButton(), Qt::LeftButton);
    // Two and not one: the line counts both server files, although just plan.txt was missing.
    ASSERT_TRUE(finished(downloadedLine(2), 0));
    EXPECT_EQ(readAll(designFile(QStringLiteral("plan.txt"))), QByteArray("plan from the server"));
    // The bytes are already on the disk at this point, but the list may follow a little later.
    ASSERT_TRUE(waitUntil([&] { return rowOf(QStringLiteral("plan.txt")).isValid(); }));
    EXPECT_TRUE(hasTickBox(QStringLiteral("plan.txt")));
    EXPECT_EQ(folder().fileCountLabel()->text(), en.fileCount(2));
    // The local deletion was not carried over to the server, which is why the download could bring
    // the file back.
    EXPECT_EQ(serverPaths(), (QStringList{QStringLiteral("notes.md"), QStringLiteral("plan.txt")}));
}

// The server holds plan.txt and old.txt, the disk just plan.txt, so cleaning removes one file.
// That file was uploaded by Lee, so this goes further than deleting ticked files, where Lee's
// files cannot be selected.
TEST_F(UserFlow, CleaningTheServerAsOwnerRemovesFilesMissingLocally)
{
    seedSynced(QStringLiteral("plan.txt"), kim, "plan");
    service.addFile(designFolderId, QStringLiteral("old.txt"), lee, "old");
    startInDesign();
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(signIn(QStringLiteral("kim"), QStringLiteral("kim-pass"), QStringLiteral("Kim")));
    EXPECT_EQ(rows(), QStringList{QStringLiteral("plan.txt")});
    ASSERT_TRUE(folder().cleanButton()->isEnabled());

    QTest::mouseClick(folder().cleanButton(), Qt::LeftButton);
    ASSERT_NO_FATAL_FAILURE(answerConfirmation(cleanTitle, true));
    ASSERT_TRUE(finished(cleanedLine(1), 0));
    EXPECT_EQ(serverPaths(), QStringList{QStringLiteral("plan.txt")});
    EXPECT_EQ(rows(), QStringList{QStringLiteral("plan.txt")});
    EXPECT_EQ(readAll(designFile(QStringLiteral("plan.txt"))), QByteArray("plan"));
    EXPECT_EQ(folder().statusLabel()->text(), cleanedLine(1));
    // The app's own count has to drop from two to one as well, not just the server's list.
    EXPECT_EQ(state().storage().groupFileCount, 1);
}

}
}
