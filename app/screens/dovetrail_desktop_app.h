#pragma once

#include "core/desktop_home_state.h"

#include <QWidget>

namespace dovetrail {

class DesktopHome;

// The root of the window: sets the title, the font and the language, and redraws the whole
// application whenever the interface language changes.
class DovetrailDesktopApp : public QWidget {
    Q_OBJECT
public:
    explicit DovetrailDesktopApp(HomeServices services, QWidget* parent = nullptr);

    DesktopHome& home() { return *home_; }

private:
    void applyLocale();

    DesktopHome* home_;
};

}
