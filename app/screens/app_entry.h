#pragma once

#include "home/desktop_home_state.h"

#include <QString>
#include <QStringList>

class QWidget;

namespace dovetrail {

class DovetrailDesktopApp;

// The application's entry, run on an existing QApplication inside the host's main window
// (created hidden): prepares the facilities and the saved language, puts the root into the
// window, and, once the window is ready, gives it its minimum size, start size, centre position
// and title and shows it. The caller runs the event loop. The root belongs to the window.
// The arguments are the host's command line without the program path; the application does
// not read them.
DovetrailDesktopApp& startApplication(QWidget& window, HomeServices services, const QString& preferencesPath,
                                      const QStringList& arguments = {});

}
