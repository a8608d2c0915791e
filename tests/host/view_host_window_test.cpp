/*
 * Tests the tray icon's tooltip and menu and the life of the host window: opening hidden, closing,
 * exiting and restoring. The tooltip cases call a plain function, while the window tests share a
 * fixture that opens a fresh ViewHostWindow each time. Whether the program ends is seen through
 * exitCodeAfter, which runs a real event loop and tells a proper exit, 0, from its own timeout,
 * -1.
 */
#include "app_icon.h"
#include "core/fixed_texts.h"
#include "tray_icon.h"
#include "view_host_window.h"

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace dovetrail::test {
namespace {

// The fields are unpacked by position in the loop below, so their order matters.
struct ToolTipCase {
    QString title;
    QString activity;
    QString expected;
};

TEST(TrayToolTip, KeepsAtMost127Utf16UnitsWithoutSplittingAPair)
{
    // One character that takes two UTF-16 units, so a cut between them would leave half a
    // character.
    const QString pair = QString::fromUtf8("\xF0\x9F\x98\x80");
    // After 125 letters the pair ends exactly at 127 and only the "z" is dropped. After 126 it
    // would end at 128, so the whole pair goes and 126 units remain. With an activity the title
    // and line break count too: 9 + 1 leaves 117 of the 124 letters.
    const ToolTipCase cases[] = {
        {QStringLiteral("Dovetrail Desktop"), {}, QStringLiteral("Dovetrail Desktop")},
        {QString(127, u'a'), {}, QString(127, u'a')},
        {QString(200, u'a'), {}, QString(127, u'a')},
        {QString(125, u'a') + pair + QStringLiteral("z"), {}, QString(125, u'a') + pair},
        {QString(126, u'a') + pair, {}, QString(126, u'a')},
        {QStringLiteral("Dovetrail"), QStringLiteral("Uploading 3/10"), QStringLiteral("Dovetrail\nUploading 3/10")},
        {QStringLiteral("Dovetrail"), QString(124, u'b'), QStringLiteral("Dovetrail\n") + QString(117, u'b')},
    };
    for (const auto& [title, activity, expected] : cases)
        EXPECT_EQ(trayToolTip(title, activity), expected) << title.size() << " " << activity.size();
}

TEST(TrayIcon, ToolTipShowsTheRunningOperationUnderTheTitleUntilItEnds)
{
    TrayIcon tray(appIcon(), QStringLiteral("Dovetrail Desktop"));
    tray.showActivity(QStringLiteral("Downloading 2/5 files"));
    EXPECT_EQ(tray.toolTip(), QStringLiteral("Dovetrail Desktop\nDownloading 2/5 files"));
    // An empty activity removes the line break as well as the text.
    tray.showActivity({});
    EXPECT_EQ(tray.toolTip(), QStringLiteral("Dovetrail Desktop"));
}

TEST(TrayIcon, MenuOffersOpenAndExitAroundASeparator)
{
    TrayIcon tray(appIcon(), QStringLiteral("Dovetrail Desktop"));
    const QList<QAction*> actions = tray.menu().actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0]->text(), fixedTexts::trayOpenItem);
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_EQ(actions[2]->text(), trayExitItemText());

    int opened = 0;
    int exits = 0;
    QObject::connect(&tray, &TrayIcon::openChosen, [&] { ++opened; });
    QObject::connect(&tray, &TrayIcon::exitChosen, [&] { ++exits; });
    actions[0]->trigger();
    actions[2]->trigger();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(exits, 1);
}

// Runs the event loop around an action and returns the exit code that ended it; gives up with
// -1 when nothing ends it.
int exitCodeAfter(const std::function<void()>& action)
{
    // Queued and not called directly, because an exit requested before exec() is running would
    // have no effect.
    QTimer::singleShot(0, action);
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
    guard.start(60'000);
    return QCoreApplication::exec();
}

class HostWindow : public testing::Test {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test works on a window
    // that did not open.
    void SetUp() override { ASSERT_TRUE(window.OpenWindow(QStringLiteral("Dovetrail Desktop"), {10, 10}, {1280, 720})); }

    ViewHostWindow window{appIcon()};
};

TEST_F(HostWindow, OpensHiddenFramelessWithTheIconAtItsProvisionalPlace)
{
    EXPECT_FALSE(window.isVisible());
    // The native window exists although nothing has been shown yet.
    EXPECT_NE(window.windowHandle(), nullptr);
    EXPECT_EQ(window.geometry(), QRect(10, 10, 1280, 720));
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Dovetrail Desktop"));
    EXPECT_EQ(window.windowIcon().availableSizes(), appIcon().availableSizes());
    // Keeps the comparison above from passing on two empty icons.
    EXPECT_EQ(window.windowIcon().availableSizes().size(), 4);
}

TEST_F(HostWindow, WithoutANotificationAreaClosingEndsTheProgram)
{
    // The offscreen platform has no notification area.
    EXPECT_FALSE(window.AddTrayIcon(QStringLiteral("Dovetrail Desktop")));
    EXPECT_FALSE(window.trayIconAdded());
    // Set before the close, which is what has to end the event loop.
    window.setExitOnDestroy(true);
    window.show();

    EXPECT_EQ(exitCodeAfter([this] { window.close(); }), 0);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(HostWindow, ExitCommandEndsTheProgramWhileHidden)
{
    window.setExitOnDestroy(true);
    EXPECT_EQ(exitCodeAfter([this] { window.requestExit(); }), 0);
    EXPECT_TRUE(window.exitRequested());
    EXPECT_FALSE(window.isVisible());
}

TEST_F(HostWindow, RestoreBringsAMaximisedWindowBackInNormalSize)
{
    window.showMaximized();
    // Hidden while maximised, so restore has to clear that state as well as show the window.
    window.hide();
    window.restore();
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.isMaximized());
}

}
}
