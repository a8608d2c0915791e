#include "windows/native_frame.h"

#include <windowsx.h>

namespace dovetrail {

namespace {

constexpr LONG_PTR frameStyles = WS_OVERLAPPEDWINDOW;

// Windows 10 1607 and later; looked up so that the program still starts where they are missing.
using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
using GetSystemMetricsForDpiFunction = int(WINAPI*)(int, UINT);

template <typename Function>
Function user32Function(const char* name)
{
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}

// A maximised window reaches past its monitor by its frame; its client area is kept to the
// monitor's work area, so nothing is drawn off-screen or under the taskbar.
void fitToWorkArea(HWND window, RECT& clientArea)
{
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    if (!GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor))
        return;
    RECT fitted{};
    if (IntersectRect(&fitted, &clientArea, &monitor.rcWork))
        clientArea = fitted;
}

}

NativeFrame::NativeFrame(CaptionHeight captionHeight, IsControl isControl)
    : captionHeight_(std::move(captionHeight)), isControl_(std::move(isControl))
{
}

void NativeFrame::applyStyles(HWND window)
{
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    SetWindowLongPtrW(window, GWL_STYLE, (style & ~LONG_PTR(WS_POPUP)) | frameStyles);
    SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_NOACTIVATE);
}

int NativeFrame::resizeBorderWidth(HWND window)
{
    static const auto dpiForWindow = user32Function<GetDpiForWindowFunction>("GetDpiForWindow");
    static const auto metricsForDpi = user32Function<GetSystemMetricsForDpiFunction>("GetSystemMetricsForDpi");
    if (dpiForWindow && metricsForDpi) {
        const UINT dpi = dpiForWindow(window);
        return metricsForDpi(SM_CXSIZEFRAME, dpi) + metricsForDpi(SM_CXPADDEDBORDER, dpi);
    }
    return GetSystemMetrics(SM_CXSIZEFRAME) + GetSystemMetrics(SM_CXPADDEDBORDER);
}

std::optional<LRESULT> NativeFrame::handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) const
{
    switch (message) {
    case WM_NCCALCSIZE: {
        // The client area is the whole window: no caption and no visible border.
        RECT& clientArea = wParam ? reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0]
                                  : *reinterpret_cast<RECT*>(lParam);
        if (IsZoomed(window))
            fitToWorkArea(window, clientArea);
        return 0;
    }
    case WM_NCHITTEST:
        return hitTest(window, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    default:
        return std::nullopt;
    }
}

LRESULT NativeFrame::hitTest(HWND window, POINT screenPoint) const
{
    RECT client{};
    GetClientRect(window, &client);
    POINT point = screenPoint;
    ScreenToClient(window, &point);
    if (!PtInRect(&client, point))
        return HTNOWHERE;

    // A maximised or minimised window cannot be resized from its edges.
    if (!IsZoomed(window) && !IsIconic(window)) {
        const int border = resizeBorderWidth(window);
        const bool left = point.x < client.left + border;
        const bool right = point.x >= client.right - border;
        const bool top = point.y < client.top + border;
        const bool bottom = point.y >= client.bottom - border;
        if (top)
            return left ? HTTOPLEFT : right ? HTTOPRIGHT : HTTOP;
        if (bottom)
            return left ? HTBOTTOMLEFT : right ? HTBOTTOMRIGHT : HTBOTTOM;
        if (left)
            return HTLEFT;
        if (right)
            return HTRIGHT;
    }
    if (point.y < client.top + captionHeight_() && !isControl_(point))
        return HTCAPTION;
    return HTCLIENT;
}

}
