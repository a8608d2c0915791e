/*
 * Turns a flat list of groups into nested nodes. The first pass gives each entry a position and
 * maps ids to positions; the second links each entry to its parent or notes it as a root, so a
 * child may come before its parent. materialise then copies each root's subtree out.
 */
#include "screens/group_tree_node.h"

#include <QHash>

#include <algorithm>

namespace dovetrail {

namespace {

struct Links {
    std::vector<SyncGroup> nodeGroups;
    std::vector<std::vector<size_t>> children;
};

GroupTreeNode materialise(const Links& links, size_t node, std::vector<size_t>& path)
{
    GroupTreeNode result{links.nodeGroups[node], {}};
    path.push_back(node);
    for (const size_t child : links.children[node]) {
        // path holds the ancestors of the current copy. A shared id can be a root and also sit in
        // a cycle, so without this check the recursion would not end.
        if (std::find(path.begin(), path.end(), child) == path.end())
            result.children.push_back(materialise(links, child, path));
    }
    path.pop_back();
    return result;
}

}

std::vector<GroupTreeNode> buildGroupTree(const std::vector<SyncGroup>& groups)
{
    Links links;
    QHash<qint64, size_t> nodeById;
    for (const SyncGroup& group : groups) {
        nodeById.insert(group.id, links.nodeGroups.size());
        links.nodeGroups.push_back(group);
    }
    links.children.resize(links.nodeGroups.size());

    std::vector<size_t> roots;
    for (const SyncGroup& group : groups) {
        const size_t node = nodeById.value(group.id);
        const auto parent = group.parentId ? nodeById.constFind(*group.parentId) : nodeById.constEnd();
        if (parent == nodeById.constEnd() || *group.parentId == group.id)
            roots.push_back(node);
        else
            links.children[*parent].push_back(node);
    }

    std::vector<GroupTreeNode> tree;
    std::vector<size_t> path;
    for (const size_t root : roots)
        tree.push_back(materialise(links, root, path));
    return tree;
}

}
