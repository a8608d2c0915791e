/*
 * Holds two colour sets for window buttons, each built on first use and then shared by reference.
 * The values are positional: three backgrounds, then three icon colours, each for rest, hover and
 * pressed, in the field order of WindowButtonColors.
 */
#include "screens/palette.h"

namespace dovetrail {

const WindowButtonColors& windowButtonColors()
{
    static const WindowButtonColors colors{
        Qt::transparent,
        QColor(0xE8, 0xED, 0xF5),
        QColor::fromRgb(palette::line),
        QColor::fromRgb(palette::muted),
        QColor::fromRgb(palette::text),
        QColor::fromRgb(palette::text),
    };
    return colors;
}

const WindowButtonColors& windowCloseButtonColors()
{
    static const WindowButtonColors colors{
        Qt::transparent, QColor(0xD3, 0x2F, 0x2F), QColor(0xB7, 0x1C, 0x1C), QColor::fromRgb(palette::muted),
        Qt::white,       Qt::white,
    };
    return colors;
}

}
