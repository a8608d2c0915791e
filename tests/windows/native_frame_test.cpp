/*
 * Drives a real window through NativeFrame and checks its styles, hit-test answers, maximised
 * bounds and system commands. Messages arrive at the static window procedure, which finds the
 * fixture through the window's user data, counts close requests itself, offers the rest to the
 * frame and leaves to DefWindowProcW what the frame does not answer. State changes are awaited by
 * pumping messages, since posted ones are handled only while this thread turns its queue.
 */
#include "windows/native_frame.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <functional>

namespace dovetrail::test {
namespace {

using namespace std::chrono_literals;

constexpr int captionHeight = 40;
constexpr int buttonsWidth = 138;

// Turns the window's messages until done() holds; false after a generous time-out.
bool pumpUntil(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        // Wakes for input or after 50 ms, so done() and the deadline are looked at again even when
        // no message comes.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return true;
}

// A plain window made the way Qt makes a frameless one (a pop-up), given the native frame, with
// a caption of its own whose right end holds the window buttons.
class NativeFrameTest : public testing::Test {
protected:
    void SetUp() override
    {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = &NativeFrameTest::windowProcedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"DovetrailNativeFrameTest";
        windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
        // The class stays registered until the process ends, so a later test's call fails and its
        // window is made from the first registration.
        RegisterClassW(&windowClass);
        window_ = CreateWindowExW(0, windowClass.lpszClassName, L"frame", WS_POPUP, 100, 100, 600, 400, nullptr,
                                  nullptr, windowClass.hInstance, nullptr);
        ASSERT_NE(window_, nullptr);
        // Messages sent during CreateWindowExW find no pointer and take the default path. It has
        // to be set before applyStyles and ShowWindow, so that the messages these cause reach the
        // frame.
        SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        NativeFrame::applyStyles(window_);
        ShowWindow(window_, SW_SHOWNORMAL);
        ASSERT_TRUE(pumpUntil([&] { return IsWindowVisible(window_) != FALSE; }));
    }

    void TearDown() override
    {
        if (window_)
            DestroyWindow(window_);
    }

    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto* test = reinterpret_cast<NativeFrameTest*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (test) {
            // Counted and swallowed here, because DefWindowProcW would answer WM_CLOSE by
            // destroying the window.
            if (message == WM_CLOSE) {
                ++test->closeRequests_;
                return 0;
            }
            if (const auto result = test->frame_.handleMessage(window, message, wParam, lParam))
                return *result;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    // The code the window answers for a point of its client area.
    LRESULT hitAt(int x, int y) const
    {
        // WM_NCHITTEST carries screen coordinates. With the window at 100,100 and no border
        // outside the client area, client point 5,5 is sent as 105,105.
        POINT point{x, y};
        ClientToScreen(window_, &point);
        return SendMessageW(window_, WM_NCHITTEST, 0, MAKELPARAM(point.x, point.y));
    }

    SIZE clientSize() const
    {
        RECT client{};
        GetClientRect(window_, &client);
        return {client.right, client.bottom};
    }

    // In a client area 600 wide the buttons begin at x = 462. The height is not looked at, so a
    // point far below the caption counts too.
    bool onButtons(POINT point) const { return point.x >= clientSize().cx - buttonsWidth; }

    // Both answers are computed when asked for; the second measures window_ as it is then, so the
    // button strip follows the right edge as the window grows.
    NativeFrame frame_{[] { return captionHeight; }, [this](POINT point) { return onButtons(point); }};
    HWND window_ = nullptr;
    int closeRequests_ = 0;
};

TEST_F(NativeFrameTest, KeepsTheOverlappedStylesWithoutTheCaption)
{
    constexpr LONG_PTR wanted = WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME;
    EXPECT_EQ(GetWindowLongPtrW(window_, GWL_STYLE) & wanted, wanted);
    // The window was created with WS_POPUP, so applyStyles has to take that style away as well as
    // add the others.
    EXPECT_FALSE(GetWindowLongPtrW(window_, GWL_STYLE) & WS_POPUP);

    RECT outer{};
    GetWindowRect(window_, &outer);
    // Equal sizes show that the client area covers the whole window, although WS_THICKFRAME would
    // normally reserve a border around it.
    EXPECT_EQ(clientSize().cx, outer.right - outer.left);
    EXPECT_EQ(clientSize().cy, outer.bottom - outer.top);

    ShowWindow(window_, SW_MAXIMIZE);
    ASSERT_TRUE(pumpUntil([&] { return IsZoomed(window_) != FALSE; }));
    ShowWindow(window_, SW_RESTORE);
    ASSERT_TRUE(pumpUntil([&] { return !IsZoomed(window_); }));
    EXPECT_EQ(GetWindowLongPtrW(window_, GWL_STYLE) & wanted, wanted);
}

TEST_F(NativeFrameTest, AnswersEdgesCaptionAndControls)
{
    const int border = NativeFrame::resizeBorderWidth(window_);
    ASSERT_GT(border, 0);
    const int w = clientSize().cx;
    const int h = clientSize().cy;
    // Keeps the points at w / 2 and w / 3 left of the buttons: at a width of 600 they are 300 and
    // 200, and the buttons begin at 462.
    ASSERT_GT(w, 2 * buttonsWidth);
    struct Case {
        int x;
        int y;
        LRESULT expected;
    };
    // The points sit on both sides of each limit. With a width of 600 and a border of 8, for
    // example, x = 592 is the first column that resizes to the right and x = 591 still belongs to
    // the client. Rows 0 to 39 are the caption, so y = 40 is already client.
    const Case cases[] = {
        {0, 0, HTTOPLEFT},
        {w - 1, 0, HTTOPRIGHT},
        {0, h - 1, HTBOTTOMLEFT},
        {w - 1, h - 1, HTBOTTOMRIGHT},
        {border - 1, border - 1, HTTOPLEFT},
        {w / 3, 0, HTTOP},
        {w / 3, h - 1, HTBOTTOM},
        {0, h / 2, HTLEFT},
        {w - 1, h / 2, HTRIGHT},
        {w - border, h / 2, HTRIGHT},
        // Just inside the border: the caption, the client.
        {border, captionHeight / 2, HTCAPTION},
        {border, h / 2, HTCLIENT},
        {w - border - 1, h / 2, HTCLIENT},
        {w / 3, captionHeight / 2, HTCAPTION},
        {w / 3, captionHeight, HTCLIENT},
        {w - buttonsWidth / 2, captionHeight / 2, HTCLIENT},
        // The top edge above the buttons still resizes.
        {w - buttonsWidth / 2, 0, HTTOP},
        {w / 2, h / 2, HTCLIENT},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hitAt(c.x, c.y), c.expected) << c.x << "," << c.y;
}

TEST_F(NativeFrameTest, MaximisedStaysInTheWorkAreaAndDoesNotResize)
{
    ShowWindow(window_, SW_MAXIMIZE);
    ASSERT_TRUE(pumpUntil([&] { return IsZoomed(window_) != FALSE; }));

    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &monitor));
    RECT client{};
    GetClientRect(window_, &client);
    // A null target means the screen, and the rectangle is converted as two corner points. rcWork
    // is in screen coordinates, so the two could not be compared otherwise.
    MapWindowPoints(window_, nullptr, reinterpret_cast<POINT*>(&client), 2);
    EXPECT_TRUE(EqualRect(&client, &monitor.rcWork))
        << client.left << "," << client.top << "," << client.right << "," << client.bottom;

    const int w = clientSize().cx;
    const int h = clientSize().cy;
    // Maximised, the edges lose their resize codes: the top left pixel becomes caption, and the
    // top right one belongs to the buttons, hence client.
    EXPECT_EQ(hitAt(0, 0), HTCAPTION);
    EXPECT_EQ(hitAt(w / 3, 0), HTCAPTION);
    EXPECT_EQ(hitAt(w - 1, 0), HTCLIENT);
    EXPECT_EQ(hitAt(0, h / 2), HTCLIENT);
    EXPECT_EQ(hitAt(w - 1, h - 1), HTCLIENT);
}

TEST_F(NativeFrameTest, SystemMenuMinimises)
{
    SendMessageW(window_, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(pumpUntil([&] { return IsIconic(window_) != FALSE; }));
}

// The system menu's close and Alt+F4 reach the window's own close handling.
TEST_F(NativeFrameTest, CloseCommandsReachTheCloseHandler)
{
    SendMessageW(window_, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_TRUE(pumpUntil([&] { return closeRequests_ == 1; }));

    // Laid out as a real key press: repeat count 1 in the low word, the scan code from bit 16, and
    // the Alt flag at bit 29, without which the key would not count as Alt+F4.
    const LPARAM altDown = LPARAM(KF_ALTDOWN) << 16 | LPARAM(MapVirtualKeyW(VK_F4, MAPVK_VK_TO_VSC)) << 16 | 1;
    PostMessageW(window_, WM_SYSKEYDOWN, VK_F4, altDown);
    EXPECT_TRUE(pumpUntil([&] { return closeRequests_ == 2; }));
    // Both requests were only counted, so the window must still exist.
    EXPECT_TRUE(IsWindow(window_));
}

}
}
