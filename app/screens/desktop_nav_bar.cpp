/*
 * Builds a horizontally scrolling strip of section buttons and keeps it in step with the
 * controller. A click only passes the button's index to selectSection(); the selected look is set
 * in refresh(), which reads the section back from the controller. The bar therefore shows a new
 * section or language once refresh() has run again.
 */
#include "screens/desktop_nav_bar.h"

#include "core/app_locale.h"
#include "home/desktop_home_state.h"
#include "screens/nav_button.h"
#include "screens/palette.h"

#include <QHBoxLayout>

namespace dovetrail {

DesktopNavBar::DesktopNavBar(DesktopHomeState& state, QWidget* parent) : QScrollArea(parent), state_(state)
{
    setObjectName(QStringLiteral("DesktopNavBar"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFixedHeight(56);
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("DesktopNavBarRow"));
    row->setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#DesktopNavBarRow { background: %1; border-bottom: 1px solid %2; }")
                      .arg(platformSidebar().name(), QColor::fromRgb(palette::line).name()));
    auto* layout = new QHBoxLayout(row);
    // The bottom margin of 1 keeps the buttons clear of the row's 1px bottom border.
    layout->setContentsMargins(14, 0, 14, 1);
    layout->setSpacing(8);
    layout->addWidget(new BrandMark(true, row));
    layout->addSpacing(6);
    for (size_t index = 0; index < navButtons_.size(); ++index) {
        auto* button = new NavButton(navItems()[index], true, row);
        navButtons_[index] = button;
        layout->addWidget(button);
        // The index is captured by value because the loop variable is gone by the time a click
        // arrives.
        connect(button, &NavButton::clicked, this, [this, index] { state_.selectSection(static_cast<int>(index)); });
    }
    layout->addStretch();
    setWidget(row);
    // Must follow the loop: refresh() dereferences both buttons.
    refresh();
}

void DesktopNavBar::refresh()
{
    const AppStrings strings = currentAppStrings();
    navButtons_[0]->setText(strings.navTransfer());
    navButtons_[1]->setText(strings.navLogs());
    for (size_t index = 0; index < navButtons_.size(); ++index) {
        navButtons_[index]->setSelected(state_.page().selectedSection == static_cast<int>(index));
        // A new text can need another width, so the row's layout is told to measure the button
        // again.
        navButtons_[index]->updateGeometry();
    }
}

}
