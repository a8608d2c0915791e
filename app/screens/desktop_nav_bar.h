#pragma once

#include <QScrollArea>

#include <array>

namespace dovetrail {

class BrandMark;
class DesktopHomeState;
class NavButton;

// The narrow window's bar across the top: the brand and the two section buttons in compact form,
// scrolling sideways when the window is very narrow.
class DesktopNavBar : public QScrollArea {
    Q_OBJECT
public:
    explicit DesktopNavBar(DesktopHomeState& state, QWidget* parent = nullptr);

    void refresh();
    const std::array<NavButton*, 2>& navButtons() const { return navButtons_; }

private:
    DesktopHomeState& state_;
    std::array<NavButton*, 2> navButtons_{};
};

}
