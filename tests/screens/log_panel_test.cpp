#include "screens/log_panel.h"
#include "screens/screen_fixture.h"

#include <QClipboard>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>

namespace dovetrail::test {
namespace {

class Activity : public ScreenTest {
protected:
    Activity() : panel(state())
    {
        QObject::connect(&state(), &DesktopHomeState::changed, &panel, &LogPanel::refresh);
        panel.resize(700, 520);
        panel.show();
    }

    LogPanel panel;
};

TEST_F(Activity, EmptyLogShowsOnlyThePlaceholder)
{
    EXPECT_TRUE(panel.placeholder()->isVisible());
    EXPECT_FALSE(panel.list()->isVisible());
    EXPECT_FALSE(panel.placeholder()->text().isEmpty());
}

TEST_F(Activity, NewLinesAppearOnTopWhileThePageIsShown)
{
    state().log(QStringLiteral("first"));
    settle();
    state().log(QStringLiteral("second"));
    settle();
    EXPECT_FALSE(panel.placeholder()->isVisible());
    ASSERT_EQ(panel.list()->model()->rowCount(), 2);
    EXPECT_TRUE(panel.list()->model()->index(0, 0).data().toString().endsWith(QStringLiteral("second")));
    EXPECT_TRUE(panel.list()->model()->index(1, 0).data().toString().endsWith(QStringLiteral("first")));
}

TEST_F(Activity, MarkedLinesAreCopiedInListOrder)
{
    for (const char* line : {"one", "two", "three"})
        state().log(QString::fromLatin1(line));
    settle();
    QListView* list = panel.list();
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
    ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 0; }));
    ASSERT_EQ(bar->value(), 0);
    QWidget* viewport = list->viewport();
    const QPoint start(100, 300);
    QTest::mousePress(viewport, Qt::LeftButton, {}, start);
    for (int step = 1; step <= 10; ++step) {
        QMouseEvent move(QEvent::MouseMove, QPointF(start - QPoint(0, step * 20)), viewport->mapToGlobal(QPointF(start - QPoint(0, step * 20))),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
    }
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, start - QPoint(0, 200));
    EXPECT_EQ(bar->value(), std::min(200, bar->maximum()));
}

}
}
