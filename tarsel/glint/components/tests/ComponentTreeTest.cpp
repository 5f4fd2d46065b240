// ctest-label: subsystem-11
// The component with a parent and a grandparent: mouse events passed up, inherited colours and
// popup menus, invalidation, the outermost ancestors, the visible part.
#include <gtest/gtest.h>

#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/components/AContainer.h"
#include "tarsel/glint/components/Panel.h"

namespace {

using namespace tarsel::glint;
using namespace tarsel::glint::components;
using events::MouseEvent;

// A component that is not a container and overrides nothing, so the tests see the base class's own
// behaviour.
class TreeLeaf : public AComponent {};

/// A container that stops invalidation, as root panes and scroll panes do.
class Root : public Panel {
public:
    // An invalidate() from below still marks this container but climbs no higher.
    bool isValidateRoot() const override { return true; }
    // Says yes without any window above it; getValidateRoot() on a descendant can then return this
    // container.
    bool isDisplayable() const override { return true; }
};

// Three nested components with fixed offsets that the tests below count on. The child's origin is
// (3, 4) in the parent and the parent's is (10, 20) in the grandparent, so the child's point (5,
// 5) is (8, 9) in the parent and (18, 29) in the grandparent.
struct Tree {
    std::shared_ptr<Panel> grandparent = Panel::create();
    std::shared_ptr<Panel> parent = Panel::create();
    std::shared_ptr<TreeLeaf> child = AComponent::create<TreeLeaf>();

    Tree() {
        // With no layout manager, validate() leaves the bounds set below as they are; a layout
        // could move the child and change every expected coordinate.
        grandparent->setLayout(nullptr);
        parent->setLayout(nullptr);
        grandparent->addImpl(ComponentRef(std::shared_ptr<AComponent>(parent)), -1, nullptr);
        parent->addImpl(ComponentRef(std::shared_ptr<AComponent>(child)), -1, nullptr);
        grandparent->setBounds(0, 0, 300, 300);
        parent->setBounds(10, 20, 200, 200);
        child->setBounds(3, 4, 50, 50);
    }
};

/// Records the events a component's listeners receive, with the receiving component.
struct MouseLog {
    // The pointers only identify the receiver by comparison and do not keep it alive; the events
    // are copies, so they can be examined after processing has ended.
    std::vector<std::pair<AComponent*, MouseEvent>> events;
    // Scoped, because the listeners capture this: they disconnect when the log goes, and being
    // declared last, before the recorded events are destroyed.
    std::vector<boost::signals2::scoped_connection> connections;
    void listen(AComponent& c) {
        // The log must stay where it is after this call, since the listener holds its address. The
        // cast from void* relies on the sender having been passed as an AComponent pointer.
        connections.emplace_back(c.mouseEvents().addEventListener(
            [this](void* sender, const MouseEvent& e) { events.emplace_back(static_cast<AComponent*>(sender), e); }));
    }
};

// In the masks, bit 1 takes mouse events and bit 2 adds the wheel. A click needs bit 1 and a wheel
// needs both, so a component with mask 2 takes neither; what it does not take goes to its parent.
TEST(ComponentTreeTest, TheMouseFilterPassesEventsUpTranslated) {
    struct Case {
        const char* what;
        std::uint32_t childMask;
        std::uint32_t parentMask;
        std::uint32_t grandparentMask;
        int type;
        int receiver;  // 0 child, 1 parent, 2 grandparent, -1 nobody
        Point2D location;
    };
    const Case cases[] = {
        {"a click stays with the child", 1, 1, 1, MouseEvent::GLINT_MOUSE_CLICKED, 0, {5, 5}},
        {"a wheel goes to the parent", 1, 3, 1, MouseEvent::GLINT_MOUSE_WHEEL, 1, {8, 9}},
        {"a wheel reaches the grandparent", 1, 1, 3, MouseEvent::GLINT_MOUSE_WHEEL, 2, {18, 29}},
        {"a wheel nobody takes is dropped", 1, 1, 1, MouseEvent::GLINT_MOUSE_WHEEL, -1, {}},
        {"mouse events off pass everything", 2, 3, 1, MouseEvent::GLINT_MOUSE_WHEEL, 1, {8, 9}},
        {"mouse events off pass clicks", 0, 0, 1, MouseEvent::GLINT_MOUSE_PRESSED, 2, {18, 29}},
        {"the wheel bit alone does not take clicks", 2, 1, 1, MouseEvent::GLINT_MOUSE_CLICKED, 1, {8, 9}},
    };
    for (const Case& c : cases) {
        Tree tree;
        // Both bits are cleared first because enableEvents only adds to the mask; bits a component
        // starts with would otherwise blur the case.
        tree.child->disableEvents(3);
        tree.child->enableEvents(c.childMask);
        tree.parent->disableEvents(3);
        tree.parent->enableEvents(c.parentMask);
        tree.grandparent->disableEvents(3);
        tree.grandparent->enableEvents(c.grandparentMask);
        MouseLog log;
        log.listen(*tree.child);
        log.listen(*tree.parent);
        log.listen(*tree.grandparent);
        MouseEvent event(tree.child, Point2D(5, 5), 0, c.type);
        // Taken before processing, as the reference for the root location of the event that
        // arrives higher up.
        const Point2D screen = event.getLocationOnRoot();
        tree.child->processMouseEvent(event);
        AComponent* expected[] = {tree.child.get(), tree.parent.get(), tree.grandparent.get()};
        if (c.receiver < 0) {
            EXPECT_TRUE(log.events.empty()) << c.what;
            EXPECT_FALSE(event.isDelivered()) << c.what;
            // Nothing was logged, so the checks below would index an empty vector.
            continue;
        }
        ASSERT_EQ(log.events.size(), 1u) << c.what;
        EXPECT_EQ(log.events[0].first, expected[c.receiver]) << c.what;
        const MouseEvent& got = log.events[0].second;
        EXPECT_EQ(got.getSource().get(), expected[c.receiver]) << c.what;
        EXPECT_EQ(got.getLocation(), c.location) << c.what;
        EXPECT_EQ(got.getLocationOnRoot(), screen) << c.what;  // copied unchanged
        // Only the child's own listeners mark this event as delivered. An ancestor receives a
        // translated copy with itself as source, and the original stays undelivered.
        EXPECT_EQ(event.isDelivered(), c.receiver == 0) << c.what;
    }
}

TEST(ComponentTreeTest, ColoursAndPopupMenusAreInherited) {
    Tree tree;
    auto red = std::shared_ptr<IPattern>(CairoGlintFactory::getInstance().createSolidPattern(ColorRGBA(1, 0, 0, 1)));
    tree.grandparent->setForeground(red);
    // The very same pattern object comes back through two levels, while the child's own foreground
    // stays unset: the value is looked up, not stored.
    EXPECT_EQ(tree.child->getForeground(), red);
    EXPECT_FALSE(tree.child->isForegroundSet());
    EXPECT_EQ(tree.child->getForegroundColor(), ColorRGBA(1, 0, 0, 1));
    tree.parent->setBackground(ColorRGBA(0, 0, 1, 1));
    EXPECT_EQ(tree.child->getBackgroundColor(), ColorRGBA(0, 0, 1, 1));
    // Lookup goes upwards only, so the parent's background does not reach the grandparent.
    EXPECT_EQ(tree.grandparent->getBackground(), nullptr);
}

TEST(ComponentTreeTest, InvalidationClimbsToTheFirstInvalidAncestor) {
    Tree tree;
    tree.grandparent->validate();
    ASSERT_TRUE(tree.parent->isValid());
    ASSERT_TRUE(tree.child->isValid());
    tree.child->invalidate();
    EXPECT_FALSE(tree.child->isValid());
    EXPECT_FALSE(tree.parent->isValid());
    EXPECT_FALSE(tree.grandparent->isValid());
    // An already invalid parent stops the climb.
    tree.grandparent->validate();
    // Marks the parent and the grandparent but not the child, since invalidation does not go down.
    tree.parent->invalidate();
    // The qualified call bypasses the container's override, which would validate the children too.
    // The parent thus stays invalid between two valid components, and a climb that went past it
    // would show on the grandparent.
    tree.grandparent->AComponent::validate();  // the grandparent alone becomes valid again
    ASSERT_TRUE(tree.child->isValid());
    ASSERT_FALSE(tree.parent->isValid());
    ASSERT_TRUE(tree.grandparent->isValid());
    tree.child->invalidate();
    EXPECT_TRUE(tree.grandparent->isValid());
}

TEST(ComponentTreeTest, AValidateRootStopsInvalidation) {
    auto root = AComponent::create<Root>();
    auto middle = Panel::create();
    auto leaf = AComponent::create<TreeLeaf>();
    auto top = Panel::create();
    top->addImpl(ComponentRef(std::shared_ptr<AComponent>(root)), -1, nullptr);
    root->addImpl(ComponentRef(std::shared_ptr<AComponent>(middle)), -1, nullptr);
    middle->addImpl(ComponentRef(std::shared_ptr<AComponent>(leaf)), -1, nullptr);
    top->validate();
    leaf->invalidate();
    EXPECT_FALSE(middle->isValid());
    EXPECT_FALSE(root->isValid());  // invalidated, but passes it no further
    EXPECT_TRUE(top->isValid());
    // The search starts above the leaf and passes middle, which is no validate root.
    EXPECT_EQ(leaf->getValidateRoot(), std::static_pointer_cast<AContainer>(root));
    EXPECT_EQ(root->getValidateRoot(), nullptr);  // never its own; top is not displayable
}

TEST(ComponentTreeTest, TheRootsAreTheOutermostAncestors) {
    Tree tree;
    EXPECT_EQ(tree.child->getRootContainer(), std::static_pointer_cast<AContainer>(tree.grandparent));
    EXPECT_EQ(tree.parent->getRootContainer(), std::static_pointer_cast<AContainer>(tree.grandparent));
    // A container without a parent is its own root, whereas the lone leaf below, being no
    // container, has none.
    EXPECT_EQ(tree.grandparent->getRootContainer(), std::static_pointer_cast<AContainer>(tree.grandparent));
    EXPECT_EQ(tree.child->getRoot<Panel>(), tree.grandparent);
    EXPECT_EQ(tree.child->getFirstContainer<Panel>(), tree.parent);
    // Unlike getValidateRoot(), this search begins with the component itself.
    EXPECT_EQ(tree.parent->getFirstContainer<Panel>(), tree.parent);
    EXPECT_EQ(AComponent::create<TreeLeaf>()->getRootContainer(), nullptr);
    EXPECT_EQ(tree.child->getParent(), std::static_pointer_cast<AContainer>(tree.parent));
    EXPECT_EQ(tree.child->getThreadId(), std::thread::id());
    // Nothing is displayable or showing without a root pane at the top.
    EXPECT_FALSE(tree.child->isShowing());
    EXPECT_FALSE(tree.child->isDisplayable());
    EXPECT_TRUE(tree.child->isRecursivelyVisible());
    // The child's own visible flag is untouched; one hidden ancestor is enough.
    tree.grandparent->setVisible(false);
    EXPECT_FALSE(tree.child->isRecursivelyVisible());
}

TEST(ComponentTreeTest, PointsAndTheVisiblePartThroughTheParents) {
    Tree tree;
    // The offsets add up: 1 + 3 + 10 = 14 and 1 + 4 + 20 = 25, with the grandparent at the origin.
    EXPECT_EQ(tree.child->pointToScreen(Point2D(1, 1)), Point2D(14, 25));
    EXPECT_EQ(tree.child->pointFromScreen(Point2D(14, 25)), Point2D(1, 1));
    EXPECT_EQ(tree.child->getVisibleRect(), Rectangle(0, 0, 50, 50));
    tree.child->setLocation(180, 190);  // partly outside the parent (200 x 200)
    // In the child's own coordinates: 200 - 180 = 20 wide and 200 - 190 = 10 high remain inside
    // the parent.
    EXPECT_EQ(tree.child->getVisibleRect(), Rectangle(0, 0, 20, 10));
    tree.parent->setVisible(false);
    // A hidden ancestor leaves the point without a screen position, and both coordinates come back
    // unset.
    EXPECT_EQ(tree.child->pointToScreen(Point2D(1, 1)), Point2D(UNSET_VALUE, UNSET_VALUE));
}

TEST(ComponentTreeTest, ASetBoundsInvalidatesTheParent) {
    Tree tree;
    // Needed first, or the parent could already be invalid and the last check would prove nothing.
    tree.grandparent->validate();
    tree.child->setLocation(7, 7);  // a move: the child stays valid, the parent does not
    EXPECT_TRUE(tree.child->isValid());
    EXPECT_FALSE(tree.parent->isValid());
}

}  // namespace
