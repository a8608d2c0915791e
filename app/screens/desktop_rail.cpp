/*
 * Stacks a gauge, a scrolling middle part and a footer in a fixed-width column, and passes what
 * the member does there to the controller. The controls keep no link to the state of their own
 * here: refresh() pushes the current figures, texts, selection and groups into them, and signals
 * go back as controller calls. Work that takes time is handed to state_.start(), while plain
 * actions are called directly. Each refresh ends by rebuilding the Tab order, since the tree's
 * rows may have changed.
 */
#include "screens/desktop_rail.h"

#include "core/app_locale.h"
#include "home/desktop_home_state.h"
#include "screens/account_footer.h"
#include "screens/account_storage_gauge.h"
#include "screens/group_tree.h"
#include "screens/nav_button.h"
#include "screens/palette.h"

#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace dovetrail {

namespace {

// The rail's own words for the sections; the same words as the bar's keys.
QString railLabel(const AppStrings& strings, int index)
{
    // Index 0 gets the first label and every other index the second, so a third section would need
    // its own case here.
    if (index == 0)
        return strings.t(QStringLiteral("Shared"), QStringLiteral("共有フォルダ"),
                         QStringLiteral("공유폴더"), QStringLiteral("共享文件夹"));
    return strings.t(QStringLiteral("Activity"), QStringLiteral("履歴"),
                     QStringLiteral("작업기록"), QStringLiteral("记录"));
}

}

DesktopRail::DesktopRail(DesktopHomeState& state, QWidget* parent)
    : QFrame(parent),
      state_(state),
      gauge_(new AccountStorageGauge(this)),
      groupTree_(new GroupTree),
      footer_(new AccountFooter(this))
{
    setObjectName(QStringLiteral("DesktopRail"));
    setStyleSheet(QStringLiteral("#DesktopRail { background: %1; }").arg(platformSidebar().name()));
    setFixedWidth(railWidth);

    auto* scroll = new QScrollArea(this);
    // The inner widget takes the viewport's width and, when there is room, its height, which lets
    // the stretch below keep the buttons at the top.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* sections = new QWidget;
    auto* sectionsLayout = new QVBoxLayout(sections);
    sectionsLayout->setContentsMargins(10, 6, 10, 6);
    sectionsLayout->setSpacing(6);
    for (size_t index = 0; index < navButtons_.size(); ++index) {
        auto* button = new NavButton(navItems()[index], false, sections);
        navButtons_[index] = button;
        sectionsLayout->addWidget(button);
        // The tree was created without a parent; adding it to this layout makes it a child of
        // sections. Doing so right after button 0 places it between the two section buttons.
        if (index == 0)
            sectionsLayout->addWidget(groupTree_);
        connect(button, &NavButton::clicked, this, [this, index] { state_.selectSection(static_cast<int>(index)); });
    }
    sectionsLayout->addStretch();
    scroll->setWidget(sections);

    auto* topLine = new QFrame(this);
    topLine->setProperty("divider", true);
    topLine->setFixedHeight(1);
    auto* bottomLine = new QFrame(this);
    bottomLine->setProperty("divider", true);
    bottomLine->setFixedHeight(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(gauge_);
    layout->addWidget(topLine);
    // Only the scroll area has a stretch factor, so it takes the spare height and the footer stays
    // at the bottom edge.
    layout->addWidget(scroll, 1);
    layout->addWidget(bottomLine);
    layout->addWidget(footer_);

    connect(groupTree_, &GroupTree::loadGroupsRequested, this, [this] {
        // Tested again when the request arrives, because the flag given to the tree in refresh()
        // is only as recent as the last refresh.
        if (state_.session().loggedIn && !state_.operation().busy)
            state_.start(state_.refreshGroups());
    });
    connect(groupTree_, &GroupTree::groupChosen, this,
            [this](const SyncGroup& group) { state_.start(state_.chooseGroup(group)); });
    connect(footer_, &AccountFooter::signOutRequested, this, [this] { state_.start(state_.logout()); });
    connect(footer_, &AccountFooter::contactSupportRequested, this, [this] { state_.contactSupport(); });
    connect(footer_, &AccountFooter::companySiteRequested, this, [this] { state_.openCompanySite(); });
    // Comes last because orderTabs() links controls of the tree and the footer, and setTabOrder()
    // needs them in one window; by now all of them sit inside the rail.
    refresh();
}

void DesktopRail::refresh()
{
    const AppStrings strings = currentAppStrings();
    gauge_->setFigures(state_.storage().accountUsedBytes, state_.storage().accountQuotaBytes,
                       state_.storage().accountFileCount);
    for (size_t index = 0; index < navButtons_.size(); ++index) {
        navButtons_[index]->setText(railLabel(strings, static_cast<int>(index)));
        navButtons_[index]->setSelected(state_.page().selectedSection == static_cast<int>(index));
    }
    // The last argument is the same condition that the loadGroupsRequested handler tests, so
    // change the two together.
    groupTree_->setGroups(state_.group().groups, state_.group().selectedGroupId, state_.group().groupListLoading,
                          state_.session().loggedIn && !state_.operation().busy);
    // Without a user label the footer shows the general account text in the current language.
    footer_->setAccount(state_.session().userLabel.value_or(strings.loginAccount()), state_.session().memberId,
                        state_.page().appVersionLabel);
    // Has to follow setGroups(), so that the chain is made from the rows the tree holds now.
    orderTabs();
}

void DesktopRail::orderTabs()
{
    // With two groups the chain is button 0, the load button, row 1, row 2, button 1, sign out,
    // support, company: eight controls joined by seven links. With no groups the load button leads
    // straight to button 1.
    QList<QWidget*> chain{navButtons_[0], groupTree_->loadButton()};
    for (GroupTreeItem* row : groupTree_->items())
        chain.append(row);
    chain.append({navButtons_[1], footer_->signOutButton(), footer_->supportButton(), footer_->companyButton()});
    // Linked from front to back, as each call places the second control directly after the first,
    // which already has its place.
    for (qsizetype i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}

}
