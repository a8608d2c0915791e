#pragma once

#include "core/desktop_home_state.h"
#include "core/home_view.h"

#include <QLabel>
#include <QTimer>
#include <QWidget>

namespace dovetrail {

// The home screen: creates the one controller and shows what it holds. It lives as long as
// the window, so a language change redraws it without losing the controller's state.
class DesktopHome : public QWidget, public HomeView {
    Q_OBJECT
public:
    explicit DesktopHome(HomeServices services, QWidget* parent = nullptr);
    ~DesktopHome() override;

    DesktopHomeState& state() { return *state_; }
    // Draws the screen again from the controller in the language in effect.
    void rebuild();

    void presentNotice(const QString& message) override;
    void dismissNotice() override;

private:
    std::unique_ptr<DesktopHomeState> state_;
    QLabel* title_;
    QLabel* version_;
    QLabel* notice_;
    QTimer noticeTimer_;
};

}
