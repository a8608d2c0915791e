/*
 * Shows the groups as an indented list of buttons under a header with a load button. setGroups()
 * is the single way in: it refreshes the header on each call but rebuilds the rows only when the
 * groups or the selection differ from those last shown. Rows are immutable once made, so a new
 * selection also means new rows. A click on a row leaves as groupChosen and does not mark the row;
 * that happens when setGroups() is next called with the new selection.
 */
#include "screens/group_tree.h"

#include "core/app_locale.h"
#include "screens/app_theme.h"
#include "screens/elided_label.h"
#include "screens/icons.h"
#include "screens/palette.h"
#include "screens/progress_ring.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include <algorithm>
#include <optional>
#include <QToolButton>
#include <QVBoxLayout>

namespace dovetrail {

namespace {

constexpr int rowHeight = 30;
constexpr int arrowSize = 14;
constexpr int folderSize = 16;

// Order counts, so the same groups in another order are a change; lists of different length are
// unequal. A further field that rows come to depend on must be compared here, or its changes will
// not reach the screen.
bool sameGroups(const std::vector<SyncGroup>& a, const std::vector<SyncGroup>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const SyncGroup& x, const SyncGroup& y) {
        return x.id == y.id && x.name == y.name && x.parentId == y.parentId;
    });
}

}

GroupTreeItem::GroupTreeItem(SyncGroup group, int depth, bool selected, bool hasChildren, QWidget* parent)
    : QAbstractButton(parent), group_(std::move(group)), depth_(depth), selected_(selected), hasChildren_(hasChildren)
{
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint the row when the pointer enters or leaves, which the underMouse() test in
    // paintEvent relies on.
    setAttribute(Qt::WA_Hover);
    setText(group_.name);
    // The painted name may be cut, so the tooltip carries it whole.
    setToolTip(group_.name);
    setFixedHeight(rowHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QFont font;
    font.setPixelSize(13);
    font.setWeight(selected ? QFont::Bold : QFont::Medium);
    setFont(font);
}

QSize GroupTreeItem::sizeHint() const
{
    // Adds up the same widths and gaps that paintEvent steps through; change them together. At no
    // indent, a name 60 wide gives 14 + 4 + 16 + 8 + 60 + 8 = 110, and painting then has exactly
    // 60 left for it.
    return {indent() + arrowSize + 4 + folderSize + 8 + fontMetrics().horizontalAdvance(text()) + 8, rowHeight};
}

void GroupTreeItem::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (selected_ || underMouse()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(selected_ ? QColor::fromRgb(palette::tint) : QColor(0xF1, 0xEF, 0xEA));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0, 1, 0, -1), 6, 6);
    }
    const QColor iconColor = selected_ ? platformAccent() : QColor::fromRgb(palette::muted);
    const qreal dpr = devicePixelRatioF();
    int x = indent();
    // The chevron marks a group with children and the branch arrow one without; it is only a
    // picture, since the children's rows are there in either case.
    painter.drawPixmap(QRect(x, (height() - arrowSize) / 2, arrowSize, arrowSize),
                       iconPixmap(hasChildren_ ? IconName::ChevronDown : IconName::BranchArrow, iconColor, arrowSize,
                                  dpr));
    x += arrowSize + 4;
    painter.drawPixmap(QRect(x, (height() - folderSize) / 2, folderSize, folderSize),
                       iconPixmap(selected_ ? IconName::FolderFilled : IconName::Folder, iconColor, folderSize, dpr));
    x += folderSize + 8;
    painter.setPen(selected_ ? QColor::fromRgb(palette::text) : QColor::fromRgb(palette::muted));
    const QRect textRect(x, 0, width() - x - 8, height());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(text(), Qt::ElideRight, textRect.width()));
}

GroupTree::GroupTree(QWidget* parent)
    : QWidget(parent),
      title_(new ElidedLabel(this)),
      loadButton_(new QToolButton(this)),
      ring_(new ProgressRing(14, 2, platformAccent(), loadButton_)),
      emptyLabel_(new QLabel(this)),
      itemsLayout_(new QVBoxLayout)
{
    title_->setProperty(toneProperty, "muted");
    setTextStyle(title_, 12, QFont::DemiBold);
    loadButton_->setFixedSize(26, 26);
    loadButton_->setIconSize(QSize(16, 16));
    loadButton_->setCursor(Qt::PointingHandCursor);
    // The ring is a child of the button and in no layout, so it is centred by hand: (26 - 14) / 2
    // puts it 6 pixels in from the left and top.
    ring_->move((26 - 14) / 2, (26 - 14) / 2);
    ring_->hide();
    emptyLabel_->setProperty(toneProperty, "muted");
    emptyLabel_->setWordWrap(true);
    emptyLabel_->setContentsMargins(8, 4, 8, 4);
    setTextStyle(emptyLabel_, 13);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(8, 0, 0, 0);
    header->addWidget(title_, 1);
    header->addWidget(loadButton_);
    itemsLayout_->setContentsMargins(0, 0, 0, 0);
    itemsLayout_->setSpacing(0);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 8);
    layout->setSpacing(2);
    layout->addLayout(header);
    layout->addWidget(emptyLabel_);
    layout->addLayout(itemsLayout_);
    connect(loadButton_, &QToolButton::clicked, this, &GroupTree::loadGroupsRequested);
}

void GroupTree::setGroups(const std::vector<SyncGroup>& groups, std::optional<qint64> selectedGroupId, bool loading,
                          bool canLoad)
{
    const AppStrings strings = currentAppStrings();
    title_->setText(strings.myGroups());
    loadButton_->setToolTip(strings.loadGroups());
    loadButton_->setEnabled(canLoad);
    // The icon is taken away while loading because the ring is drawn over the same spot.
    loadButton_->setIcon(loading ? QIcon() : makeIcon(IconName::Refresh, QColor::fromRgb(palette::muted)));
    ring_->setVisible(loading);
    emptyLabel_->setText(loading ? strings.loadingGroups() : strings.noGroups());
    emptyLabel_->setVisible(groups.empty());

    // Keeping unchanged rows spares their focus and any press in progress. With no rows yet there
    // is nothing to keep, and the code below runs through.
    if (!items_.empty() && sameGroups(groups, shownGroups_) && selectedGroupId == shownSelection_)
        return;
    // A row that goes while it has the focus would pass it on down the chain, to the sign-out
    // button, where Space would end the session: the tree holds it and gives it to the new row.
    std::optional<qint64> focusedGroup;
    for (const GroupTreeItem* item : items_) {
        if (item->hasFocus())
            focusedGroup = item->group().id;
    }
    // Has to come before the rows are hidden, since hiding the focused row is what would move the
    // focus on.
    if (focusedGroup)
        setFocus(Qt::OtherFocusReason);
    // Later, not now: the row that was tapped may still be handling its click.
    for (GroupTreeItem* item : items_) {
        // deleteLater() leaves the row alive until control returns to the event loop; hiding it at
        // once keeps old and new rows from showing together.
        item->hide();
        item->deleteLater();
    }
    items_.clear();
    shownGroups_ = groups;
    shownSelection_ = selectedGroupId;
    for (const GroupTreeNode& root : buildGroupTree(groups))
        addBranch(root, selectedGroupId, 0);
    if (!focusedGroup)
        return;
    const auto row = std::find_if(items_.begin(), items_.end(), [&](const GroupTreeItem* item) {
        return item->group().id == *focusedGroup;
    });
    // If the group is gone, the focus stays on the tree itself.
    if (row != items_.end())
        (*row)->setFocus(Qt::OtherFocusReason);
}

// Adds the node first and then its children one level deeper, so the flat layout reads as a tree:
// a root gets depth 0, its child 1 and that child's child 2, each directly below its parent's
// branch.
void GroupTree::addBranch(const GroupTreeNode& node, std::optional<qint64> selectedGroupId, int depth)
{
    const bool selected = selectedGroupId && node.group.id == *selectedGroupId;
    auto* item = new GroupTreeItem(node.group, depth, selected, !node.children.empty(), this);
    // The group is captured by value because the node belongs to the temporary tree in
    // setGroups(), which is gone by the time of a click.
    connect(item, &QAbstractButton::clicked, this, [this, group = node.group] { emit groupChosen(group); });
    itemsLayout_->addWidget(item);
    items_.push_back(item);
    for (const GroupTreeNode& child : node.children)
        addBranch(child, selectedGroupId, depth + 1);
}

}
