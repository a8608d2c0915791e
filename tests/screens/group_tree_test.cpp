/*
 * Checks how a flat list of groups becomes a tree and how that tree is laid out as rows. The first
 * test compares the result of buildGroupTree as text and needs no widget. The view tests pass such
 * a list to GroupTree::setGroups with the selected id, a loading flag and a flag that enables the
 * load button, then read back the rows, the empty label, the ring and the button.
 */
#include "screens/group_tree.h"
#include "screens/progress_ring.h"
#include "screens/screen_fixture.h"

#include <QLabel>
#include <QSignalSpy>
#include <QToolButton>

namespace dovetrail::test {
namespace {

// An empty name becomes "g" plus the id, so group(7) is named "g7". The optional value before the
// parent stays unset.
SyncGroup group(qint64 id, std::optional<qint64> parent = std::nullopt, QString name = {})
{
    return {id, name.isEmpty() ? QStringLiteral("g%1").arg(id) : name, std::nullopt, parent};
}

// The tree as text: "id(child,child)" for each root, in order.
QString shape(const std::vector<GroupTreeNode>& nodes)
{
    QStringList parts;
    for (const GroupTreeNode& node : nodes) {
        QString part = QString::number(node.group.id);
        // A leaf prints its bare id and a parent recurses, so 1 with children 2 and 3 gives
        // "1(2,3)". Names are left out and need a check of their own.
        if (!node.children.empty())
            part += QLatin1Char('(') + shape(node.children) + QLatin1Char(')');
        parts << part;
    }
    return parts.join(QLatin1Char(','));
}

TEST(GroupTreeNodes, BuildsRootsAndChildrenInTheServiceOrder)
{
    // In the last case id 2 is listed under both 3 and 1. Root 1 reaches 2, 2 reaches 3, and 3
    // would lead back to 2, which is already on the path, so the walk ends at "1(2(3))". Without
    // the entry under 1, nothing connects 2 and 3 to a root and both drop out.
    const struct {
        const char* name;
        std::vector<SyncGroup> groups;
        const char* tree;
    } cases[] = {
        {"flat", {group(1), group(2)}, "1,2"},
        {"children", {group(1), group(2, 1), group(3, 1), group(4, 2)}, "1(2(4),3)"},
        {"child listed before its parent", {group(2, 1), group(1)}, "1(2)"},
        {"own id as parent is a root", {group(1, 1), group(2, 1)}, "1(2)"},
        {"missing parent is a root", {group(5, 99), group(6)}, "5,6"},
        {"cycle is hidden", {group(1), group(2, 3), group(3, 2)}, "1"},
        {"later duplicate stands for both", {group(1, std::nullopt, QStringLiteral("old")), group(2, 1),
                                             group(1, std::nullopt, QStringLiteral("new"))},
         "1(2),1(2)"},
        // A duplicate id that is both under a root and inside a cycle must not loop.
        {"cycle reached through a duplicate", {group(1), group(2, 3), group(3, 2), group(2, 1)}, "1(2(3))"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shape(buildGroupTree(c.groups)), QString::fromLatin1(c.tree)) << c.name;

    // Both entries remain as roots, but the first must carry the later entry's name, which shape()
    // cannot show.
    const auto tree = buildGroupTree({group(1, std::nullopt, QStringLiteral("old")), group(1, std::nullopt, QStringLiteral("new"))});
    ASSERT_EQ(tree.size(), 2u);
    EXPECT_EQ(tree[0].group.name, QStringLiteral("new"));
}

class GroupTreeView : public ScreenTest {};

TEST_F(GroupTreeView, RowsFollowTheTreeWithDepthSelectionAndChildren)
{
    GroupTree tree;
    tree.setGroups({group(1), group(2, 1), group(3, 2), group(4)}, 3, false, true);
    const auto& items = tree.items();
    ASSERT_EQ(items.size(), 4u);
    const int expectedDepths[] = {0, 1, 2, 0};
    const bool expectedChildren[] = {true, true, false, false};
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i]->depth(), expectedDepths[i]) << i;
        // 8 pixels at the root plus 14 for each level: 8, 22, 36, then 8 again.
        EXPECT_EQ(items[i]->indent(), 8 + 14 * expectedDepths[i]) << i;
        EXPECT_EQ(items[i]->hasChildren(), expectedChildren[i]) << i;
        EXPECT_EQ(items[i]->selected(), items[i]->group().id == 3) << i;
        EXPECT_EQ(items[i]->height(), 30);
    }
    // The tree is not shown yet, so isVisible() would be false in any case; isVisibleTo() tells
    // whether the label would appear along with the tree.
    EXPECT_FALSE(tree.emptyLabel()->isVisibleTo(&tree));

    QSignalSpy chosen(&tree, &GroupTree::groupChosen);
    tree.show();
    QTest::mouseClick(items[1], Qt::LeftButton);
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.front().front().value<SyncGroup>().id, 2);
}

TEST_F(GroupTreeView, EmptyListSaysLoadingOrNoGroupsAndTheButtonFollowsItsRule)
{
    const AppStrings en(QStringLiteral("en"));
    GroupTree tree;
    tree.show();
    tree.setGroups({}, std::nullopt, false, true);
    EXPECT_EQ(tree.emptyLabel()->text(), en.noGroups());
    EXPECT_TRUE(tree.emptyLabel()->isVisible());
    EXPECT_FALSE(tree.loadingRing()->isVisible());
    EXPECT_EQ(tree.loadButton()->toolTip(), en.loadGroups());

    // Loading: the ring replaces the refresh icon and the button stays usable.
    tree.setGroups({}, std::nullopt, true, true);
    EXPECT_EQ(tree.emptyLabel()->text(), en.loadingGroups());
    EXPECT_TRUE(tree.loadingRing()->isVisible());
    EXPECT_TRUE(tree.loadButton()->isEnabled());

    // Loading with a group present: the label goes, the ring stays, and the false fourth argument
    // disables the button.
    tree.setGroups({group(1)}, std::nullopt, true, false);
    EXPECT_FALSE(tree.emptyLabel()->isVisible());
    EXPECT_TRUE(tree.loadingRing()->isVisible());
    EXPECT_FALSE(tree.loadButton()->isEnabled());
}

}
}
