#pragma once

#include "service/sync_group.h"

#include <vector>

namespace dovetrail {

// One group of the tree and the groups under it, in the service's order.
struct GroupTreeNode {
    SyncGroup group;
    std::vector<GroupTreeNode> children;
};

// The root nodes of the member's groups. A group is a root when it has no parent, names itself
// as its parent, or names a parent that is not listed; any other group goes under its parent,
// also when listed before it. When two groups share an id the later one stands for both.
// Groups whose parents form a cycle are in no root's subtree and are left out, and a path that
// would lead back into its own ancestors stops there.
std::vector<GroupTreeNode> buildGroupTree(const std::vector<SyncGroup>& groups);

}
