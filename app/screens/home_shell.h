#pragma once

#include <QWidget>

class QVBoxLayout;

namespace dovetrail {

class DesktopHomeState;
class DesktopNavBar;
class DesktopRail;
class EndingControlGuard;
class LogPanel;
class TransferSection;

// The signed-in window: from 760 wide the rail, a divider and the selected section; below that
// the bar across the top and the section. Changing the section builds it afresh, so it starts
// at the top.
class HomeShell : public QWidget {
    Q_OBJECT
public:
    static constexpr int wideWidth = 760;

    explicit HomeShell(DesktopHomeState& state, QWidget* parent = nullptr);

    void refresh();
    bool wide() const { return wide_; }

    DesktopRail* rail() const { return rail_; }
    DesktopNavBar* navBar() const { return navBar_; }
    // The section on show and, of the two pages, the one it holds (the other is null).
    QWidget* section() const { return section_; }
    TransferSection* transferSection() const { return transfer_; }
    LogPanel* logPanel() const { return log_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void setWide(bool wide);
    // The activity page when selectedSection is 1, the shared-folder page for any other value.
    void buildSelectedSection();

    DesktopHomeState& state_;
    EndingControlGuard* guard_;
    DesktopRail* rail_;
    QWidget* divider_;
    DesktopNavBar* navBar_;
    QVBoxLayout* column_;
    QWidget* section_ = nullptr;
    TransferSection* transfer_ = nullptr;
    LogPanel* log_ = nullptr;
    int shownSection_ = -1;
    bool wide_ = true;
};

}
