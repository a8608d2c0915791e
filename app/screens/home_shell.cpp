#include "screens/home_shell.h"

#include "home/desktop_home_state.h"
#include "screens/account_footer.h"
#include "screens/desktop_nav_bar.h"
#include "screens/desktop_rail.h"
#include "screens/ending_control_guard.h"
#include "screens/folder_panel.h"
#include "screens/log_panel.h"
#include "screens/page_shell.h"
#include "screens/transfer_section.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace dovetrail {

HomeShell::HomeShell(DesktopHomeState& state, QWidget* parent)
    : QWidget(parent), state_(state), guard_(new EndingControlGuard(this)), rail_(new DesktopRail(state, this)),
      divider_(new QFrame(this)), navBar_(new DesktopNavBar(state, this)), column_(new QVBoxLayout)
{
    guard_->guard(rail_->footer()->signOutButton());
    divider_->setProperty("divider", true);
    divider_->setFixedWidth(1);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    column_->addWidget(navBar_);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(rail_);
    layout->addWidget(divider_);
    layout->addLayout(column_, 1);
    setWide(true);
    refresh();
}

void HomeShell::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // 760 gives the rail and 759 the bar; the section itself is not rebuilt.
    setWide(width() >= wideWidth);
}

void HomeShell::setWide(bool wide)
{
    wide_ = wide;
    rail_->setVisible(wide);
    divider_->setVisible(wide);
    navBar_->setVisible(!wide);
}

void HomeShell::refresh()
{
    const int section = state_.page().selectedSection == 1 ? 1 : 0;
    if (section != shownSection_)
        buildSelectedSection();
    rail_->refresh();
    navBar_->refresh();
    if (transfer_)
        transfer_->refresh();
    if (log_)
        log_->refresh();
}

void HomeShell::buildSelectedSection()
{
    if (section_) {
        section_->hide();
        section_->deleteLater();
    }
    transfer_ = nullptr;
    log_ = nullptr;
    shownSection_ = state_.page().selectedSection == 1 ? 1 : 0;
    if (shownSection_ == 1) {
        log_ = buildLogPanel(state_, this);
        section_ = log_;
    } else {
        transfer_ = buildTransferSection(state_, nullptr);
        section_ = pageShell({transfer_}, this);
        guard_->guard(transfer_->folderPanel()->cleanButton());
        guard_->guard(transfer_->folderPanel()->deleteSelectedButton());
    }
    column_->addWidget(section_, 1);
}

}
