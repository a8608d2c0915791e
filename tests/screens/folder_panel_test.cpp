/*
 * Shows the transfer page and the drop zone as real widgets and checks what they display and
 * signal for a given state. The FolderPage tests write the controller's state through testAccess,
 * call redraw(), and then read labels, buttons and model roles; expected texts mostly come from
 * AppStrings, so a rewording does not break them. Clicks go to the widgets themselves and are
 * judged by the signals, recorded view events or log lines that follow. The Drop tests need no
 * TransferSection: they send drag events straight to a DropZone and record its two callbacks. Path
 * elision is checked on its own, with plain font metrics.
 */
#include "screens/drop_zone.h"
#include "screens/file_list_model.h"
#include "screens/file_list_view.h"
#include "screens/folder_panel.h"
#include "screens/elided_label.h"
#include "screens/panel_parts.h"
#include "screens/progress_strip.h"
#include "screens/screen_fixture.h"
#include "screens/transfer_section.h"
#include "support/home_state_test_access.h"

#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>

namespace dovetrail::test {
namespace {

// Holds a visible TransferSection on the fixture's state, signed in as member 7. Tests change that
// state first and redraw after; a widget read before the redraw still shows the old state.
class FolderPage : public ScreenTest {
protected:
    FolderPage()
    {
        // The same 7 is the uploader of mine.txt in ownAndOthers() and the member in the group
        // lists below. With another number here, no file would count as an own upload.
        testAccess(state()).session().memberId = 7;
        section = std::make_unique<TransferSection>(state());
        // The section is the receiver, so Qt drops the connection when the section is destroyed,
        // and a later change cannot call into a dead widget.
        QObject::connect(&state(), &DesktopHomeState::changed, section.get(), &TransferSection::refresh);
        // 1000 is above the 980 limit, so each test starts with the panels side by side. The
        // show() after it matters as well: isVisible() is false for every child of a window that
        // is not shown.
        section->resize(1000, 1100);
        section->show();
    }

    FolderPanel& panel() { return *section->folderPanel(); }
    FileListModel& model() { return *panel().fileModel(); }
    void ownAndOthers()
    {
        // The order counts: mine.txt becomes row 0 of the model and theirs.txt row 1, and the
        // tests address the rows by these numbers.
        testAccess(state()).folder().localFiles = {localFile(QStringLiteral("mine.txt"), 2048),
                                                   localFile(QStringLiteral("theirs.txt"))};
        // The last value is the uploader's member id. 7 equals the session's member and makes
        // mine.txt an own upload; 9 does not, so theirs.txt stays somebody else's file.
        testAccess(state()).folder().remoteFiles = {{1, QStringLiteral("mine.txt"), 7},
                                                    {2, QStringLiteral("theirs.txt"), 9}};
        redraw();
    }

    // Declared in the derived fixture, so it is destroyed before anything the base fixture owns.
    std::unique_ptr<TransferSection> section;
    const AppStrings en{QStringLiteral("en")};
};

// The limit belongs to the wide side: 980 still puts the panels next to each other, with the same
// top edge and equal widths, and 979 is the first width that stacks them.
TEST_F(FolderPage, PanelsStandSideBySideFrom980AndStackBelow)
{
    // A visible widget gets its resize event within resize() itself, so the layout can be read on
    // the next line without running the event loop.
    section->resize(980, 1100);
    EXPECT_TRUE(section->sideBySide());
    EXPECT_EQ(section->addFilesPanel()->y(), section->folderPanel()->y());
    EXPECT_EQ(section->addFilesPanel()->width(), section->folderPanel()->width());

    section->resize(979, 1400);
    EXPECT_FALSE(section->sideBySide());
    EXPECT_EQ(section->addFilesPanel()->x(), section->folderPanel()->x());
    EXPECT_GT(section->folderPanel()->y(), section->addFilesPanel()->y());
}

// Sync and download stay enabled without a group; pressing sync then only writes to the activity
// log, as SyncRunsUnderTheBusyGuard shows. Clean server, in contrast, is disabled until a group
// and a member with a fitting role are there.
TEST_F(FolderPage, WithoutAGroupOnlyChangeFolderIsDisabledAndThePromptsShow)
{
    EXPECT_FALSE(panel().changeFolderButton()->isEnabled());
    EXPECT_TRUE(panel().syncButton()->isEnabled());
    EXPECT_TRUE(panel().downloadButton()->isEnabled());
    EXPECT_FALSE(panel().cleanButton()->isEnabled());
    EXPECT_EQ(panel().pathField()->text(), en.folderPrepared());
    EXPECT_EQ(section->dropZone()->pathLabel()->text(), en.folderPrepared());

    // The role has outer blanks and a capital letter, and Clean server must come on all the same.
    // Comparing the raw text with a lower-case word would fail here.
    testAccess(state()).group().groupMembers = {{7, QStringLiteral(" Manager ")}};
    testAccess(state()).group().selectedGroupId = 3;
    testAccess(state()).folder().localFolderPath = QStringLiteral("/home/kim/Dovetrail/Design");
    redraw();
    EXPECT_TRUE(panel().cleanButton()->isEnabled());
    EXPECT_TRUE(panel().changeFolderButton()->isEnabled());
    EXPECT_EQ(panel().pathField()->text(), QStringLiteral("/home/kim/Dovetrail/Design"));
    // The drop zone repeats the panel's path, so both labels have to move from the prompt to the
    // folder in the same redraw.
    EXPECT_EQ(section->dropZone()->pathLabel()->text(), QStringLiteral("/home/kim/Dovetrail/Design"));
}

// A long path keeps its start and the group folder's name, cut in the middle; the whole path is
// the tooltip, and the folder opens from beside it.
TEST_F(FolderPage, LongFolderPathIsCutInTheMiddleAndOpensFromThePanel)
{
    // This test has set neither a group nor a path yet, so there is nothing to open and the button
    // stays hidden.
    EXPECT_FALSE(panel().openFolderButton()->isVisible());
    // The panels stacked, as in the window's first size.
    section->resize(900, 1400);
    const QString folder = QStringLiteral("/home/kim/Documents/Dovetrail/Quarterly planning and reviews/"
                                          "Shared with the design department/Projects of the second half/"
                                          "Everything about the launch/Design review 2024");
    testAccess(state()).group().selectedGroupId = 3;
    testAccess(state()).folder().localFolderPath = folder;
    redraw();
    ElidedLabel& path = *panel().pathField();
    // The checks below mean something only when the whole path is wider than the field. Should a
    // wider layout or smaller font make it fit, the test stops here instead of failing on a
    // missing ellipsis.
    ASSERT_GT(path.fontMetrics().horizontalAdvance(folder), path.contentsRect().width());
    const QStringList shown = path.shownLines();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_LT(shown[0].size(), folder.size());
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("/home/kim/"))) << shown[0].toStdString();
    // The ellipsis must stand directly before the last separator, which proves that the cut took
    // away folders in the middle and no letter of the group folder's name.
    EXPECT_TRUE(shown[0].endsWith(QStringLiteral("\u2026/Design review 2024"))) << shown[0].toStdString();
    EXPECT_EQ(path.toolTip(), folder);

    ASSERT_TRUE(panel().openFolderButton()->isVisible());
    EXPECT_EQ(panel().openFolderButton()->text(), en.openFolder());
    QTest::mouseClick(panel().openFolderButton(), Qt::LeftButton);
    // value(0) gives an empty string when no event was recorded, so a lost click fails the
    // comparison instead of reading past the list. toEncoded() writes the blanks as %20: "Design
    // review 2024" is expected as "Design%20review%202024".
    EXPECT_EQ(home.view.events.value(0), QStringLiteral("openUrl:") + QString::fromUtf8(QUrl::fromLocalFile(folder).toEncoded()));
}

// Needs the application object for its fonts but no fixture and no widget.
TEST(PathElision, KeepsTheStartAndTheLastFolderWhole)
{
    // The widths passed to elidePath are measured with these same metrics, so the expectations
    // hold even where Qt has to substitute another font.
    const QFontMetrics metrics(QFont(QStringLiteral("DejaVu Sans"), 12));
    const auto width = [&metrics](const char* text) { return metrics.horizontalAdvance(QString::fromUtf8(text)); };
    const QString windows = QStringLiteral("C:\\Users\\kim\\Documents\\Dovetrail\\Brand assets 2026");
    // The room equals the text's width exactly, and the path must come back untouched: the limit
    // itself still fits.
    EXPECT_EQ(elidePath(windows, metrics, width("C:\\Users\\kim\\Documents\\Dovetrail\\Brand assets 2026")), windows);
    // The room is that of a text which keeps "C:\Users\kim", but the check asks only for
    // "C:\Users" in front. How many further letters survive may vary; the last folder must be
    // whole.
    const QString cut = elidePath(windows, metrics, width("C:\\Users\\kim\u2026\\Brand assets 2026"));
    EXPECT_TRUE(cut.startsWith(QStringLiteral("C:\\Users"))) << cut.toStdString();
    EXPECT_TRUE(cut.endsWith(QStringLiteral("\u2026\\Brand assets 2026"))) << cut.toStdString();
    // A last folder wider than the room is cut in the middle, as a name without folders is.
    const QString narrow = elidePath(windows, metrics, width("Brand assets"));
    // 0x2026 is the ellipsis. The ending "26" comes from "2026", so a name that is cut itself
    // still keeps its tail and not just its beginning.
    EXPECT_TRUE(narrow.contains(QChar(0x2026)) && narrow.endsWith(QStringLiteral("26"))) << narrow.toStdString();
    // The ellipsis counts towards the width too, so the finished text, not merely the letters
    // kept, has to fit the room.
    EXPECT_LE(metrics.horizontalAdvance(narrow), width("Brand assets"));
}

TEST_F(FolderPage, BusyDisablesTheOperationsAndTheSelectionButNotChangeFolder)
{
    ownAndOthers();
    testAccess(state()).group().selectedGroupId = 3;
    // The owner role and the ticked path would enable Clean server, Delete selected and Clear
    // selection in an idle state. Without them the buttons would be disabled anyway and the loop
    // below would prove nothing about busy.
    testAccess(state()).group().groupMembers = {{7, QStringLiteral("owner")}};
    testAccess(state()).folder().selectedSyncedPaths = {QStringLiteral("mine.txt")};
    testAccess(state()).operation().busy = true;
    redraw();
    EXPECT_TRUE(panel().changeFolderButton()->isEnabled());
    EXPECT_EQ(panel().syncButton()->text(), en.syncing());
    for (QPushButton* button : {panel().syncButton(), panel().downloadButton(), panel().cleanButton(),
                                panel().deleteSelectedButton(), panel().clearSelectionButton()})
        EXPECT_FALSE(button->isEnabled()) << button->text().toStdString();
    // Clear selection is hidden only when nothing is ticked. Here one path is ticked, so the
    // button stays in its place, merely disabled.
    EXPECT_TRUE(panel().clearSelectionButton()->isVisible());

    QSignalSpy ticks(panel().fileList(), &FileListView::tickChanged);
    QSignalSpy taps(panel().fileList(), &FileListView::rowToggled);
    // visualRect() and the tick box rectangle are in viewport coordinates, and an item view takes
    // its mouse events through the viewport, so the clicks go there and not to the list widget.
    const QRect row = panel().fileList()->visualRect(model().index(0));
    QTest::mouseClick(panel().fileList()->viewport(), Qt::LeftButton, {}, FileListDelegate::tickBoxRect(row).center());
    QTest::mouseClick(panel().fileList()->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_TRUE(ticks.isEmpty());
    EXPECT_TRUE(taps.isEmpty());

    // The selection is left as it was and only busy is taken back, so the buttons that return were
    // held by the running operation alone. The 1 in the label is the single ticked path.
    testAccess(state()).operation().busy = false;
    redraw();
    EXPECT_EQ(panel().syncButton()->text(), en.syncNow());
    EXPECT_TRUE(panel().deleteSelectedButton()->isEnabled());
    EXPECT_EQ(panel().deleteSelectedButton()->text(), en.selectedDelete(1));
}

// The delete button keeps its place with a count of 0 and is disabled, while Clear selection
// disappears. The file count of 2 is independent of the ticks.
TEST_F(FolderPage, NothingTickedReadsZeroAndHidesClearSelection)
{
    ownAndOthers();
    EXPECT_EQ(panel().deleteSelectedButton()->text(), en.selectedDelete(0));
    EXPECT_FALSE(panel().deleteSelectedButton()->isEnabled());
    EXPECT_FALSE(panel().clearSelectionButton()->isVisible());
    EXPECT_EQ(panel().fileCountLabel()->text(), en.fileCount(2));
}

TEST_F(FolderPage, OnlyOwnUploadsCarryATickBoxAndReactToTaps)
{
    ownAndOthers();
    // An assertion, because the indexes below need both rows to exist.
    ASSERT_EQ(model().rowCount(), 2);
    // A plain QModelIndex is good only while the model keeps its rows. This one is read again at
    // the end of the test, after a redraw that leaves the file list alone.
    const QModelIndex mine = model().index(0);
    const QModelIndex theirs = model().index(1);
    EXPECT_TRUE(mine.data(FileListModel::OwnUploadRole).toBool());
    EXPECT_EQ(mine.data(FileListModel::SubtitleRole).toString(),
              en.syncedByMe(state().folder().localFiles[0].fullPath()));
    // 2048 / 1024 = 2, written with one decimal.
    EXPECT_EQ(mine.data(FileListModel::SizeRole).toString(), QStringLiteral("2.0 KB"));
    EXPECT_FALSE(theirs.data(FileListModel::OwnUploadRole).toBool());
    // A file of somebody else shows its bare path; an own one wraps the path in the "synced by me"
    // text checked above.
    EXPECT_EQ(theirs.data(FileListModel::SubtitleRole).toString(), state().folder().localFiles[1].fullPath());

    FileListView* list = panel().fileList();
    QSignalSpy ticks(list, &FileListView::tickChanged);
    QSignalSpy taps(list, &FileListView::rowToggled);
    // Four clicks follow, on the tick box and on the middle of each row. Only the first two may
    // signal, one tickChanged and one rowToggled, which is why each spy must hold exactly one
    // entry.
    const QRect mineRow = list->visualRect(mine);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, FileListDelegate::tickBoxRect(mineRow).center());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, mineRow.center());
    const QRect theirRow = list->visualRect(theirs);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, FileListDelegate::tickBoxRect(theirRow).center());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, theirRow.center());
    ASSERT_EQ(ticks.size(), 1);
    // The signal carries the file's path and the new state of the tick. The file was not ticked
    // before, so the state is true.
    EXPECT_EQ(ticks.front(), (QVariantList{QStringLiteral("mine.txt"), true}));
    ASSERT_EQ(taps.size(), 1);
    EXPECT_EQ(taps.front().front().toString(), QStringLiteral("mine.txt"));

    // Signed out of the member id: nothing is an own upload any more.
    testAccess(state()).session().memberId.reset();
    redraw();
    EXPECT_FALSE(mine.data(FileListModel::OwnUploadRole).toBool());
}

TEST_F(FolderPage, StorageFiguresAndTheUsageBar)
{
    // 1024 + 512 = 1536 bytes, which the first cell shows as 1.5 KB with 2 files. The local figure
    // is summed from the list; the group's and the account's are given as totals.
    testAccess(state()).folder().localFiles = {localFile(QStringLiteral("a"), 1024),
                                               localFile(QStringLiteral("b"), 512)};
    testAccess(state()).storage().groupUsedBytes = 1048576;
    testAccess(state()).storage().groupFileCount = 4;
    // Twice the quota: 2147483648 bytes against 1073741824. The row writes the true figures, 2.00
    // GB / 1.00 GB, though the bar cannot show more than full.
    testAccess(state()).storage().accountUsedBytes = 2147483648;
    testAccess(state()).storage().accountQuotaBytes = 1073741824;
    testAccess(state()).storage().accountFileCount = 9;
    redraw();
    const auto& cells = panel().storageSummary()->cells();
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0]->label()->text(), en.localStorage());
    EXPECT_EQ(cells[0]->value()->text(), QStringLiteral("1.5 KB \u00B7 2 files"));
    EXPECT_EQ(cells[1]->label()->text(), en.groupStorage());
    EXPECT_EQ(cells[1]->value()->text(), QStringLiteral("1.0 MB \u00B7 4 files"));
    EXPECT_EQ(panel().accountRow()->value()->text(), QStringLiteral("2.00 GB / 1.00 GB \u00B7 9 files"));
    EXPECT_EQ(panel().accountRow()->label()->text(), en.myStorage());
    // Used by quota would be 2.0 here; the ratio is held at 1.0 so the bar ends at its own edge.
    EXPECT_DOUBLE_EQ(panel().usageBar()->ratio(), 1.0);

    // A quota of zero must give an empty bar and not a division by zero.
    testAccess(state()).storage().accountQuotaBytes = 0;
    redraw();
    EXPECT_DOUBLE_EQ(panel().usageBar()->ratio(), 0.0);
}

// The counts follow the language in effect, one file in the singular in English.
TEST_F(FolderPage, StorageCountsAreCountedInEachLanguage)
{
    testAccess(state()).folder().localFiles = {localFile(QStringLiteral("a"), 1024)};
    // 33973862 / 1048576 is just under 32.4, so the cell has to round to 32.4 MB.
    testAccess(state()).storage().groupUsedBytes = 33973862;
    testAccess(state()).storage().groupFileCount = 40;
    testAccess(state()).storage().accountUsedBytes = 1024;
    testAccess(state()).storage().accountFileCount = 0;
    for (const char* code : {"en", "ja", "ko", "zh"}) {
        SCOPED_TRACE(code);
        const AppStrings strings(QString::fromLatin1(code));
        // The widgets follow the notifier while the expectations follow the local strings, so both
        // must get the same language before the redraw. The fixture's en would be wrong in three
        // of the four passes.
        appLocaleNotifier().setValue(AppLocale{strings.languageCode()});
        redraw();
        const auto& cells = panel().storageSummary()->cells();
        ASSERT_EQ(cells.size(), 2u);
        EXPECT_EQ(cells[0]->value()->text(), QStringLiteral("1.0 KB · ") + strings.fileCount(1));
        EXPECT_EQ(cells[1]->value()->text(), QStringLiteral("32.4 MB · ") + strings.fileCount(40));
        // This test sets no quota; the 1.00 GB is what the state holds from the start. A count of
        // zero is still written out.
        EXPECT_EQ(panel().accountRow()->value()->text(), QStringLiteral("1.0 KB / 1.00 GB · ") + strings.fileCount(0));
    }
}

TEST_F(FolderPage, EmptyFolderShowsItsMessageInsteadOfTheList)
{
    EXPECT_TRUE(panel().emptyLabel()->isVisible());
    EXPECT_EQ(panel().emptyLabel()->text(), en.noLocalFiles());
    testAccess(state()).folder().localFiles = {localFile(QStringLiteral("a"))};
    redraw();
    EXPECT_FALSE(panel().emptyLabel()->isVisible());
    EXPECT_TRUE(panel().fileList()->isVisible());
}

// Ticks and log lines must reach the list as dataChanged. A reset would make the view drop its
// current row and selection each time something unrelated changes.
TEST_F(FolderPage, OnlyANewFileListResetsTheModel)
{
    ownAndOthers();
    // The spies start after ownAndOthers(), whose own filling of the model must not be counted.
    QSignalSpy resets(&model(), &QAbstractItemModel::modelReset);
    QSignalSpy changes(&model(), &QAbstractItemModel::dataChanged);
    testAccess(state()).folder().selectedSyncedPaths = {QStringLiteral("mine.txt")};
    // A log line has nothing to do with the files. Together with the redraw it must add no second
    // dataChanged to the one caused by the tick.
    state().log(QStringLiteral("line"));
    redraw();
    EXPECT_EQ(resets.size(), 0);
    EXPECT_EQ(changes.size(), 1);
    EXPECT_TRUE(model().index(0).data(FileListModel::SelectedRole).toBool());

    // The same names and sizes are assigned once more, and a reset is still expected, so comparing
    // names and sizes would not be enough to tell a new list.
    testAccess(state()).folder().localFiles = {localFile(QStringLiteral("mine.txt"), 2048),
                                               localFile(QStringLiteral("theirs.txt"))};
    redraw();
    EXPECT_EQ(resets.size(), 1);
}

TEST_F(FolderPage, SyncRunsUnderTheBusyGuard)
{
    // Without a group the operation only logs why it cannot run.
    QTest::mouseClick(panel().syncButton(), Qt::LeftButton);
    // Both conditions are needed: busy is false before the operation starts as well as after it
    // ends, and the log line tells the two apart.
    ASSERT_TRUE(waitUntil([&] { return state().activityLog().size() == 1 && !state().operation().busy; }));
    EXPECT_TRUE(notices().isEmpty());
}

// A running operation shows its bar, its line and Stop under the buttons, in the language in
// effect; none shows while none runs.
TEST_F(FolderPage, ProgressAndStopInEachLanguage)
{
    ProgressStrip& strip = *panel().progressStrip();
    EXPECT_FALSE(strip.isVisible());

    testAccess(state()).operation().busy = true;
    // Fields left out of a designated initialiser keep their defaults, and those given must follow
    // the order of their declaration.
    testAccess(state()).operation().progress = OperationProgress{.phase = OperationProgress::Phase::uploading,
                                                                 .filesDone = 3,
                                                                 .filesTotal = 12,
                                                                 .bytesDone = 1536,
                                                                 .bytesTotal = 4096,
                                                                 .currentFile = QStringLiteral("docs\\a.txt")};
    // The phase's words belong to the progress line alone; the catalogue has no key for them.
    const struct {
        const char* code;
        const char* phase;
    } languages[] = {
        {"en", "Uploading"},
        {"ja", "アップロード中"},
        {"ko", "업로드 중"},
        {"zh", "正在上传"},
    };
    for (const auto& language : languages) {
        SCOPED_TRACE(language.code);
        const AppStrings strings(QString::fromLatin1(language.code));
        appLocaleNotifier().setValue(AppLocale{strings.languageCode()});
        // The pass before ended with a stop requested, so the flag is taken back before the Stop
        // button is checked in the next language.
        testAccess(state()).operation().stopRequested = false;
        redraw();
        EXPECT_TRUE(strip.isVisible());
        // The line is built as phase, files, bytes and current file: 1536 of 4096 bytes reads 1.5
        // KB / 4.0 KB, and the backslash in the file's path is shown as it is.
        EXPECT_EQ(strip.line()->text(), QString::fromUtf8(language.phase) + u' ' + strings.filesOfTotal(3, 12)
                                            + QStringLiteral(" · 1.5 KB / 4.0 KB · docs\\a.txt"));
        // The bar follows the bytes, 1536 / 4096 = 0.375. By files it would be 3 / 12 = 0.25.
        EXPECT_DOUBLE_EQ(strip.bar()->ratio(), 0.375);
        EXPECT_EQ(strip.stopButton()->text(), strings.stop());
        EXPECT_TRUE(strip.stopButton()->isEnabled());

        // Once a stop is requested the button changes its text and goes disabled, so it cannot be
        // pressed a second time while the operation is still ending.
        testAccess(state()).operation().stopRequested = true;
        redraw();
        EXPECT_EQ(strip.stopButton()->text(), strings.stopping());
        EXPECT_FALSE(strip.stopButton()->isEnabled());
    }

    // Before a plan starts there is only the phase, and the bar stays empty.
    appLocaleNotifier().setValue(AppLocale{QStringLiteral("en")});
    testAccess(state()).operation().stopRequested = false;
    // No totals are given here, so the line has neither a file count nor bytes, and the ratio must
    // come out as 0.0 without dividing by a total.
    testAccess(state()).operation().progress = OperationProgress{.phase = OperationProgress::Phase::scanning};
    redraw();
    EXPECT_EQ(strip.line()->text(), QStringLiteral("Scanning"));
    EXPECT_DOUBLE_EQ(strip.bar()->ratio(), 0.0);

    testAccess(state()).operation().progress.reset();
    testAccess(state()).operation().busy = false;
    redraw();
    EXPECT_FALSE(strip.isVisible());
}

// The strip on another group's page names the group the operation works on, as the operation took
// it when it started; on its own group's page it names none.
TEST_F(FolderPage, ProgressOnAnotherGroupsPageNamesItsGroup)
{
    ProgressStrip& strip = *panel().progressStrip();
    testAccess(state()).operation().busy = true;
    testAccess(state()).group().selectedGroupId = 3;
    testAccess(state()).group().selectedGroupName = QStringLiteral("Design");
    // The operation's group 3 equals the selected one, so the line starts with the phase. Without
    // byte totals it stops after the file count, 0 of 1.
    testAccess(state()).operation().progress = OperationProgress{.phase = OperationProgress::Phase::downloading,
                                                                 .filesTotal = 1,
                                                                 .operation = MemberOperation::download,
                                                                 .groupId = 3,
                                                                 .groupName = QStringLiteral("Design")};
    redraw();
    EXPECT_EQ(strip.line()->text(), QStringLiteral("Downloading ") + en.filesOfTotal(0, 1));

    // Only the selection moves; the operation's own record still says group 3. The name in the
    // line must therefore come from that record, since the selected name is now "Field reports".
    testAccess(state()).group().selectedGroupId = 4;
    testAccess(state()).group().selectedGroupName = QStringLiteral("Field reports");
    // The phase's words, as in the progress line above.
    const struct {
        const char* code;
        const char* phase;
    } languages[] = {
        {"en", "Downloading"},
        {"ja", "ダウンロード中"},
        {"ko", "다운로드 중"},
        {"zh", "正在下载"},
    };
    for (const auto& language : languages) {
        SCOPED_TRACE(language.code);
        const AppStrings strings(QString::fromLatin1(language.code));
        appLocaleNotifier().setValue(AppLocale{strings.languageCode()});
        redraw();
        EXPECT_EQ(strip.line()->text(), strings.progressGroup(QStringLiteral("Design")) + QStringLiteral(" · ")
                                            + QString::fromUtf8(language.phase) + u' ' + strings.filesOfTotal(0, 1));
        EXPECT_EQ(strip.line()->toolTip(), strip.line()->text());
    }
}

// The zone does not have an owner here. Its two callbacks only append to lists, so a test can
// check how often each one ran and with what.
class Drop : public ScreenTest {
protected:
    // The lists the callbacks write to are declared before zone, so they exist before it is built
    // and outlive it. Keep that order when adding members.
    Drop() : zone(DropZoneActions{[this](bool on) { dragging << on; }, [this](QStringList files) { imports << files; }})
    {
        zone.resize(400, 220);
        zone.show();
        // The paths are never created on disk; the zone has to pass on what the URLs say.
        mime.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt")), QUrl::fromLocalFile(QStringLiteral("/tmp/b.txt"))});
    }

    void enter()
    {
        // The event only borrows the mime data, which therefore is a member of the fixture and not
        // a local of the caller. sendEvent() delivers at once, so the answer can be read right
        // after it.
        QDragEnterEvent event(QPoint(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&zone, &event);
        accepted = event.isAccepted();
    }

    QList<bool> dragging;
    QList<QStringList> imports;
    QMimeData mime;
    DropZone zone;
    bool accepted = false;
};

TEST_F(Drop, EnteringAndLeavingTurnsTheHighlightOnAndOffWithoutImporting)
{
    enter();
    EXPECT_TRUE(accepted);
    EXPECT_EQ(dragging, QList<bool>{true});
    // Entering only reports through the callback. The test then plays the owner and hands the
    // state back with setState(), which is what moves the highlight and the message.
    zone.setState(true, std::nullopt);
    EXPECT_TRUE(waitUntil([&] { return zone.highlight() == 1.0; }));
    EXPECT_EQ(zone.messageLabel()->text(), AppStrings(QStringLiteral("en")).dropToAdd());

    QDragLeaveEvent leave;
    QApplication::sendEvent(&zone, &leave);
    // The extra parentheses keep the preprocessor from taking the comma inside the braces as a
    // separator between macro arguments.
    EXPECT_EQ(dragging, (QList<bool>{true, false}));
    zone.setState(false, std::nullopt);
    EXPECT_TRUE(waitUntil([&] { return zone.highlight() == 0.0; }));
    EXPECT_EQ(zone.messageLabel()->text(), AppStrings(QStringLiteral("en")).dragFiles());
    EXPECT_TRUE(imports.isEmpty());
}

TEST_F(Drop, ADropEndsTheHighlightThenImportsTheFiles)
{
    enter();
    // Qt sends no leave event after a drop, so the drop itself has to report the end of dragging;
    // otherwise the highlight would stay on.
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&zone, &drop);
    EXPECT_EQ(dragging, (QList<bool>{true, false}));
    // Both files come in a single call, in the order of their URLs.
    ASSERT_EQ(imports.size(), 1);
    EXPECT_EQ(imports.front(), (QStringList{QStringLiteral("/tmp/a.txt"), QStringLiteral("/tmp/b.txt")}));

    // Plain text carries no URLs, so the drag must be refused. The list of dragging reports stays
    // at the two entries from the drop above, so no highlight was asked for either.
    QMimeData text;
    text.setText(QStringLiteral("not files"));
    QDragEnterEvent event(QPoint(20, 20), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&zone, &event);
    EXPECT_FALSE(event.isAccepted());
    EXPECT_EQ(dragging.size(), 2);
}

}
}
