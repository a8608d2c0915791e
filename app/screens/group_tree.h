#pragma once

#include "screens/group_tree_node.h"

#include <QAbstractButton>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace dovetrail {

class ElidedLabel;
class ProgressRing;

// One row of the group tree, 30 high and indented by its depth: an arrow (down when the group
// has children), a folder (filled when selected) and the name. Always enabled.
class GroupTreeItem : public QAbstractButton {
    Q_OBJECT
public:
    GroupTreeItem(SyncGroup group, int depth, bool selected, bool hasChildren, QWidget* parent = nullptr);

    const SyncGroup& group() const { return group_; }
    int depth() const { return depth_; }
    bool selected() const { return selected_; }
    bool hasChildren() const { return hasChildren_; }
    // Left edge of the arrow: 8 plus 14 a level.
    int indent() const { return 8 + 14 * depth_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SyncGroup group_;
    int depth_;
    bool selected_;
    bool hasChildren_;
};

// The member's groups as a tree under a header with a reload button; every branch stays open.
class GroupTree : public QWidget {
    Q_OBJECT
public:
    explicit GroupTree(QWidget* parent = nullptr);

    // canLoad says whether the reload button may be used (signed in and nothing busy).
    void setGroups(const std::vector<SyncGroup>& groups, std::optional<qint64> selectedGroupId, bool loading,
                   bool canLoad);

    QToolButton* loadButton() const { return loadButton_; }
    ProgressRing* loadingRing() const { return ring_; }
    QLabel* emptyLabel() const { return emptyLabel_; }
    const std::vector<GroupTreeItem*>& items() const { return items_; }

signals:
    void loadGroupsRequested();
    void groupChosen(const SyncGroup& group);

private:
    void addBranch(const GroupTreeNode& node, std::optional<qint64> selectedGroupId, int depth);

    ElidedLabel* title_;
    QToolButton* loadButton_;
    ProgressRing* ring_;
    QLabel* emptyLabel_;
    QVBoxLayout* itemsLayout_;
    std::vector<GroupTreeItem*> items_;
    // What the rows were built from, so an unchanged list keeps its rows.
    std::vector<SyncGroup> shownGroups_;
    std::optional<qint64> shownSelection_;
};

}
