// What the end-to-end test needs from X beyond xdotool: whether a notification area (tray host)
// runs, the close request that a window manager sends for Alt+F4 or its close button, and the
// size hints, icons and decorations that a window asks of the window manager.
//
// x11_probe tray-present          exit status 0 when a notification area runs
// x11_probe close WINDOW          sends the window manager's close request (WM_DELETE_WINDOW)
// x11_probe min-size WINDOW       prints the minimum size hint as WIDTHxHEIGHT
// x11_probe icon-sizes WINDOW     prints the sizes of the window's icons, e.g. "16 32 48 256"
// x11_probe decorations WINDOW    prints the decorations asked for ("none" for a frameless one)
// x11_probe pixels WINDOW X Y W H  prints a digest of what the window shows in that rectangle
// x11_probe snapshot WINDOW FILE   writes what the window shows to FILE as a binary PPM

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<unsigned long> cardinals(Display* display, Window window, const char* property)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> values;
    if (XGetWindowProperty(display, window, XInternAtom(display, property, False), 0, 1 << 24, False,
                           AnyPropertyType, &type, &format, &count, &remaining, &data)
            == Success
        && format == 32) {
        const auto* longs = reinterpret_cast<const unsigned long*>(data);
        values.assign(longs, longs + count);
    }
    if (data)
        XFree(data);
    return values;
}

int trayPresent(Display* display)
{
    const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(display));
    return XGetSelectionOwner(display, XInternAtom(display, selection.c_str(), False)) != None ? 0 : 1;
}

int sendClose(Display* display, Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
    return 0;
}

int printMinSize(Display* display, Window window)
{
    XSizeHints hints{};
    long supplied = 0;
    if (!XGetWMNormalHints(display, window, &hints, &supplied) || !(hints.flags & PMinSize))
        return 1;
    std::printf("%dx%d\n", hints.min_width, hints.min_height);
    return 0;
}

int printIconSizes(Display* display, Window window)
{
    const std::vector<unsigned long> icons = cardinals(display, window, "_NET_WM_ICON");
    std::vector<unsigned long> sizes;
    for (std::size_t at = 0; at + 2 <= icons.size(); at += 2 + icons[at] * icons[at + 1]) {
        if (icons[at] != icons[at + 1])
            return 1;
        sizes.push_back(icons[at]);
    }
    std::sort(sizes.begin(), sizes.end());
    std::string line;
    for (const unsigned long size : sizes)
        line += (line.empty() ? "" : " ") + std::to_string(size);
    std::printf("%s\n", line.c_str());
    return 0;
}

int printDecorations(Display* display, Window window)
{
    constexpr unsigned long decorationsFlag = 1UL << 1;
    const std::vector<unsigned long> hints = cardinals(display, window, "_MOTIF_WM_HINTS");
    if (hints.size() < 3 || !(hints[0] & decorationsFlag))
        std::printf("default\n");
    else if (hints[2] == 0)
        std::printf("none\n");
    else
        std::printf("%lu\n", hints[2]);
    return 0;
}

// The window's pixels in the rectangle as RGB rows; empty when it cannot be read.
std::vector<unsigned char> rgbPixels(Display* display, Window window, int x, int y, int width, int height)
{
    XImage* image = XGetImage(display, window, x, y, width, height, AllPlanes, ZPixmap);
    if (!image)
        return {};
    std::vector<unsigned char> rgb;
    rgb.reserve(std::size_t(width) * height * 3);
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            const unsigned long pixel = XGetPixel(image, column, row);
            rgb.push_back((pixel >> 16) & 0xFF);
            rgb.push_back((pixel >> 8) & 0xFF);
            rgb.push_back(pixel & 0xFF);
        }
    }
    XDestroyImage(image);
    return rgb;
}

int printPixelDigest(Display* display, Window window, char** rectangle)
{
    const int x = std::atoi(rectangle[0]), y = std::atoi(rectangle[1]);
    const int width = std::atoi(rectangle[2]), height = std::atoi(rectangle[3]);
    const std::vector<unsigned char> rgb = rgbPixels(display, window, x, y, width, height);
    if (rgb.empty())
        return 1;
    // FNV-1a: equal pictures give equal digests, a changed text almost surely another.
    unsigned long long digest = 1469598103934665603ull;
    for (const unsigned char byte : rgb)
        digest = (digest ^ byte) * 1099511628211ull;
    std::printf("%016llx\n", digest);
    return 0;
}

int writeSnapshot(Display* display, Window window, const char* path)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes))
        return 1;
    const std::vector<unsigned char> rgb = rgbPixels(display, window, 0, 0, attributes.width, attributes.height);
    std::FILE* file = rgb.empty() ? nullptr : std::fopen(path, "wb");
    if (!file)
        return 1;
    std::fprintf(file, "P6\n%d %d\n255\n", attributes.width, attributes.height);
    std::fwrite(rgb.data(), 1, rgb.size(), file);
    return std::fclose(file) == 0 ? 0 : 1;
}

}

int main(int argc, char** argv)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display || argc < 2) {
        std::fprintf(stderr, "usage: x11_probe tray-present | close|min-size|icon-sizes|decorations WINDOW"
                             " | pixels WINDOW X Y W H | snapshot WINDOW FILE\n");
        return 2;
    }
    const std::string command = argv[1];
    int status = 2;
    if (command == "tray-present") {
        status = trayPresent(display);
    } else if (argc == 3) {
        const Window window = std::strtoul(argv[2], nullptr, 0);
        if (command == "close")
            status = sendClose(display, window);
        else if (command == "min-size")
            status = printMinSize(display, window);
        else if (command == "icon-sizes")
            status = printIconSizes(display, window);
        else if (command == "decorations")
            status = printDecorations(display, window);
    } else if (argc == 4 && command == "snapshot") {
        status = writeSnapshot(display, std::strtoul(argv[2], nullptr, 0), argv[3]);
    } else if (argc == 7 && command == "pixels") {
        status = printPixelDigest(display, std::strtoul(argv[2], nullptr, 0), argv + 3);
    }
    XCloseDisplay(display);
    return status;
}
