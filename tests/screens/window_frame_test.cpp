/*
 * Exercises a window frame drawn by the program itself: its title bar, window buttons, resize
 * grips and language selector. The frame sits in a host window that counts requests to close and
 * refuses them, so a test can go on after pressing the close button. Window states are changed
 * both through the buttons and on the window directly, and in the second case the event loop runs
 * before the frame is checked. A chosen language is followed into the shared locale and the
 * controller's preferences.
 */
#include "core/preference_keys.h"
#include "core/preference_store.h"
#include "screens/desktop_title_bar.h"
#include "screens/desktop_window_buttons.h"
#include "screens/desktop_window_frame.h"
#include "screens/language_selector.h"
#include "screens/screen_fixture.h"

#include <QCloseEvent>
#include <QMouseEvent>

namespace dovetrail::test {
namespace {

// A top-level window that, like the host's, decides itself what closing means.
class HostWindow : public QWidget {
public:
    int closeRequests = 0;

protected:
    // Ignoring the event keeps the window open, since QWidget hides itself only when a close event
    // is accepted.
    void closeEvent(QCloseEvent* event) override
    {
        ++closeRequests;
        event->ignore();
    }
};

class WindowFrame : public ScreenTest {
protected:
    WindowFrame() : frame(new DesktopWindowFrame(state().services().preferences, &window))
    {
        frame->resize(900, 600);
        window.resize(900, 600);
        window.show();
        QApplication::processEvents();
    }

    DesktopWindowButtons& buttons() { return *frame->titleBar()->windowButtons(); }
    // Both points are in the widget's own coordinates: from (40, 10) by (30, 20) the pointer goes
    // to (70, 30).
    void drag(QWidget* widget, QPoint from, QPoint by)
    {
        QTest::mousePress(widget, Qt::LeftButton, {}, from);
        const QPoint to = from + by;
        // Built by hand so that it carries the left button as held down. A move names no button as
        // its cause, hence NoButton before it.
        QMouseEvent move(QEvent::MouseMove, QPointF(to), widget->mapToGlobal(QPointF(to)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &move);
        QTest::mouseRelease(widget, Qt::LeftButton, {}, to);
    }

    // Declared before the frame, whose initialiser takes its address. It is destroyed before the
    // base's controller, whose preferences the frame was given.
    HostWindow window;
    DesktopWindowFrame* frame;
};

TEST_F(WindowFrame, MaximiseShowsRestoreAndRestoresAgain)
{
    EXPECT_EQ(buttons().maximizeButton()->symbol(), WindowButton::Symbol::Maximize);
    QTest::mouseClick(buttons().maximizeButton(), Qt::LeftButton);
    EXPECT_TRUE(window.isMaximized());
    EXPECT_EQ(buttons().maximizeButton()->symbol(), WindowButton::Symbol::Restore);
    QTest::mouseClick(buttons().maximizeButton(), Qt::LeftButton);
    EXPECT_FALSE(window.isMaximized());
    EXPECT_EQ(buttons().maximizeButton()->symbol(), WindowButton::Symbol::Maximize);

    // A change made elsewhere (the system menu, a double click) shows at the next redraw.
    window.showMaximized();
    QApplication::processEvents();
    EXPECT_EQ(buttons().maximizeButton()->symbol(), WindowButton::Symbol::Restore);
    window.showNormal();
}

TEST_F(WindowFrame, CloseAsksTheWindowAndMinimiseMinimises)
{
    QTest::mouseClick(buttons().closeButton(), Qt::LeftButton);
    EXPECT_EQ(window.closeRequests, 1);
    // The request arrived, yet the host refused it, so the window has to be there still.
    EXPECT_TRUE(window.isVisible());
    QTest::mouseClick(buttons().minimizeButton(), Qt::LeftButton);
    EXPECT_TRUE(window.isMinimized());
}

TEST_F(WindowFrame, CloseTurnsRedUnderTheMouseAndDarkerWhilePressed)
{
    WindowButton* close = buttons().closeButton();
    EXPECT_EQ(close->currentBackground(), QColor(Qt::transparent));
    EXPECT_EQ(close->currentIcon(), QColor(0x66, 0x70, 0x85));
    QTest::mouseMove(close);
    // underMouse() changes only once the enter event has been delivered. The colours below depend
    // on it, so the test waits and stops if it never happens.
    ASSERT_TRUE(waitUntil([&] { return close->underMouse(); }));
    EXPECT_EQ(close->currentBackground(), QColor(0xD3, 0x2F, 0x2F));
    EXPECT_EQ(close->currentIcon(), QColor(Qt::white));
    QTest::mousePress(close, Qt::LeftButton);
    // The pointer is still over the button, so this shows that the pressed colour wins over the
    // hover colour.
    EXPECT_EQ(close->currentBackground(), QColor(0xB7, 0x1C, 0x1C));
    EXPECT_EQ(close->currentIcon(), QColor(Qt::white));
    // Letting go over the button completes a click and so asks the window to close. The host
    // refuses, which leaves the window up for the second half.
    QTest::mouseRelease(close, Qt::LeftButton);

    WindowButton* maximize = buttons().maximizeButton();
    QTest::mouseMove(maximize);
    ASSERT_TRUE(waitUntil([&] { return maximize->underMouse(); }));
    EXPECT_EQ(maximize->currentBackground(), QColor(0xE8, 0xED, 0xF5));
    EXPECT_EQ(maximize->currentIcon(), QColor(0x0F, 0x17, 0x2A));
}

TEST_F(WindowFrame, DraggingTheTitleMovesTheWindowButNotFromTheSelectorOrButtons)
{
    const QPoint start = window.pos();
    drag(frame->titleBar()->moveArea(), QPoint(40, 10), QPoint(30, 20));
    // The window moves by exactly the pointer's path, here (30, 20).
    EXPECT_EQ(window.pos(), start + QPoint(30, 20));

    drag(frame->titleBar()->languageSelector(), QPoint(20, 10), QPoint(30, 20));
    drag(buttons().minimizeButton(), QPoint(10, 10), QPoint(30, 20));
    // Still the offset of the first drag, so neither of the two later drags moved the window.
    EXPECT_EQ(window.pos(), start + QPoint(30, 20));

    QTest::mouseDClick(frame->titleBar()->moveArea(), Qt::LeftButton, {}, QPoint(40, 10));
    EXPECT_TRUE(window.isMaximized());
    window.showNormal();
}

TEST_F(WindowFrame, EdgesResizeOnlyANormalWindow)
{
    const auto grips = frame->findChildren<ResizeGrip*>();
    // Asserted, because the loops below would pass without checking anything if no grip were
    // found.
    ASSERT_EQ(grips.size(), 8);
    for (const ResizeGrip* grip : grips)
        EXPECT_TRUE(grip->isVisible());
    window.showMaximized();
    // Lets the frame take notice of the new window state before the grips are looked at.
    QApplication::processEvents();
    for (const ResizeGrip* grip : grips)
        EXPECT_FALSE(grip->isVisible());
    window.showNormal();
}

// Needs no window, as the function depends on its two arguments alone. A choice wins (ja over en);
// without one the language in effect is taken (zh), unless the selector does not offer it (fr),
// which gives ko.
TEST(LanguageSelection, ShowsTheChoiceElseTheLanguageInEffectElseKorean)
{
    EXPECT_EQ(selectedLanguageCode(AppLocale{QStringLiteral("ja")}, QStringLiteral("en")), QStringLiteral("ja"));
    EXPECT_EQ(selectedLanguageCode(std::nullopt, QStringLiteral("zh")), QStringLiteral("zh"));
    EXPECT_EQ(selectedLanguageCode(std::nullopt, QStringLiteral("fr")), QStringLiteral("ko"));
}

TEST_F(WindowFrame, ChoosingALanguageSwitchesAndSavesIt)
{
    LanguageSelector* selector = frame->titleBar()->languageSelector();
    EXPECT_EQ(selector->size(), QSize(136, 32));
    EXPECT_EQ(selector->count(), 4);
    EXPECT_EQ(selector->itemData(selector->currentIndex()).toString(), QStringLiteral("en"));
    const int japanese = selector->findData(QStringLiteral("ja"));
    // Emitting activated() stands for the user's pick but does not move the combo box's index. The
    // index checked after refresh() therefore shows that the selector follows the locale.
    emit selector->activated(japanese);
    // Must hold before the optional is dereferenced below. The base's destructor clears the
    // locale, so ja does not carry over into other tests.
    ASSERT_TRUE(appLocaleNotifier().value().has_value());
    EXPECT_EQ(appLocaleNotifier().value()->languageCode, QStringLiteral("ja"));
    EXPECT_EQ(state().services().preferences->getString(prefKeys::languageCode), QStringLiteral("ja"));
    frame->refresh();
    EXPECT_EQ(selector->currentIndex(), japanese);
}

}
}
