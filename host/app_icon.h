#pragma once

#include <QIcon>

namespace dovetrail {

// The application icon (16, 32, 48 and 256 pixels), compiled into the program: the window's
// icon and the tray icon.
QIcon appIcon();

}
