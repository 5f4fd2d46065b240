// ctest-label: subsystem-12
// The tree model of the column browser: a new model holds only its root; adding appends children
// in order and counts; removing unlinks a whole subtree (ids stay valid, the root stays, a node
// removed twice counts once); every change fires one event; ids the model never handed out are
// refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tarsel/com/Exception.h"
#include "tarsel/glint/components/DefaultTreeModel.h"

namespace {

using tarsel::com::exceptions::IllegalArgumentException;
using StringTree = tarsel::glint::components::DefaultTreeModel<std::string>;
using TreeNode = StringTree::Node;

/// A tree model that counts its state events.
struct CountedTree {
    StringTree tree;
    int events = 0;
    CountedTree() {
        tree.stateEvents().addEventListener([this](void* source, const auto&) {
            EXPECT_EQ(source, &tree);
            ++events;
        });
    }
    std::vector<TreeNode> children(TreeNode node) const {
        std::vector<TreeNode> out;
        tree.getChildren(node, out);
        return out;
    }
};

TEST(DefaultTreeModel, ANewModelHoldsItsRootAlone) {
    StringTree tree;
    EXPECT_EQ(tree.getRootNode(), 0u);
    EXPECT_EQ(tree.getNumNodes(), 1);
    EXPECT_EQ(tree.getNodeValue(tree.getRootNode()), "");
    EXPECT_EQ(tree.getNumChildren(tree.getRootNode()), 0);
    TreeNode parent = 7;
    EXPECT_FALSE(tree.getParent(tree.getRootNode(), parent));
}

TEST(DefaultTreeModel, ChildrenKeepTheirOrderAndEveryChangeFiresOnce) {
    CountedTree t;
    const TreeNode root = t.tree.getRootNode();
    const TreeNode b = t.tree.addNode(root, "b");
    const TreeNode a = t.tree.addNode(root, "a");
    const TreeNode c = t.tree.addNode(root);
    EXPECT_EQ(t.events, 3);
    EXPECT_EQ(t.children(root), (std::vector<TreeNode>{b, a, c}));
    EXPECT_EQ(t.tree.getNodeValue(c), "");
    t.tree.setNodeValue(c, "c");
    EXPECT_EQ(t.events, 4);
    EXPECT_EQ(t.tree.getNodeValue(c), "c");
    std::vector<TreeNode> out{99};  // getChildren appends
    t.tree.getChildren(root, out);
    EXPECT_EQ(out, (std::vector<TreeNode>{99, b, a, c}));
    TreeNode parent = 0;
    ASSERT_TRUE(t.tree.getParent(a, parent));
    EXPECT_EQ(parent, root);
    EXPECT_EQ(t.tree.getNumNodes(), 4);
}

TEST(DefaultTreeModel, RemovingUnlinksTheSubtreeAndKeepsTheIds) {
    CountedTree t;
    const TreeNode root = t.tree.getRootNode();
    const TreeNode p = t.tree.addNode(root, "p");
    const TreeNode q = t.tree.addNode(p, "q");
    t.tree.addNode(q, "r");
    t.tree.addNode(q, "s");
    const TreeNode x = t.tree.addNode(root, "x");
    ASSERT_EQ(t.tree.getNumNodes(), 6);
    const int before = t.events;

    t.tree.removeNode(p);  // p, q, r and s
    EXPECT_EQ(t.events, before + 1);
    EXPECT_EQ(t.tree.getNumNodes(), 2);
    EXPECT_EQ(t.children(root), (std::vector<TreeNode>{x}));
    EXPECT_EQ(t.tree.getNumChildren(q), 0);
    EXPECT_EQ(t.tree.getNodeValue(q), "q");  // the id still names its node
    // A node added later gets a new id: none is reused.
    const TreeNode y = t.tree.addNode(root, "y");
    EXPECT_GT(y, x);

    // An unlinked node removed again (itself or under its old parent) changes nothing.
    const int after = t.events;
    t.tree.removeNode(p);
    t.tree.removeNode(q);
    EXPECT_EQ(t.tree.getNumNodes(), 3);
    EXPECT_EQ(t.events, after);

    // The root stays.
    t.tree.removeNode(root);
    EXPECT_EQ(t.tree.getNumNodes(), 3);
    EXPECT_EQ(t.events, after);
    t.tree.removeChildren(root);
    EXPECT_EQ(t.tree.getNumNodes(), 1);
    EXPECT_EQ(t.events, after + 2);  // one per child
    EXPECT_TRUE(t.children(root).empty());
}

TEST(DefaultTreeModel, IdsItNeverHandedOutAreRefused) {
    StringTree tree;
    const TreeNode a = tree.addNode(tree.getRootNode(), "a");
    const TreeNode missing = a + 1;
    std::vector<TreeNode> out;
    TreeNode parent = 0;
    EXPECT_THROW(tree.getNodeValue(missing), IllegalArgumentException);
    EXPECT_THROW(tree.setNodeValue(missing, "x"), IllegalArgumentException);
    EXPECT_THROW(tree.getNumChildren(missing), IllegalArgumentException);
    EXPECT_THROW(tree.getChildren(missing, out), IllegalArgumentException);
    EXPECT_THROW(tree.getParent(missing, parent), IllegalArgumentException);
    EXPECT_THROW(tree.addNode(missing, "x"), IllegalArgumentException);
    EXPECT_THROW(tree.removeNode(missing), IllegalArgumentException);
    EXPECT_THROW(tree.removeChildren(~TreeNode{0}), IllegalArgumentException);
    // Nothing changed on the way.
    EXPECT_EQ(tree.getNumNodes(), 2);
    EXPECT_TRUE(tree.holdsNode(a));
    EXPECT_FALSE(tree.holdsNode(missing));
    try {
        tree.getNodeValue(missing);
    } catch (const IllegalArgumentException& e) {
        EXPECT_EQ(std::string(e.what()), "no tree node 2");
    }
}

}  // namespace
