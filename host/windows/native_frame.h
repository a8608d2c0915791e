#pragma once

#include <functional>
#include <optional>

#include <windows.h>

namespace dovetrail {

// The system's own frame for a window that draws its caption itself: the overlapped window's
// styles stay (system menu, minimise and maximise, snapping, minimising from the taskbar), while
// the whole window is client area. Hit tests give the system what its frame would: resize edges
// along the border, the caption for the caption's empty parts, the client for everything else.
class NativeFrame {
public:
    // The caption's height from the client area's top, in physical pixels; asked at each hit
    // test, so it may follow the window's scale.
    using CaptionHeight = std::function<int()>;
    // Whether a client point (physical pixels) in the caption is on one of the application's
    // controls there (buttons, selectors), which take their own clicks.
    using IsControl = std::function<bool(POINT clientPoint)>;

    NativeFrame(CaptionHeight captionHeight, IsControl isControl);

    // Gives window the overlapped window's styles in place of a pop-up's and has its frame
    // recalculated, so that the caption goes through handleMessage.
    static void applyStyles(HWND window);
    // The width along each edge that resizes the window: the system's resize border for the
    // window's DPI.
    static int resizeBorderWidth(HWND window);

    // The result for WM_NCCALCSIZE and WM_NCHITTEST; none for any other message, which then
    // goes its usual way.
    std::optional<LRESULT> handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) const;
    // The WM_NCHITTEST code for a point on the screen.
    LRESULT hitTest(HWND window, POINT screenPoint) const;

private:
    CaptionHeight captionHeight_;
    IsControl isControl_;
};

}
