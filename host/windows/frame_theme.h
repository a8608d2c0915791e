#pragma once

#include <optional>

#include <windows.h>

namespace dovetrail {

// The user's colour choice for applications: true for dark ("AppsUseLightTheme" is 0), none
// when the value cannot be read (missing, or not a DWORD).
std::optional<bool> appsUseDarkTheme();

// Gives the window's frame the dark or light mode of the user's choice; changes nothing when
// the choice cannot be read. Returns the mode set. Called when the window is created and
// whenever the desktop window manager reports a colorization change.
std::optional<bool> ApplyFrameTheme(HWND window);

}
