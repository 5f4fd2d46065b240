// ctest-label: subsystem-11
// The container: children added, moved and removed with their events and counts; hit search;
// mouse dispatch with entered and exited events and drags that stay where they began; painting in
// stacking order with clip culling; the panel and the text forms.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tarsel/com/Exception.h"
#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/CairoSurface.h"
#include "tarsel/glint/components/AContainer.h"
#include "tarsel/glint/components/Panel.h"
#include "tarsel/glint/components/testing/ComponentProbe.h"

namespace {

using namespace tarsel::glint;
using namespace tarsel::glint::components;
using namespace tarsel::glint::components::testing;
using events::ContainerEvent;
using events::MouseEvent;
using tarsel::com::exceptions::IllegalArgumentException;

// Returns the text of the exception that the call throws, or an empty string when it returns
// normally. Comparing the result with a non-empty message therefore also fails when nothing was
// thrown. An exception not derived from std::exception passes through to the test.
std::string messageOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

// One log is shared by the boxes and leaves made here and by the listeners of watch, so a single
// vector shows the order of events across several components. Tests clear it after their setup, so
// that they compare just the step under test.
struct ContainerTest : ::testing::Test {
    Log log = std::make_shared<std::vector<std::string>>();

    std::shared_ptr<Box> box(const std::string& name, const Rectangle& bounds = Rectangle(0, 0, 100, 100)) {
        return make<Box>(name, bounds, log);
    }
    std::shared_ptr<Leaf> leaf(const std::string& name, const Rectangle& bounds = Rectangle(0, 0, 10, 10)) {
        return make<Leaf>(name, bounds, log);
    }
    /// Logs "<container> added|removed <child>" for the container's events.
    void watch(AContainer& container) {
        // The listener keeps a pointer to the fixture, so a watched container must not send events
        // after the fixture is gone. The tests watch containers that are their own locals, which
        // die first.
        container.AContainer::ContainerSender::addEventListener([this](void*, const ContainerEvent& e) {
            // A type other than ChildAdded is logged as "removed".
            log->push_back(e.source->getName() + (e.type == ContainerEvent::ChildAdded ? " added " : " removed ") +
                           e.child->getName());
        });
    }
    // Gives the children's names in index order, which is stacking order with index 0 on top. A
    // child held weakly that has died shows as "-" and still takes its place in the list.
    std::vector<std::string> names(const AContainer& container) {
        std::vector<std::string> result;
        for (const ComponentRef& ref : container.getComponents())
            result.push_back(ref.lock() ? ref.lock()->getName() : "-");
        return result;
    }
};

TEST_F(ContainerTest, ChildrenGoWhereTheIndexSaysAndBadIndexesChangeNothing) {
    auto parent = box("P");
    auto a = leaf("a"), b = leaf("b"), c = leaf("c");
    // Index -1 means append. The list grows as a, then a b, and index 0 then puts c in front of
    // both.
    parent->addImpl(ComponentRef(a), -1, nullptr);
    parent->addImpl(ComponentRef(b), 1, nullptr);  // at the count: appended
    parent->addImpl(ComponentRef(c), 0, nullptr);
    EXPECT_EQ(names(*parent), (std::vector<std::string>{"c", "a", "b"}));
    EXPECT_EQ(a->getParent(), parent);
    // With three children the accepted indexes run from -1 to 3, so -2 and 4 are the nearest bad
    // values on either side. The count checked afterwards shows that a refused add left nothing
    // behind.
    for (int bad : {-2, 4}) {
        EXPECT_EQ(messageOf([&] { parent->addImpl(ComponentRef(leaf("x")), bad, nullptr); }),
                  "illegal component position");
    }
    EXPECT_EQ(parent->getComponentCount(), 3u);
    EXPECT_THROW(parent->getComponent(3), std::out_of_range);
    // The std::size_t picks the overload that removes by index; remove also takes a child pointer.
    // The same bad index makes getComponent throw std::out_of_range.
    EXPECT_EQ(messageOf([&] { parent->remove(std::size_t{3}); }), "out of bounds");
}

// Adding a child to the parent it already has is a move within the list: it leaves first and is
// then inserted, so the index given can be one too high by the time it is used.
TEST_F(ContainerTest, ReAddingAChildAtTheEndIndexKeepsIt) {
    auto parent = box("P");
    auto a = leaf("a"), b = leaf("b");
    parent->add(a);
    parent->add(b);
    // The index is the count before the child left: it goes to the end instead of getting lost.
    parent->addImpl(ComponentRef(a), 2, nullptr);
    EXPECT_EQ(names(*parent), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(a->getParent(), parent);
    // Still 2, not 3: the child's departure was counted as well as its return.
    EXPECT_EQ(parent->getDescendantsCount(), 2);
}

TEST_F(ContainerTest, MovingAChildSendsRemovedThenAddedAndCountsFollow) {
    auto top = box("top"), first = box("A"), second = box("B");
    top->add(first);
    top->add(second);
    auto inner = box("inner");
    inner->add(leaf("1"));
    inner->add(leaf("2"));
    inner->add(leaf("3"));
    first->add(inner);  // a container of 3 raises the counts by 4 all the way up
    EXPECT_EQ(first->getDescendantsCount(), 4);
    // The six are A, B, inner and its three leaves.
    EXPECT_EQ(top->getDescendantsCount(), 6);
    // countHierarchyMembers includes the container itself, which is why inner with three leaves
    // counts as 4 above.
    EXPECT_EQ(box("empty")->countHierarchyMembers(), 1);

    watch(*first);
    watch(*second);
    log->clear();
    // No explicit removal is needed: add takes the child from its old parent first. Four members
    // leave A and four arrive in B, so the total of their common parent stays at 6.
    second->add(inner);
    EXPECT_EQ(*log, (std::vector<std::string>{"A removed inner", "B added inner"}));
    EXPECT_EQ(inner->getParent(), second);
    EXPECT_EQ(first->getDescendantsCount(), 0);
    EXPECT_EQ(second->getDescendantsCount(), 4);
    EXPECT_EQ(top->getDescendantsCount(), 6);

    log->clear();
    second->removeAll();
    EXPECT_EQ(*log, (std::vector<std::string>{"B removed inner"}));
    // Removing inner takes its leaves out of the count as well: 6 - 4 leaves A and B.
    EXPECT_EQ(top->getDescendantsCount(), 2);
    EXPECT_FALSE(inner->getParent());
}

// Removal from the last index down means that no remaining child changes its index while the
// events go out. A container that is already empty sends no events.
TEST_F(ContainerTest, RemoveAllSendsOneEventPerChildFromTheLast) {
    auto parent = box("P");
    parent->add(leaf("a"));
    parent->add(leaf("b"));
    parent->add(leaf("c"));
    watch(*parent);
    log->clear();
    parent->removeAll();
    EXPECT_EQ(*log, (std::vector<std::string>{"P removed c", "P removed b", "P removed a"}));
    EXPECT_EQ(parent->getComponentCount(), 0u);
    EXPECT_EQ(parent->getDescendantsCount(), 0);
    log->clear();
    parent->removeAll();
    EXPECT_TRUE(log->empty());
}

TEST_F(ContainerTest, AContainerNeverGoesIntoItsOwnSubtree) {
    auto outer = box("outer"), inner = box("inner");
    outer->add(inner);
    // Here outer is the parent of inner, so the add would close a cycle in the tree. Adding a
    // container to itself is refused with the same message, and both child lists stay as they
    // were.
    EXPECT_EQ(messageOf([&] { inner->add(outer); }), "adding container's parent to itself");
    EXPECT_EQ(messageOf([&] { outer->add(outer); }), "adding container's parent to itself");
    EXPECT_EQ(names(*inner), std::vector<std::string>{});
    EXPECT_EQ(names(*outer), (std::vector<std::string>{"inner"}));
}

TEST_F(ContainerTest, WeakChildrenMayGoAndExpiredHandlesAddNothing) {
    auto parent = box("P");
    watch(*parent);
    log->clear();
    // A handle that has already expired is not an error: the result is null, no child is added and
    // no event is sent.
    EXPECT_EQ(parent->addImpl(ComponentRef(std::weak_ptr<AComponent>()), -1, nullptr), nullptr);
    EXPECT_TRUE(log->empty());

    auto weakChild = leaf("weak");
    // A ComponentRef made from a weak_ptr does not own its child, so the reset below destroys the
    // leaf while its entry stays in the list. getComponent(0) then gives null instead of throwing,
    // and the hit search passes over the entry.
    parent->addImpl(ComponentRef(std::weak_ptr<AComponent>(weakChild)), -1, nullptr);
    weakChild.reset();  // not owned by the container
    EXPECT_EQ(parent->getComponent(0), nullptr);
    EXPECT_EQ(parent->findComponentAt(Point2D(1, 1), false), nullptr);

    auto other = box("other");
    auto stranger = leaf("stranger");
    other->add(stranger);
    // Removing a child of some other container must not detach it there, so the stranger keeps its
    // parent.
    parent->remove(std::shared_ptr<AComponent>(stranger));  // not a child here: nothing
    EXPECT_EQ(stranger->getParent(), other);
}

TEST_F(ContainerTest, HitSearchFindsTheTopmostDeepestVisibleComponent) {
    auto root = box("root", Rectangle(0, 0, 200, 200));
    auto over = leaf("over", Rectangle(10, 10, 50, 50));
    auto under = leaf("under", Rectangle(30, 30, 50, 50));
    auto hidden = leaf("hidden", Rectangle(100, 100, 20, 20));
    auto nest = box("nest", Rectangle(150, 0, 50, 50));
    auto deep = leaf("deep", Rectangle(5, 5, 10, 10));
    root->add(over);  // index 0: on top
    root->add(under);
    root->add(hidden);
    root->add(nest);
    nest->add(deep);
    hidden->setVisible(false);

    // An empty name in found stands for a null result. With includeSelf false, a container is not
    // an answer for itself, at the root or further down.
    struct Case {
        Point2D at;
        bool includeSelf;
        std::string found;
    };
    // Points are in root's coordinates and are shifted on the way down: (160, 10) is (10, 10)
    // inside nest, which deep covers from 5 to 15. (190, 40) is (40, 40) there, beyond deep, so
    // the answer is nest or, without includeSelf, nothing.
    const std::vector<Case> cases = {
        {Point2D(40, 40), true, "over"},   // both overlap here: the lower index wins
        {Point2D(60, 40), true, "under"},  // the right edge of "over" is outside it
        {Point2D(59.9, 40), true, "over"}, {Point2D(105, 105), true, "root"},  // invisible children are not found
        {Point2D(105, 105), false, ""},    {Point2D(160, 10), true, "deep"},
        {Point2D(190, 40), true, "nest"},  // a container without a child there is itself the answer
        {Point2D(190, 40), false, ""},     // or nothing, and the search goes on
        {Point2D(250, 10), true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.at.x()) + "," + std::to_string(c.at.y()));
        auto found = root->findComponentAt(c.at, c.includeSelf);
        EXPECT_EQ(found ? found->getName() : "", c.found);
    }
    // getComponentAt looks at direct children and does not descend: at (160, 10) it stops at nest
    // although deep lies there. Without a child at the point it gives the container itself, and
    // outside the container null.
    EXPECT_EQ(root->getComponentAt(Point2D(105, 105)), hidden);  // the shallow search ignores visibility
    EXPECT_EQ(root->getComponentAt(Point2D(160, 10)), nest);
    EXPECT_EQ(root->getComponentAt(Point2D(190, 150)), root);
    EXPECT_EQ(root->getComponentAt(Point2D(-1, 0)), nullptr);
}

// A covers x from 0 to 100 and B from 200 to 300, so the gap between them belongs to root. The
// base fixture is built before these members, so the log already exists when box and leaf hand it
// on.
struct DispatchTest : ContainerTest {
    DispatchTest() {
        root->add(a);
        root->add(b);
    }
    // The event starts at root in root's coordinates, and processMouseEvent finds the component
    // that receives it. The logged positions are in that receiver's coordinates, so x = 210
    // reaches B as 10.
    void send(int type, double x, double y, int buttons = 0) {
        MouseEvent event(root, Point2D(x, y), buttons, type);
        root->processMouseEvent(event);
    }
    std::shared_ptr<Box> root = box("root", Rectangle(0, 0, 300, 100));
    std::shared_ptr<Leaf> a = leaf("A", Rectangle(0, 0, 100, 100));
    std::shared_ptr<Leaf> b = leaf("B", Rectangle(200, 0, 100, 100));
};

// An exited event carries the new position in the coordinates of the component being left, so it
// may lie outside that component: the move to x = 150 tells B -50, which is 150 - 200. At x = 400
// root is told of the exit and still gets the move.
TEST_F(DispatchTest, ExitedComesBeforeEnteredAndBothBeforeTheMove) {
    send(MouseEvent::GLINT_MOUSE_MOVED, 10, 10);
    send(MouseEvent::GLINT_MOUSE_MOVED, 20, 10);  // within one component: no entered or exited
    send(MouseEvent::GLINT_MOUSE_MOVED, 210, 10);
    send(MouseEvent::GLINT_MOUSE_MOVED, 150, 10);  // between them: the container itself
    send(MouseEvent::GLINT_MOUSE_MOVED, 400, 10);  // out of the container
    EXPECT_EQ(*log,
              (std::vector<std::string>{"A entered 10,10", "A moved 10,10", "A moved 20,10", "A exited 210,10",
                                        "B entered 10,10", "B moved 10,10", "B exited -50,10", "root entered 150,10",
                                        "root moved 150,10", "root exited 400,10", "root moved 400,10"}));
}

TEST_F(DispatchTest, ADragAndItsReleaseStayWithThePressedComponent) {
    // The move makes A the entered component. Drags go to that component, so without this line
    // there would be no target for them.
    send(MouseEvent::GLINT_MOUSE_MOVED, 10, 10);
    send(MouseEvent::GLINT_MOUSE_PRESSED, 10, 10, 1);
    log->clear();
    send(MouseEvent::GLINT_MOUSE_DRAGGED, 150, 20, 1);
    send(MouseEvent::GLINT_MOUSE_DRAGGED, 250, 30, 1);
    send(MouseEvent::GLINT_MOUSE_RELEASED, 250, 30, 1);
    // Everything went to A, in A's coordinates; B got nothing.
    EXPECT_EQ(*log, (std::vector<std::string>{"A dragged 150,20", "A dragged 250,30", "A released 250,30"}));
    log->clear();
    // The drag ended over B without any entered or exited event. The first move after the release
    // catches up: A is left at last and B is entered at 251 - 200 = 51.
    send(MouseEvent::GLINT_MOUSE_MOVED, 251, 30);
    EXPECT_EQ(*log, (std::vector<std::string>{"A exited 251,30", "B entered 51,30", "B moved 51,30"}));
}

// No move came first, so nothing is entered yet, and the drag is not passed to the leaf under the
// mouse or to root.
TEST_F(DispatchTest, ADragWithoutAnEnteredComponentIsDropped) {
    send(MouseEvent::GLINT_MOUSE_DRAGGED, 10, 10, 1);
    EXPECT_TRUE(log->empty());
}

TEST_F(DispatchTest, TheMouseOverTargetIsHeldWeakly) {
    send(MouseEvent::GLINT_MOUSE_MOVED, 10, 10);
    // Two owners have to let go, the container here and the fixture's member below. If the
    // dispatcher owned its last target, the leaf would live on and the weak pointer would not
    // expire.
    root->remove(std::shared_ptr<AComponent>(a));
    std::weak_ptr<Leaf> gone = a;
    a.reset();
    EXPECT_TRUE(gone.expired());
    log->clear();
    send(MouseEvent::GLINT_MOUSE_MOVED, 210, 10);  // no last target any more: no exited event
    EXPECT_EQ(*log, (std::vector<std::string>{"B entered 10,10", "B moved 10,10"}));
}

struct PaintTest : ContainerTest {
    std::shared_ptr<IDrawContext> context(int width, int height) {
        return CairoGlintFactory::getInstance().createContext(
            CairoGlintFactory::getInstance().createImageSurface(width, height));
    }
};

// Index 0 is on top, so it has to paint last. Culling counts a shared edge as reached: the child
// at x = 100 paints against a clip that ends at 100, while the one at 101 does not. The hidden
// child lies inside the clip and is still left out.
TEST_F(PaintTest, ChildrenPaintFromTheLastToTheFirstAndOnlyWhereTheClipReaches) {
    auto root = box("root", Rectangle(0, 0, 200, 100));
    root->add(leaf("top", Rectangle(10, 10, 30, 30)));
    root->add(leaf("middle", Rectangle(20, 20, 30, 30)));
    root->add(leaf("bottom", Rectangle(30, 30, 30, 30)));
    auto hidden = leaf("hidden", Rectangle(0, 0, 10, 10));
    hidden->setVisible(false);
    root->add(hidden);
    root->add(leaf("touching", Rectangle(100, 0, 20, 20)));  // shares the clip's right edge
    root->add(leaf("outside", Rectangle(101, 0, 20, 20)));
    auto ctx = context(200, 100);
    ctx->clip(Rectangle(0, 0, 100, 100));
    log->clear();
    root->paintChildren(ctx);
    EXPECT_EQ(*log, (std::vector<std::string>{"paint touching", "paint bottom", "paint middle", "paint top"}));
    // The context's state is as it was.
    EXPECT_EQ(ctx->clipExtents(), Rectangle(0, 0, 100, 100));
}

TEST_F(PaintTest, EachChildPaintsInItsOwnTranslatedAndClippedContext) {
    auto root = box("root", Rectangle(0, 0, 60, 60));
    auto child = leaf("child", Rectangle(10, 20, 30, 30));
    child->red = 1;
    child->blue = 0;
    root->add(child);
    auto image = CairoGlintFactory::getInstance().createImageSurface(60, 60);
    auto ctx = CairoGlintFactory::getInstance().createContext(image);
    root->paintChildren(ctx);
    std::shared_ptr<IDrawContext> probe = context(1, 1);
    // Cairo needs the flush before its pixels are read directly. The stride is in bytes, so the
    // row offset is added to the byte pointer before the cast to 32-bit pixels. The value holds
    // alpha in the top byte, then red, green and blue.
    auto pixel = [&](int x, int y) {
        auto* cairo = dynamic_cast<CairoSurface*>(image.get());
        cairo_surface_flush(cairo->getCairoSurface());
        const unsigned char* data = cairo_image_surface_get_data(cairo->getCairoSurface());
        return reinterpret_cast<const std::uint32_t*>(
            data + std::ptrdiff_t{y} * cairo_image_surface_get_stride(cairo->getCairoSurface()))[x];
    };
    // The child covers x from 10 to 39 and y from 20 to 49. Red at its first and last pixel shows
    // the shift to its location, and the untouched pixels diagonally next to them show the clip.
    EXPECT_EQ(pixel(10, 20), 0xffff0000u);
    EXPECT_EQ(pixel(39, 49), 0xffff0000u);
    EXPECT_EQ(pixel(40, 50), 0u);  // clipped to the child's bounds
    EXPECT_EQ(pixel(9, 19), 0u);
}

TEST_F(PaintTest, TheWalkFollowsEveryChangeOfWhatItReadsOfAChild) {
    // The walk culls from what it keeps of each child: after every kind of change it paints
    // exactly what reading the children themselves gives. The clip is (0, 0, 100, 100).
    struct Case {
        const char* change;
        // The leaves a, b and c are l[0], l[1] and l[2], at the same indexes in root. The rig is
        // passed so that a change can make further boxes and leaves with the same log.
        std::function<void(Box& root, std::vector<std::shared_ptr<Leaf>>& leaves, ContainerTest& rig)> apply;
        std::vector<std::string> painted;
    };
    const std::vector<Case> cases = {
        {"nothing", [](Box&, auto&, ContainerTest&) {}, {"paint c", "paint b", "paint a"}},
        {"moved out of the clip",
         [](Box&, auto& l, ContainerTest&) { l[1]->setBounds(Rectangle(150, 0, 10, 10)); },
         {"paint c", "paint a"}},
        {"moved back by its location",
         [](Box&, auto& l, ContainerTest&) {
             // The first call takes b out of the clip, so the result depends on setLocation alone
             // reaching the container too.
             l[1]->setBounds(Rectangle(150, 0, 10, 10));
             l[1]->setLocation(Point2D(20, 20));
         },
         {"paint c", "paint b", "paint a"}},
        {"moved just past the clip's edge",
         [](Box&, auto& l, ContainerTest&) { l[2]->setBounds(Rectangle(101, 0, 10, 10)); },
         {"paint b", "paint a"}},
        {"grown into the clip",
         [](Box&, auto& l, ContainerTest&) {
             // From x = -20 a width of 10 ends at -10, left of the clip. A width of 30 ends at 10,
             // inside it, although the location has not changed.
             l[2]->setBounds(Rectangle(-20, 0, 10, 10));
             l[2]->setSize(Dimension(30, 10));
         },
         {"paint c", "paint b", "paint a"}},
        {"hidden", [](Box&, auto& l, ContainerTest&) { l[0]->setVisible(false); }, {"paint c", "paint b"}},
        {"hidden and shown",
         [](Box&, auto& l, ContainerTest&) {
             l[0]->setVisible(false);
             l[0]->setVisible(true);
         },
         {"paint c", "paint b", "paint a"}},
        {"removed", [](Box& root, auto& l, ContainerTest&) { root.remove(l[1]); }, {"paint c", "paint a"}},
        {"moved to the top",
         [](Box& root, auto& l, ContainerTest&) { root.addImpl(ComponentRef(l[2]), 0, nullptr); },
         {"paint b", "paint a", "paint c"}},
        {"inserted in front, then moved",
         [](Box& root, auto& l, ContainerTest& rig) {
             // Five inserts at the front shift c from index 2 to 7, so its later change of bounds
             // must be matched to its new place. The new leaves lie at x = 200, outside the clip,
             // and do not paint.
             for (int i = 0; i < 5; ++i) root.addImpl(ComponentRef(rig.leaf("n", Rectangle(200, 0, 5, 5))), 0, nullptr);
             l[2]->setBounds(Rectangle(300, 0, 10, 10));
         },
         {"paint b", "paint a"}},
        {"taken by another container",
         [](Box&, auto& l, ContainerTest& rig) {
             auto other = rig.box("other");
             other->add(l[0]);
             // These bounds lie inside the clip, so a would paint again if root still kept
             // anything of it.
             l[0]->setBounds(Rectangle(0, 0, 5, 5));  // told to the new parent only
         },
         {"paint c", "paint b"}},
        {"all removed, one added again",
         [](Box& root, auto& l, ContainerTest&) {
             // The child that returns has index 0 now instead of 1, so nothing kept under the old
             // indexes may be used for it.
             root.removeAll();
             root.add(l[1]);
         },
         {"paint b"}},
        {"added behind the container's back",
         [](Box& root, auto&, ContainerTest& rig) {
             // The list is changed directly, without add or its event, so the walk has to notice
             // the new entry by itself. It is the last one and therefore paints first.
             root.getComponents().push_back(
                 ComponentRef(std::shared_ptr<AComponent>(rig.leaf("x", Rectangle(0, 0, 5, 5)))));
         },
         {"paint x", "paint c", "paint b", "paint a"}},
        {"replaced behind the container's back",
         [](Box& root, auto&, ContainerTest& rig) {
             // The number of children stays the same here, so comparing counts would not show that
             // the entry now refers to another component.
             root.getComponents()[1] = ComponentRef(std::shared_ptr<AComponent>(rig.leaf("y", Rectangle(0, 0, 5, 5))));
         },
         {"paint c", "paint y", "paint a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        auto root = box("root", Rectangle(0, 0, 200, 100));
        std::vector<std::shared_ptr<Leaf>> leaves = {leaf("a", Rectangle(0, 0, 10, 10)),
                                                     leaf("b", Rectangle(20, 20, 10, 10)),
                                                     leaf("c", Rectangle(40, 40, 10, 10))};
        for (const auto& l : leaves) root->add(l);
        auto ctx = context(200, 100);
        ctx->clip(Rectangle(0, 0, 100, 100));
        // Without this first paint there would be nothing kept from before the change, and a walk
        // that missed the change could still pass.
        root->paintChildren(ctx);  // the walk has read every child once
        c.apply(*root, leaves, *this);
        log->clear();
        root->paintChildren(ctx);
        EXPECT_EQ(*log, c.painted);
    }
}

TEST_F(PaintTest, TheAreaAroundTheVisibleChildrenMeetingARectangleFollowsTheirChanges) {
    auto root = box("root", Rectangle(0, 0, 200, 100));
    auto a = leaf("a", Rectangle(0, 0, 10, 10));
    auto b = leaf("b", Rectangle(20, 20, 10, 10));  // shares the rectangle's far corner
    auto c = leaf("c", Rectangle(100, 0, 10, 10));
    for (const auto& l : {a, b, c}) root->add(l);
    // The rectangle spans 5 to 20 both ways. The result is its union with the bounds of the
    // visible children that meet it, where touching counts: a from 0 to 10 and b from 20 to 30
    // give 0 to 30, while c at x = 100 is left out.
    const Rectangle r(5, 5, 15, 15);
    EXPECT_EQ(root->withChildrenMeeting(r), Rectangle(0, 0, 30, 30));
    b->setVisible(false);
    EXPECT_EQ(root->withChildrenMeeting(r), Rectangle(0, 0, 20, 20));
    a->setBounds(Rectangle(-10, -10, 10, 10));  // ends before the rectangle begins
    EXPECT_EQ(root->withChildrenMeeting(r), r);
    // c now spans 12 to 22, so the union runs from 5 to 22, a size of 17.
    c->setLocation(Point2D(12, 12));
    EXPECT_EQ(root->withChildrenMeeting(r), Rectangle(5, 5, 17, 17));
    auto weak = leaf("weak", Rectangle(0, 0, 6, 6));
    // The weakly held leaf spans 0 to 6 and pulls the near corner to 0. Once it has died, its
    // entry adds nothing and the area shrinks back, although no one removed the child.
    root->addImpl(ComponentRef(std::weak_ptr<AComponent>(weak)), -1, nullptr);
    EXPECT_EQ(root->withChildrenMeeting(r), Rectangle(0, 0, 22, 22));
    weak.reset();
    EXPECT_EQ(root->withChildrenMeeting(r), Rectangle(5, 5, 17, 17));
}

TEST_F(PaintTest, AContainerOutsideAWindowOrWithoutAreaPaintsNothing) {
    auto panel = Panel::create();
    panel->setBounds(Rectangle(0, 0, 50, 50));
    auto child = leaf("child", Rectangle(0, 0, 10, 10));
    panel->add(child);
    log->clear();
    panel->draw(context(50, 50));  // no redraw manager: nothing
    // A panel of zero width has no area to paint, whatever its height and children.
    panel->setBounds(Rectangle(0, 0, 0, 50));
    panel->draw(context(50, 50));
    EXPECT_TRUE(log->empty());
}

TEST(PanelTest, APanelIsOpaqueAndNamedPanel) {
    auto panel = Panel::create();
    EXPECT_TRUE(panel->isOpaque());
    EXPECT_EQ(panel->getName(), "Panel");
    // The search for the first container of a type begins with the component itself, so a panel
    // without a parent finds itself.
    EXPECT_EQ(panel->getFirstContainer<Panel>(), panel);
}

TEST(ContainerTextTest, TheTextFormListsAlignmentsAndExplicitSizes) {
    auto panel = Panel::create();
    panel->setBounds(Rectangle(0, 0, 100, 50));
    panel->validate();
    // Of the sizes, the text shows just the one set explicitly here, written as a rectangle from
    // (0, 0) to (200, 80).
    panel->setMaximumSize(Dimension(200, 80));
    panel->validate();
    EXPECT_EQ(
        panel->toString(),
        "[Panel,0,0,100x50,alignmentX=0.5,alignmentY=0.5,maximumSize=Rectangle(Point2D(0, 0), Point2D(200, 80))]");
}

}  // namespace
