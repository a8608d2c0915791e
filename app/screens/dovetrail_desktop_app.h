#pragma once

#include "home/desktop_home_state.h"

#include <QWidget>

namespace dovetrail {

class DesktopHome;

// The root of the window: the title, the theme and font of the interface language, the
// toolkit's own texts in it, and the language itself; it redraws the whole application whenever the language changes. A press
// that no control takes clears the keyboard focus, and text is drawn at a fixed size whatever
// the system's text-size setting.
class DovetrailDesktopApp : public QWidget {
    Q_OBJECT
public:
    explicit DovetrailDesktopApp(HomeServices services, QWidget* parent = nullptr);

    DesktopHome& home() { return *home_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void applyLocale();

    DesktopHome* home_;
};

}
