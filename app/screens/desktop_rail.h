#pragma once

#include <QFrame>

#include <array>

namespace dovetrail {

class AccountFooter;
class AccountStorageGauge;
class DesktopHomeState;
class GroupTree;
class NavButton;

// The wide window's left rail, 224 wide: the storage gauge, the section buttons with the group
// tree under the shared-folder button, and the account footer at the bottom.
class DesktopRail : public QFrame {
    Q_OBJECT
public:
    static constexpr int railWidth = 224;

    explicit DesktopRail(DesktopHomeState& state, QWidget* parent = nullptr);

    void refresh();

    AccountStorageGauge* gauge() const { return gauge_; }
    const std::array<NavButton*, 2>& navButtons() const { return navButtons_; }
    GroupTree* groupTree() const { return groupTree_; }
    AccountFooter* footer() const { return footer_; }

private:
    // Controls made later (the tree's rows) join the end of the window's Tab chain; this puts the
    // rail's controls back in reading order.
    void orderTabs();

    DesktopHomeState& state_;
    AccountStorageGauge* gauge_;
    std::array<NavButton*, 2> navButtons_{};
    GroupTree* groupTree_;
    AccountFooter* footer_;
};

}
