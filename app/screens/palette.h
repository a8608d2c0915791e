#pragma once

#include <QColor>

namespace dovetrail {

// The colours every screen shares, by role.
namespace palette {
inline constexpr QRgb accent = 0xFF0F766E;
inline constexpr QRgb secondary = 0xFF134E4A;
inline constexpr QRgb text = 0xFF0F172A;
inline constexpr QRgb muted = 0xFF667085;
inline constexpr QRgb line = 0xFFDDD8CE;
inline constexpr QRgb pageBackground = 0xFFF6F6F3;
inline constexpr QRgb surface = 0xFFFBFAF7;
inline constexpr QRgb tint = 0xFFEEF5F2;
inline constexpr QRgb titleBar = 0xFFF8FAFC;
inline constexpr QRgb required = 0xFFDC2626;
// Not a role of its own: icons and labels of controls that cannot be used now.
inline constexpr QRgb disabled = 0xFF98A2B3;
}

inline QColor platformAccent()
{
    return QColor::fromRgb(palette::accent);
}

inline QColor platformBg()
{
    return QColor::fromRgb(palette::pageBackground);
}

inline QColor platformSidebar()
{
    return QColor::fromRgb(palette::surface);
}

// The look of a window button at rest, under the mouse and while pressed.
struct WindowButtonColors {
    QColor background;
    QColor hoverBackground;
    QColor pressedBackground;
    QColor icon;
    QColor hoverIcon;
    QColor pressedIcon;
};

// Minimise, maximise and restore.
const WindowButtonColors& windowButtonColors();
// Close.
const WindowButtonColors& windowCloseButtonColors();

}
