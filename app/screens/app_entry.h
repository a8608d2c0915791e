#pragma once

#include "core/desktop_home_state.h"

#include <QString>

#include <memory>

namespace dovetrail {

class DovetrailDesktopApp;

// The application's entry, run on an existing QApplication: prepares the facilities and the
// saved language, builds the root, and shows the window once it is ready, at its start size,
// centred. The caller runs the event loop.
std::unique_ptr<DovetrailDesktopApp> startApplication(HomeServices services, const QString& preferencesPath);

}
