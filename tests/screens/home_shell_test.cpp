/*
 * Runs the whole home window on a state prepared by hand and checks its two layouts, the switching
 * of pages, the rail's footer, gauge and group tree, and the way of the keyboard focus. A click
 * changes the controller's state, its changed signal calls HomeShell::refresh, and the shell then
 * replaces pages or rows, so widgets must be looked up again after such a change. The focus tests
 * need an active window before they read anything. The last test puts a FakeService behind the
 * controller, since choosing a group there has to load its members.
 */
#include "fakeservice/fake_service.h"
#include "screens/account_footer.h"
#include "screens/account_storage_gauge.h"
#include "screens/desktop_nav_bar.h"
#include "screens/desktop_rail.h"
#include "screens/folder_panel.h"
#include "screens/group_tree.h"
#include "screens/home_shell.h"
#include "screens/log_panel.h"
#include "screens/nav_button.h"
#include "screens/screen_fixture.h"
#include "screens/transfer_section.h"
#include "support/home_state_test_access.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace dovetrail::test {
namespace {

// A signed-in shell, 1100 wide and so in the wide layout with the rail; tests for the narrow
// layout resize it.
class Shell : public ScreenTest {
protected:
    Shell()
    {
        // Set before the shell is built, so that its very first layout already sees a signed-in
        // member.
        testAccess(state()).session().loggedIn = true;
        shell = std::make_unique<HomeShell>(state());
        QObject::connect(&state(), &DesktopHomeState::changed, shell.get(), &HomeShell::refresh);
        shell->resize(1100, 700);
        shell->show();
    }

    std::unique_ptr<HomeShell> shell;
    const AppStrings en{QStringLiteral("en")};
};

// 760 still belongs to the wide layout and 759 is the first narrow width. The rail and the
// navigation bar take turns; they are never visible together.
TEST_F(Shell, WideFrom760AndNarrowBelowWithoutGaugeTreeOrFooter)
{
    shell->resize(760, 700);
    EXPECT_TRUE(shell->wide());
    EXPECT_TRUE(shell->rail()->isVisible());
    EXPECT_EQ(shell->rail()->width(), DesktopRail::railWidth);
    EXPECT_FALSE(shell->navBar()->isVisible());
    EXPECT_TRUE(shell->rail()->groupTree()->isVisible());
    EXPECT_TRUE(shell->rail()->footer()->isVisible());

    shell->resize(759, 700);
    EXPECT_FALSE(shell->wide());
    EXPECT_FALSE(shell->rail()->isVisible());
    EXPECT_TRUE(shell->navBar()->isVisible());
    EXPECT_EQ(shell->navBar()->navButtons()[0]->text(), en.navTransfer());
    EXPECT_EQ(shell->navBar()->navButtons()[1]->text(), en.navLogs());
    // The gauge still exists in the narrow layout, as a hidden widget. findChild() must find it
    // for this line to work at all.
    EXPECT_FALSE(shell->findChild<AccountStorageGauge*>()->isVisible());
}

TEST_F(Shell, SectionButtonsSwitchPagesAndBuildTheNewPageAfresh)
{
    ASSERT_NE(shell->transferSection(), nullptr);
    EXPECT_TRUE(shell->rail()->navButtons()[0]->selected());
    // Only the page in view exists. After the switch transferSection() is null and logPanel() is
    // set, so a pointer to a page must not be kept across a change of section.
    QTest::mouseClick(shell->rail()->navButtons()[1], Qt::LeftButton);
    settle();
    EXPECT_EQ(state().page().selectedSection, 1);
    ASSERT_NE(shell->logPanel(), nullptr);
    EXPECT_EQ(shell->transferSection(), nullptr);
    EXPECT_TRUE(shell->rail()->navButtons()[1]->selected());
    EXPECT_FALSE(shell->rail()->navButtons()[0]->selected());

    // Below 760 the navigation bar stands in for the rail, and its buttons write the same
    // selectedSection.
    shell->resize(700, 700);
    QTest::mouseClick(shell->navBar()->navButtons()[0], Qt::LeftButton);
    settle();
    EXPECT_EQ(state().page().selectedSection, 0);
    EXPECT_NE(shell->transferSection(), nullptr);
}

TEST_F(Shell, FooterShowsTheAccountOrItsPlaceholdersAndItsButtonsOpenLinks)
{
    const AccountFooter& footer = *shell->rail()->footer();
    // No name and no member id are set yet, so the footer falls back to the general account text
    // and to "#-".
    EXPECT_EQ(footer.accountLabel()->text(), en.loginAccount());
    EXPECT_EQ(footer.memberLabel()->text(), QStringLiteral("#-"));

    testAccess(state()).session().userLabel = QStringLiteral("Kim");
    testAccess(state()).session().memberId = 42;
    testAccess(state()).page().appVersionLabel = QStringLiteral("v1.0.0+1");
    redraw();
    EXPECT_EQ(footer.accountLabel()->text(), QStringLiteral("Kim"));
    EXPECT_EQ(footer.memberLabel()->text(), QStringLiteral("#42"));
    EXPECT_EQ(footer.versionLabel()->text(), QStringLiteral("v1.0.0+1"));
    EXPECT_EQ(footer.signOutButton()->text(), en.logout());

    // Unlike the operation buttons of the folder panel, the links and sign-out stay usable while
    // an operation runs. Busy remains set until the end, so the sign-out below happens under it
    // too.
    testAccess(state()).operation().busy = true;
    redraw();
    for (QPushButton* button : {footer.supportButton(), footer.companyButton(), footer.signOutButton()})
        EXPECT_TRUE(button->isEnabled());
    QTest::mouseClick(footer.supportButton(), Qt::LeftButton);
    QTest::mouseClick(footer.companyButton(), Qt::LeftButton);
    // The clicks are recorded in order, support first. Only the beginning of each link is
    // compared, so the addresses themselves may change.
    ASSERT_EQ(home.view.events.size(), 2);
    EXPECT_TRUE(home.view.events[0].startsWith(QStringLiteral("openUrl:mailto:")));
    EXPECT_TRUE(home.view.events[1].startsWith(QStringLiteral("openUrl:https://")));

    QTest::mouseClick(footer.signOutButton(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(state().session().loggedIn);
}

TEST_F(Shell, GaugeShowsTheAccountFigures)
{
    // 1073741824 / 4 = 268435456 bytes, shown as 256.0 MB and as 25% of the 1 GB quota the state
    // starts with. The gauge writes gigabytes with one decimal, the account row in the folder
    // panel with two.
    testAccess(state()).storage().accountUsedBytes = 1073741824 / 4;
    testAccess(state()).storage().accountFileCount = 12;
    redraw();
    const AccountStorageGauge& gauge = *shell->rail()->gauge();
    EXPECT_EQ(gauge.ring()->percentText(), QStringLiteral("25%"));
    EXPECT_EQ(gauge.usageLabel()->text(), QStringLiteral("256.0 MB / 1.0 GB"));
    EXPECT_EQ(gauge.countLabel()->text(), QStringLiteral("12 files"));
}

TEST_F(Shell, LoadGroupsIsEnabledWhenSignedInAndNotBusyEvenWhileLoading)
{
    // Kept across the redraws on purpose of the checks below: the button has to stay the same
    // widget while the tree around it is refreshed.
    QToolButton* load = shell->rail()->groupTree()->loadButton();
    EXPECT_TRUE(load->isEnabled());
    testAccess(state()).group().groupListLoading = true;
    redraw();
    // A list that is loading changes only the text shown in the empty tree. What disables the
    // button is a running operation or a missing session, tried one at a time below.
    EXPECT_TRUE(load->isEnabled());
    EXPECT_EQ(shell->rail()->groupTree()->emptyLabel()->text(), en.loadingGroups());
    testAccess(state()).operation().busy = true;
    redraw();
    EXPECT_FALSE(load->isEnabled());
    testAccess(state()).operation().busy = false;
    testAccess(state()).session().loggedIn = false;
    redraw();
    EXPECT_FALSE(load->isEnabled());
}

// Rows made anew (a click on a group changes the selection) hand the keyboard focus to the new row
// of the same group; it never travels on to the sign-out button, where Space would sign out.
TEST_F(Shell, FocusStaysInTheGroupTreeWhenItsRowsAreMadeAnew)
{
    // Qt gives the keyboard focus to a widget only in the active window, so without this the
    // hasFocus() check would fail whatever the tree does.
    QApplication::setActiveWindow(shell.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(shell.get()));
    testAccess(state()).group().groups = {SyncGroup{1, QStringLiteral("Design"), std::nullopt, std::nullopt},
                                          SyncGroup{2, QStringLiteral("Sales"), std::nullopt, std::nullopt}};
    redraw();
    GroupTree& tree = *shell->rail()->groupTree();
    ASSERT_EQ(tree.items().size(), 2u);
    tree.items()[1]->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(tree.items()[1]->hasFocus());

    // Selecting group 2 makes the rows anew. The pointers from before are stale, which is why
    // items() is asked again for the row to compare with.
    testAccess(state()).group().selectedGroupId = 2;
    redraw();
    ASSERT_EQ(tree.items().size(), 2u);
    EXPECT_NE(QApplication::focusWidget(), shell->rail()->footer()->signOutButton());
    EXPECT_EQ(QApplication::focusWidget(), tree.items()[1]);
}

// Adds two groups, with the first one selected, and short ways to the rail's parts. Waiting for
// the window to become active is left to each test, because ASSERT macros cannot be used in a
// constructor.
class ShellFocus : public Shell {
protected:
    ShellFocus()
    {
        QApplication::setActiveWindow(shell.get());
        testAccess(state()).group().groups = {SyncGroup{1, QStringLiteral("Design"), std::nullopt, std::nullopt},
                                              SyncGroup{2, QStringLiteral("Sales"), std::nullopt, std::nullopt}};
        testAccess(state()).group().selectedGroupId = 1;
        redraw();
    }

    DesktopRail& rail() { return *shell->rail(); }
    GroupTree& tree() { return *rail().groupTree(); }
    AccountFooter& footer() { return *rail().footer(); }
    // Works only while the folder page is open; on the activity page transferSection() is null.
    FolderPanel& folder() { return *shell->transferSection()->folderPanel(); }
    // The rail in reading order: a section button, the group tree under it, the other section
    // button, the footer.
    QList<QWidget*> railInReadingOrder()
    {
        // Needs both groups in the tree. The list holds bare pointers, so build it after the last
        // redraw and not before.
        return {rail().navButtons()[0], tree().loadButton(), tree().items()[0], tree().items()[1],
                rail().navButtons()[1], footer().signOutButton(), footer().supportButton(),
                footer().companyButton()};
    }
};

// Rows made anew, for another selection, keep their place in the walk as well.
TEST_F(ShellFocus, TabWalksTheRailInReadingOrderThenThePage)
{
    ASSERT_TRUE(QTest::qWaitForWindowActive(shell.get()));
    // The first pass keeps the selection of the fixture; the second moves it to group 2, so the
    // walk is repeated over rows that were just replaced.
    for (const std::optional<qint64> selected : {std::optional<qint64>(1), std::optional<qint64>(2)}) {
        testAccess(state()).group().selectedGroupId = selected;
        redraw();
        rail().navButtons()[0]->setFocus(Qt::TabFocusReason);
        const QList<QWidget*> walked = tabWalk(rail().navButtons()[0]);
        const QList<QWidget*> expected = railInReadingOrder();
        // The walk starts with the section button itself, so its first eight entries are the rail.
        // At least one more is needed, as first() below must not be called on an empty list.
        ASSERT_GT(walked.size(), expected.size());
        EXPECT_EQ(walked.mid(0, expected.size()), expected);
        for (QWidget* control : walked.mid(expected.size()))
            EXPECT_TRUE(shell->section()->isAncestorOf(control)) << control->metaObject()->className();
        EXPECT_EQ(walked.mid(expected.size()).first(), folder().changeFolderButton());
        // An empty string means that no control of the page came out of its reading order.
        EXPECT_EQ(outOfReadingOrder(walked.mid(expected.size())), std::string());
    }
}

// A control that goes away or is disabled hands the focus on; it never lands on sign-out, Clean
// server or Delete selected, where Space would end the session or delete files.
TEST_F(ShellFocus, NoEndingControlTakesTheFocusByItself)
{
    ASSERT_TRUE(QTest::qWaitForWindowActive(shell.get()));
    const QList<QWidget*> ending{footer().signOutButton(), folder().cleanButton(), folder().deleteSelectedButton()};
    // The refresh button goes disabled when an operation starts.
    tree().loadButton()->setFocus(Qt::MouseFocusReason);
    // Disabling the focused button makes Qt pass the focus on to another control; the redraw is
    // where that happens.
    testAccess(state()).operation().busy = true;
    redraw();
    EXPECT_FALSE(ending.contains(QApplication::focusWidget()));
    testAccess(state()).operation().busy = false;
    redraw();
    EXPECT_FALSE(ending.contains(QApplication::focusWidget()));
    // The last row goes with the group list.
    tree().items()[1]->setFocus(Qt::MouseFocusReason);
    // With the groups gone the focused row goes too. The focus is read after settle(), so a row
    // that is removed a little later is covered as well.
    testAccess(state()).group().groups.clear();
    redraw();
    settle();
    EXPECT_FALSE(ending.contains(QApplication::focusWidget()));
    // The company link is the last control before the page; a button before sign-out that goes.
    for (QWidget* before : QList<QWidget*>{rail().navButtons()[1], footer().companyButton()}) {
        // Sign-out comes right after navButtons()[1] in the Tab order, so simply passing the focus
        // to the next control would land on it.
        before->setFocus(Qt::MouseFocusReason);
        before->hide();
        EXPECT_FALSE(ending.contains(QApplication::focusWidget())) << before->metaObject()->className();
        // Shown again, because the Tab press at the end starts from this section button.
        before->show();
    }
    // Pressed by the member, or reached with Tab, they take it.
    QTest::mousePress(footer().signOutButton(), Qt::LeftButton);
    // The press alone gives the button the focus. Releasing outside its area means that no click
    // follows, so the session goes on and the checks after it still have a signed-in shell.
    QTest::mouseRelease(footer().signOutButton(), Qt::LeftButton, {}, QPoint(-5, -5));
    EXPECT_EQ(QApplication::focusWidget(), footer().signOutButton());
    rail().navButtons()[1]->setFocus(Qt::TabFocusReason);
    QTest::keyClick(rail().navButtons()[1], Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), footer().signOutButton());
}

// Keeps the service before the controller that is built on it, so the service is there first and
// is destroyed last. HOME points to the fixture's own folder.
class ShellWithService : public ScreenTest {
protected:
    FakeService service;
    TestHome online{service, RequestTimeouts{}, {{QStringLiteral("HOME"), homeFolder.path()}}};
};

TEST_F(ShellWithService, ChoosingAGroupOnTheActivityPageReturnsToTheFolderPageFirst)
{
    const qint64 member = service.addMember(QStringLiteral("kim"), QStringLiteral("pw"));
    const qint64 design = service.addGroup(QStringLiteral("Design"), {{member, QStringLiteral("owner")}});
    DesktopHomeState& controller = *online.home;
    // The session is filled in by hand instead of signing in. The token is the one the service
    // gave its only member, so the requests for the group are made in that member's name.
    testAccess(controller).session().loggedIn = true;
    testAccess(controller).session().memberId = member;
    testAccess(controller).session().apiToken = service.model().members.front().token;
    testAccess(controller).page().selectedSection = 1;
    testAccess(controller).group().groups = {SyncGroup{design, QStringLiteral("Design"), std::nullopt, std::nullopt}};
    // A local of the test, so the shell is gone before the fixture destroys the controller it
    // refers to.
    HomeShell shell(controller);
    QObject::connect(&controller, &DesktopHomeState::changed, &shell, &HomeShell::refresh);
    shell.resize(1000, 700);
    shell.show();
    ASSERT_NE(shell.logPanel(), nullptr);
    ASSERT_EQ(shell.rail()->groupTree()->items().size(), 1u);

    // The section and the group id are checked before the event loop runs again, so both must be
    // set within the click. The new page may come later and is checked after processEvents().
    QTest::mouseClick(shell.rail()->groupTree()->items().front(), Qt::LeftButton);
    EXPECT_EQ(controller.page().selectedSection, 0);
    EXPECT_EQ(controller.group().selectedGroupId, design);
    QApplication::processEvents();
    EXPECT_NE(shell.transferSection(), nullptr);
    // The group's preparation ends with its members; the controller must outlive it.
    EXPECT_TRUE(waitUntil([&] { return controller.group().groupMembers.size() == 1; }));
}

}
}
