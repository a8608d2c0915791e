/*
 * The per-user registry value is read on each call and never cached, then handed inverted to the
 * desktop window manager as a window attribute, so a repeated call picks up a changed choice.
 */
#include "windows/frame_theme.h"

#include <dwmapi.h>

namespace dovetrail {

namespace {

// DWMWA_USE_IMMERSIVE_DARK_MODE; older SDK headers do not name it.
constexpr DWORD immersiveDarkModeAttribute = 20;

}

std::optional<bool> appsUseDarkTheme()
{
    DWORD value = 0;
    DWORD size = sizeof(value);
    if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                     L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size)
        != ERROR_SUCCESS)
        return std::nullopt;
    return value == 0;
}

std::optional<bool> ApplyFrameTheme(HWND window)
{
    const std::optional<bool> dark = appsUseDarkTheme();
    if (!dark)
        return std::nullopt;
    // The attribute is passed as a BOOL, four bytes wide; a C++ bool has a different size.
    const BOOL useDark = *dark ? TRUE : FALSE;
    DwmSetWindowAttribute(window, immersiveDarkModeAttribute, &useDark, sizeof(useDark));
    return dark;
}

}
