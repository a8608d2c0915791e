// Reads a top-level window's state as Windows keeps it, for the end-to-end test: under Wine
// without a window manager a maximised window keeps its size on the X display, while its Windows
// state (what the system menu and the program see) says maximised.
// Usage: window_probe.exe zoomed TITLE   (exit status 0: maximised, 1: not, 2: no such window)
#include <windows.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 3 || std::wcscmp(argv[1], L"zoomed") != 0) {
        std::fprintf(stderr, "usage: window_probe zoomed TITLE\n");
        return 2;
    }
    const HWND window = FindWindowW(nullptr, argv[2]);
    if (!window) {
        std::fprintf(stderr, "window_probe: no window titled so\n");
        return 2;
    }
    const bool zoomed = IsZoomed(window);
    std::printf("%s\n", zoomed ? "maximised" : "not maximised");
    return zoomed ? 0 : 1;
}
