/*
 * Drives a LogPanel with synthetic mouse, key and context-menu events and checks what it shows,
 * selects and copies. Lines enter through the controller's log() or showUserMessage(); the changed
 * signal refreshes the panel, and settle() runs the event loop before the list is read. One
 * fixture uses the base controller, another builds a second controller that has a log directory,
 * and a third adds two prepared lines for the text selection and menu tests. Interface texts are
 * compared with AppStrings for the same language code, so the checks follow the translations.
 */
#include "screens/log_panel.h"
#include "screens/screen_fixture.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>
#include <utility>

namespace dovetrail::test {
namespace {

class Activity : public ScreenTest {
protected:
    // The panel is a member of the derived fixture, so it is destroyed before the base's
    // controller that it was built on.
    Activity() : panel(state())
    {
        // With this connection a test needs to do no more than change the state and call settle().
        QObject::connect(&state(), &DesktopHomeState::changed, &panel, &LogPanel::refresh);
        // The scrolling test depends on this size: it presses at y 300 of the viewport and needs
        // 60 lines to overflow it.
        panel.resize(700, 520);
        // isVisible() is true for a child only while its ancestors are shown, so the visibility
        // checks need the panel on screen.
        panel.show();
    }

    LogPanel panel;
};

TEST_F(Activity, EmptyLogShowsOnlyThePlaceholder)
{
    EXPECT_TRUE(panel.placeholder()->isVisible());
    EXPECT_FALSE(panel.list()->isVisible());
    // A visible label without text would still leave the page blank, so the text is checked too.
    EXPECT_FALSE(panel.placeholder()->text().isEmpty());
}

TEST_F(Activity, WithoutALogFolderThereIsNoLinkToIt)
{
    EXPECT_FALSE(panel.openFolder()->isVisible());
}

// The page of a controller that keeps a log file: the link names the folder in the interface
// language and opens it, made if missing, with the operating system.
class ActivityWithLogFile : public ScreenTest {
protected:
    ActivityWithLogFile()
    {
        // The second controller takes over the fixture's services with just the log directory
        // changed, so what it asks of the view still lands in home.view.events.
        HomeServices services = home.services();
        services.logDirectory = logFolder;
        logging = std::make_unique<DesktopHomeState>(services);
        // No changed signal is connected here; a test that switches the language calls refresh()
        // itself.
        panel = std::make_unique<LogPanel>(*logging);
        panel->resize(700, 520);
        panel->show();
    }

    // The order of these members matters: logFolder is built from logRoot, and destruction runs
    // backwards, so the panel goes before its controller and the controller before the temporary
    // folder is removed.
    QTemporaryDir logRoot;
    const QString logFolder = logRoot.filePath(QStringLiteral("logs"));
    std::unique_ptr<DesktopHomeState> logging;
    std::unique_ptr<LogPanel> panel;
};

// Tab, coming to the page, meets the link beside the title before the lines below it.
TEST_F(ActivityWithLogFile, TabReachesTheLinkBeforeTheLines)
{
    QList<QWidget*> chain;
    // The focus chain is a ring, so the walk ends when it is back at the panel. Other widgets may
    // stand between the two recorded ones; the comparison checks their order and that neither is
    // missing.
    for (QWidget* w = panel->nextInFocusChain(); w != panel.get(); w = w->nextInFocusChain()) {
        if (w == panel->openFolder() || w == panel->list())
            chain << w;
    }
    EXPECT_EQ(chain, (QList<QWidget*>{panel->openFolder(), panel->list()}));
}

TEST_F(ActivityWithLogFile, LinkOpensTheLogFolderInEveryLanguage)
{
    QPushButton* link = panel->openFolder();
    for (const char* code : {"en", "ko", "ja", "zh"}) {
        appLocaleNotifier().setValue(AppLocale{QString::fromLatin1(code)});
        panel->refresh();
        EXPECT_TRUE(link->isVisible()) << code;
        EXPECT_EQ(link->text(), AppStrings(QString::fromLatin1(code)).openLogFolder()) << code;
    }
    QTest::mouseClick(link, Qt::LeftButton);
    // The whole event list is compared, so the four language changes and refreshes before the
    // click must not have opened anything.
    EXPECT_EQ(home.view.events, QStringList{QStringLiteral("openUrl:")
                                            + QString::fromUtf8(QUrl::fromLocalFile(logFolder).toEncoded())});
    EXPECT_TRUE(QFileInfo(logFolder).isDir());
}

TEST_F(Activity, NewLinesAppearOnTopWhileThePageIsShown)
{
    state().log(QStringLiteral("first"));
    // Settling between the two lines makes the second one arrive in a list that already shows the
    // first.
    settle();
    state().log(QStringLiteral("second"));
    settle();
    EXPECT_FALSE(panel.placeholder()->isVisible());
    ASSERT_EQ(panel.list()->model()->rowCount(), 2);
    // endsWith() passes over the time that stands before the message.
    EXPECT_TRUE(panel.list()->model()->index(0, 0).data().toString().endsWith(QStringLiteral("second")));
    EXPECT_TRUE(panel.list()->model()->index(1, 0).data().toString().endsWith(QStringLiteral("first")));
}

// A notice's line carries the mark of the interface language after its time, set apart in its
// own type; the line logged before it carries none.
TEST_F(Activity, NoticeLinesAreMarkedInEveryLanguage)
{
    state().log(QStringLiteral("scan done"));
    state().showUserMessage(QStringLiteral("Enter an ID"));
    settle();
    // The model is fetched once and read after four refreshes, so the list has to keep the same
    // model object.
    QAbstractItemModel* model = panel.list()->model();
    for (const char* code : {"en", "ko", "ja", "zh"}) {
        const QString mark = u'[' + AppStrings(QString::fromLatin1(code)).logNoticeMark() + u']';
        // Both lines were logged under English, so the mark must follow the current language at a
        // refresh and not stay as it was at logging time.
        appLocaleNotifier().setValue(AppLocale{QString::fromLatin1(code)});
        panel.refresh();
        ASSERT_EQ(model->rowCount(), 2) << code;
        EXPECT_EQ(model->index(0, 0).data().toString(), QStringLiteral("09:05  ") + mark + QStringLiteral(" Enter an ID"))
            << code;
        // The point holds the mark's start and length. "09:05  " is five characters and two
        // spaces, so the mark starts at 7; the length includes both brackets.
        EXPECT_EQ(model->index(0, 0).data(noticeMarkRole).toPoint(), QPoint(7, static_cast<int>(mark.size()))) << code;
        EXPECT_EQ(model->index(1, 0).data().toString(), QStringLiteral("09:05  scan done")) << code;
        EXPECT_FALSE(model->index(1, 0).data(noticeMarkRole).isValid()) << code;
    }
}

TEST_F(Activity, MarkedLinesAreCopiedInListOrder)
{
    for (const char* line : {"one", "two", "three"})
        state().log(QString::fromLatin1(line));
    settle();
    QListView* list = panel.list();
    // Newest first, the rows read three, two, one. Row 2 is clicked before row 0, yet the copy
    // must begin with "three": list order counts, not click order.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(2, 0)).center());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      list->visualRect(list->model()->index(0, 0)).center());
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("09:05  three\n09:05  one"));
}

TEST_F(Activity, DraggingTheListWithTheMouseScrollsIt)
{
    for (int i = 0; i < 60; ++i)
        state().log(QStringLiteral("line %1").arg(i));
    settle();
    QListView* list = panel.list();
    QScrollBar* bar = list->verticalScrollBar();
    // The scroll range depends on the layout of the rows, so it is waited for; without a range the
    // drag could not move anything.
    ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 0; }));
    ASSERT_EQ(bar->value(), 0);
    QWidget* viewport = list->viewport();
    const QPoint start(100, 300);
    QTest::mousePress(viewport, Qt::LeftButton, {}, start);
    // Ten moves of 20 pixels go up from y 300 to y 100, a drag of 200 pixels.
    for (int step = 1; step <= 10; ++step) {
        // The event is built by hand so that it reports the left button as held during the move.
        QMouseEvent move(QEvent::MouseMove, QPointF(start - QPoint(0, step * 20)), viewport->mapToGlobal(QPointF(start - QPoint(0, step * 20))),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
    }
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, start - QPoint(0, 200));
    // One pixel of drag is one unit of the scroll bar, cut off at the bar's maximum if the range
    // is shorter than 200.
    EXPECT_EQ(bar->value(), std::min(200, bar->maximum()));
}

// Presses at from, moves sideways in steps to to, releases there.
void dragAcross(QWidget* viewport, QPoint from, QPoint to)
{
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    for (int step = 1; step <= 10; ++step) {
        // Dividing a QPoint by a real number rounds to whole pixels: step 3 of a 105-pixel drag is
        // 31.5, so 32 pixels along. Step 10 lands exactly on the end point.
        const QPointF at = from + (to - from) * step / 10.0;
        QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
    }
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
}

// Opens the list's context menu at a point of the viewport and returns it (it stays open).
QMenu* openContextMenu(LogListView* list, QPoint at)
{
    QTest::mouseClick(list->viewport(), Qt::RightButton, {}, at);
    // The click above delivers a press and a release; the context-menu event that a desktop would
    // add is sent separately.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &event);
    QMenu* menu = nullptr;
    // The condition also assigns menu. If no menu opens in time it stays null, which is why
    // callers assert on the result before using it.
    waitUntil([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; });
    return menu;
}

// Two lines are logged before the test body. The upload line is newer and so is row 0, which row
// and fullLine describe; "first line of the log" is row 1.
class ActivityText : public Activity {
protected:
    ActivityText()
    {
        for (const char* line : {"first line of the log", "uploaded reports/2024/summary.pdf to the group folder"})
            state().log(QString::fromLatin1(line));
        settle();
        list = panel.list();
        row = list->visualRect(list->model()->index(0, 0));
        fullLine = list->model()->index(0, 0).data().toString();
    }
    ~ActivityText() override
    {
        // A failed assertion leaves the test body early with its menu still open; a later
        // openContextMenu() could then pick up that old popup.
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    }

    LogListView* list = nullptr;
    QRect row;
    QString fullLine;
};

TEST_F(ActivityText, DraggingSidewaysSelectsPartOfALineWithoutScrolling)
{
    QApplication::clipboard()->clear();
    // From before the text's first character to the middle of the row.
    dragAcross(list->viewport(), QPoint(row.left() + 2, row.center().y()), QPoint(row.center().x(), row.center().y() + 3));

    const QString selected = list->selectedText();
    EXPECT_FALSE(selected.isEmpty());
    EXPECT_LT(selected.size(), fullLine.size());
    // The drag began left of the text, so the selection must be a prefix of the row, time
    // included.
    EXPECT_TRUE(fullLine.startsWith(selected)) << selected.toStdString();
    EXPECT_EQ(list->verticalScrollBar()->value(), 0);
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), selected);

    // A plain click ends the text selection: Ctrl+C copies the marked line whole again.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_TRUE(list->selectedText().isEmpty());
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), fullLine);
}

TEST_F(ActivityText, DoubleClickSelectsAWord)
{
    const QRect second = list->visualRect(list->model()->index(1, 0));
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, QPoint(second.right() - 30, second.center().y()));
    // Past the end of "09:05  first line of the log": its last word.
    EXPECT_EQ(list->selectedText(), QStringLiteral("log"));
}

TEST_F(ActivityText, ContextMenuCopiesTheSelectionElseTheWholeLine)
{
    dragAcross(list->viewport(), QPoint(row.left() + 2, row.center().y()), row.center());
    const QString selected = list->selectedText();
    ASSERT_FALSE(selected.isEmpty());

    // openContextMenu() right-clicks first, so this also requires that a right click inside the
    // row keeps the selection.
    QMenu* menu = openContextMenu(list, row.center());
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 1);
    QAction* copy = menu->actions().first();
    EXPECT_EQ(copy->text(), AppStrings(QStringLiteral("en")).copy());
    copy->trigger();
    // trigger() runs the action without closing the menu. Left open, it could be returned by the
    // next openContextMenu() in place of the new one.
    menu->close();
    EXPECT_EQ(QApplication::clipboard()->text(), selected);

    // On another line, with nothing selected there, the line itself is copied.
    const QRect other = list->visualRect(list->model()->index(1, 0));
    menu = openContextMenu(list, other.center());
    ASSERT_NE(menu, nullptr);
    menu->actions().first()->trigger();
    menu->close();
    EXPECT_EQ(QApplication::clipboard()->text(), list->model()->index(1, 0).data().toString());
}

TEST_F(ActivityText, ContextMenuSpeaksTheInterfaceLanguage)
{
    for (const char* code : {"ko", "ja", "zh"}) {
        // Nothing is refreshed after the switch, so the menu must have the right language when it
        // opens.
        appLocaleNotifier().setValue(AppLocale{QString::fromLatin1(code)});
        QMenu* menu = openContextMenu(list, row.center());
        ASSERT_NE(menu, nullptr) << code;
        EXPECT_EQ(menu->actions().first()->text(), AppStrings(QString::fromLatin1(code)).copy());
        menu->close();
        // The old popup must be gone before the next round, or its text would be compared with the
        // wrong language.
        ASSERT_TRUE(waitUntil([] { return QApplication::activePopupWidget() == nullptr; }));
    }
}

}
}
