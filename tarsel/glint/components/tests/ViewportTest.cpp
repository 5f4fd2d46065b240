// ctest-label: subsystem-11
// The viewport and its layout: view position and change events, setView, view sizes,
// scrollRectToVisible with and without clamping, computeBlit, the shared layout's rules for plain
// and scrollable views.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tarsel/glint/components/IBorder.h"
#include "tarsel/glint/components/IScrollable.h"
#include "tarsel/glint/components/Panel.h"
#include "tarsel/glint/components/Viewport.h"
#include "tarsel/glint/components/ViewportLayout.h"

namespace {

using namespace tarsel::glint;
using namespace tarsel::glint::components;

/// A plain view with a preferred size.
class PlainView : public AComponent {
protected:
    // The constructor is protected, so a view is made through AComponent::create, which needs this
    // friendship to reach it.
    friend class AComponent;
    PlainView() = default;
};

/// A view that asks to be scrolled as the flags say.
class ScrollableView : public AComponent, public IScrollable {
public:
    // Read afresh by the layout, so a test can flip them between two layoutContainer calls and see
    // the second one differ.
    bool trackWidth = false, trackHeight = false;
    // Deliberately unlike the 50 x 50 view used below, so a preferred layout size of 77 x 33 can
    // only have come from here and not from the view's own preferred size.
    Dimension getPreferredViewportSize() override { return Dimension(77, 33); }
    double getBlockIncrement(const Rectangle&, int, int) override { return 10; }
    bool tracksViewportHeight() override { return trackHeight; }
    bool tracksViewportWidth() override { return trackWidth; }
    double getUnitIncrement(const Rectangle&, int, int) override { return 1; }

protected:
    friend class AComponent;
    ScrollableView() = default;
};

// Gives the view the same actual and preferred size. The two are separate values: tests change the
// preferred one alone to see which of them the viewport reports.
template <class V = PlainView>
std::shared_ptr<V> viewOf(double width, double height) {
    auto view = AComponent::create<V>();
    view->setSize(width, height);
    view->setPreferredSize(Dimension(width, height));
    return view;
}

// Counts a viewport's change events for as long as it lives, checking that sender and event source
// are both that viewport. The listener captures this, so a Counting must stay where it was
// constructed. It also holds the viewport by shared pointer; the scoped connection drops the
// listener, and that reference with it, when the Counting goes.
struct Counting {
    explicit Counting(const std::shared_ptr<Viewport>& viewport)
        : connection(viewport->changeEvents().addEventListener([this, viewport](void* sender, const auto& e) {
              EXPECT_EQ(sender, viewport.get());
              EXPECT_EQ(e.getSource(), viewport.get());
              ++events;
          })) {}
    // Declared before the connection: members are initialised in this order, so the count is 0
    // before the listener can run, and the connection is cut before the count goes away.
    int events = 0;
    boost::signals2::scoped_connection connection;
};

TEST(Viewport, ANewViewportIsAnOpaqueNamedContainerWithTheSharedLayout) {
    auto viewport = Viewport::create();
    EXPECT_EQ(viewport->getName(), "Viewport");
    EXPECT_TRUE(viewport->isOpaque());
    EXPECT_EQ(viewport->getLayout(), std::static_pointer_cast<ALayoutManager>(ViewportLayout::getSharedInstance()));
    EXPECT_EQ(Viewport::create()->getLayout(), viewport->getLayout());
    EXPECT_EQ(viewport->getScrollMode(), Viewport::BLIT_MODE);
    EXPECT_FALSE(viewport->getView());
    EXPECT_EQ(viewport->getViewPosition(), Point2D(0, 0));
    EXPECT_EQ(viewport->getViewSize(), Dimension(0, 0));
}

TEST(Viewport, SetViewPositionMovesTheViewAndAnnouncesOnlyAMove) {
    auto viewport = Viewport::create();
    viewport->setBounds(0, 0, 100, 50);
    auto view = viewOf(300, 200);
    viewport->setView(view);
    // Connected after the view and bounds are set, so the count starts at 0 and covers only the
    // calls below.
    Counting counted(viewport);
    viewport->setViewPosition(Point2D(30, 40));
    // The position is kept as the view's negated location: showing the view from (30, 40) puts its
    // origin at (-30, -40) in the viewport.
    EXPECT_EQ(view->getLocation(), Point2D(-30, -40));
    EXPECT_EQ(viewport->getViewPosition(), Point2D(30, 40));
    EXPECT_EQ(viewport->getViewRect(), Rectangle(30, 40, 100, 50));
    EXPECT_EQ(counted.events, 1);
    viewport->setViewPosition(Point2D(30, 40));
    EXPECT_EQ(counted.events, 1);
}

TEST(Viewport, OnlyLaterViewsAreAnnounced) {
    auto viewport = Viewport::create();
    Counting counted(viewport);
    // Going from no view to the first one fires nothing; replacing a view, or removing it with
    // nullptr, fires once each.
    viewport->setView(viewOf(10, 10));
    EXPECT_EQ(counted.events, 0);
    auto second = viewOf(20, 20);
    // addView replaces the current view instead of adding a sibling, hence the component count of
    // 1 afterwards.
    viewport->addView(second);
    EXPECT_EQ(counted.events, 1);
    EXPECT_EQ(viewport->getComponentCount(), 1u);
    EXPECT_EQ(viewport->getView(), std::static_pointer_cast<AComponent>(second));
    viewport->setView(nullptr);
    EXPECT_EQ(counted.events, 2);
    EXPECT_FALSE(viewport->getView());
    EXPECT_EQ(viewport->getComponentCount(), 0u);
}

TEST(Viewport, TheViewSizeIsPreferredUntilSetAndAgainAfterANewView) {
    auto viewport = Viewport::create();
    auto view = viewOf(300, 200);
    viewport->setView(view);
    Counting counted(viewport);
    // With no view size set, getViewSize follows the view's preferred size, even when that changes
    // after setView. The actual size of 300 x 200 is not what is reported.
    view->setPreferredSize(Dimension(310, 210));
    EXPECT_EQ(viewport->getViewSize(), Dimension(310, 210));
    viewport->setViewSize(Dimension(500, 400));
    EXPECT_EQ(counted.events, 1);
    EXPECT_EQ(viewport->getViewSize(), Dimension(500, 400));
    viewport->setViewSize(Dimension(500, 400));
    EXPECT_EQ(counted.events, 1);
    // Setting a view, even the one already there, forgets the explicit 500 x 400, so the preferred
    // 310 x 210 shows through again.
    viewport->setView(view);
    EXPECT_EQ(viewport->getViewSize(), Dimension(310, 210));
}

TEST(Viewport, ScrollRectToVisibleMovesTheLeastDistance) {
    struct Case {
        Point2D start;
        // Relative to the visible area, not to the view: x = 0 is the viewport's left edge
        // wherever the view is scrolled to.
        Rectangle request;
        bool valid;
        Point2D expected;
    };
    // With an extent of 100 x 50, a request ending at x = 140 lies 40 past the right edge, so the
    // position moves from 0 to 40. From 150, one ending at 210 asks for 150 + 110 = 260, which a
    // valid 300 wide view limits to 300 - 100 = 200. For the request taller than the extent,
    // aligning the top takes 60 and the bottom 310, so the top wins.
    const std::vector<Case> cases = {
        {Point2D(0, 0), Rectangle(120, 10, 20, 20), false, Point2D(40, 0)},
        {Point2D(150, 0), Rectangle(-10, 0, 20, 20), false, Point2D(140, 0)},
        {Point2D(150, 0), Rectangle(0, 0, 100, 50), false, Point2D(150, 0)},
        {Point2D(150, 0), Rectangle(190, 0, 20, 20), true, Point2D(200, 0)},   // clamped: 260 -> 200
        {Point2D(150, 0), Rectangle(190, 0, 20, 20), false, Point2D(260, 0)},  // an invalid view is not
        {Point2D(0, 100), Rectangle(0, -150, 10, 10), true, Point2D(0, 0)},    // clamped at 0
        {Point2D(0, 0), Rectangle(0, 60, 10, 300), false, Point2D(0, 60)},     // taller than the extent
    };
    for (const Case& c : cases) {
        auto viewport = Viewport::create();
        viewport->setBounds(0, 0, 100, 50);
        auto view = viewOf(300, 200);
        viewport->setView(view);
        viewport->setViewPosition(c.start);
        // Clamping depends on the view being valid. The set-up above leaves it invalid, which the
        // case expecting 260 relies on.
        if (c.valid) view->validate();
        viewport->scrollRectToVisible(c.request);
        EXPECT_EQ(viewport->getViewPosition(), c.expected) << c.request;
    }
}

TEST(Viewport, AChildsRequestReachesTheViewportTranslated) {
    auto viewport = Viewport::create();
    viewport->setBounds(0, 0, 100, 50);
    auto view = Panel::create();
    // Without a layout manager the child keeps the location and size given here, which the
    // expected position is computed from.
    view->setLayout(nullptr);
    view->setBounds(0, 0, 300, 200);
    auto child = viewOf(20, 20);
    child->setLocation(200, 100);
    view->add(child);
    viewport->setView(view);
    // The child's own rectangle becomes (200, 100, 20, 20) in the view. Its far corner (220, 120)
    // less the extent of 100 x 50 gives the position (120, 70).
    child->scrollRectToVisible(Rectangle(0, 0, 20, 20));
    EXPECT_EQ(viewport->getViewPosition(), Point2D(120, 70));
}

TEST(Viewport, ComputeBlitCopiesWhatStaysVisibleAlongOneAxis) {
    auto viewport = Viewport::create();
    viewport->setBounds(0, 0, 100, 50);
    struct Case {
        // The distance the content moves on screen, so a negative dy means scrolling down. For dy
        // = -10 in a 50 high viewport, the 40 rows from y = 10 are copied to y = 0, and the strip
        // of 10 rows at y = 40 must be painted.
        double dx, dy;
        bool blit;
        Point2D from, to;
        Dimension size;
        Rectangle paint;
    };
    // The refused cases are a move along both axes, no move at all, and a move by the full height
    // or width, which leaves nothing on screen to copy.
    const std::vector<Case> cases = {
        {0, -10, true, Point2D(0, 10), Point2D(0, 0), Dimension(100, 40), Rectangle(0, 40, 100, 10)},
        {0, 10, true, Point2D(0, 0), Point2D(0, 10), Dimension(100, 40), Rectangle(0, 0, 100, 10)},
        {-30, 0, true, Point2D(30, 0), Point2D(0, 0), Dimension(70, 50), Rectangle(70, 0, 30, 50)},
        {30, 0, true, Point2D(0, 0), Point2D(30, 0), Dimension(70, 50), Rectangle(0, 0, 30, 50)},
        {5, 5, false, {}, {}, {}, {}},
        {0, 0, false, {}, {}, {}, {}},
        {0, -50, false, {}, {}, {}, {}},
        {100, 0, false, {}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        // No successful result holds -1, so these values show whether a refused call wrote to its
        // output parameters.
        Point2D from(-1, -1), to(-1, -1);
        Dimension size(-1, -1);
        Rectangle paint(-1, -1, -1, -1);
        EXPECT_EQ(viewport->computeBlit(c.dx, c.dy, from, to, size, paint), c.blit) << c.dx << "," << c.dy;
        if (!c.blit) {
            EXPECT_EQ(from, Point2D(-1, -1));  // untouched
            EXPECT_EQ(paint, Rectangle(-1, -1, -1, -1));
            continue;
        }
        EXPECT_EQ(from, c.from) << c.dx << "," << c.dy;
        EXPECT_EQ(to, c.to) << c.dx << "," << c.dy;
        EXPECT_EQ(size, c.size) << c.dx << "," << c.dy;
        EXPECT_EQ(paint, c.paint) << c.dx << "," << c.dy;
    }
}

TEST(Viewport, BoundsBordersAndModes) {
    auto viewport = Viewport::create();
    Counting counted(viewport);
    viewport->setBounds(0, 0, 100, 50);
    EXPECT_EQ(counted.events, 1);
    // Only a change of size counts here: the extent stays 100 x 50, so the count stays at 1.
    viewport->setBounds(10, 10, 100, 50);  // a move only
    EXPECT_EQ(counted.events, 1);
    viewport->setExtentSize(Dimension(120, 60));
    EXPECT_EQ(viewport->getExtentSize(), Dimension(120, 60));
    // A lower bound only: the test does not fix how many events one extent change may fire.
    EXPECT_GE(counted.events, 2);
    struct Edge : IBorder {
        Rectangle getBorderInsets(std::shared_ptr<AComponent>) override { return Rectangle(3, 3, 3, 3); }
        bool isBorderOpaque() override { return true; }
        void paintBorder(std::shared_ptr<AComponent>, std::shared_ptr<IDrawContext>, const Rectangle&) override {}
    };
    // A viewport takes no border: the call is accepted without effect, so the insets stay 0 in
    // spite of the 3 on each side.
    viewport->setBorder(std::make_shared<Edge>());
    EXPECT_FALSE(viewport->getBorder());
    EXPECT_EQ(viewport->getInsets(), Rectangle(0, 0, 0, 0));
    viewport->setScrollMode(Viewport::BACKING_STORE_MODE);
    EXPECT_TRUE(viewport->isBackingStoreEnabled());
    viewport->setScrollMode(7);
    EXPECT_FALSE(viewport->isBackingStoreEnabled());
}

// ---- the layout -------------------------------------------------------------------------------------

struct LayoutCase {
    const char* label;
    Dimension viewport;
    Dimension view;
    Point2D start;
    Point2D position;
    Dimension size;
};

TEST(ViewportLayout, PlainViewsAreKeptInsideAndStretchedAtTheirOrigin) {
    // A 300 wide view at 250 would leave a gap in a 100 wide viewport, so it goes back to 300 -
    // 100 = 200. An axis at position 0 is stretched to fill the extent: the wide view scrolled to
    // x = 50 keeps its width of 200 but grows from 50 to 80 in height. The narrow view at x = 10
    // fits entirely, so it returns to 0 first and is then stretched to 100.
    const std::vector<LayoutCase> cases = {
        {"scrolled past the right", {100, 80}, {300, 80}, {250, 0}, {200, 0}, {300, 80}},
        {"small at the origin", {100, 80}, {50, 50}, {0, 0}, {0, 0}, {100, 80}},
        {"wide, scrolled", {100, 80}, {200, 50}, {50, 0}, {50, 0}, {200, 80}},
        {"narrow, scrolled", {100, 80}, {50, 50}, {10, 0}, {0, 0}, {100, 80}},
        {"tall, scrolled down", {100, 100}, {100, 300}, {0, 250}, {0, 250}, {100, 300}},
    };
    for (const LayoutCase& c : cases) {
        auto viewport = Viewport::create();
        viewport->setBounds(0, 0, c.viewport.width, c.viewport.height);
        auto view = viewOf(c.view.width, c.view.height);
        viewport->setView(view);
        viewport->setViewPosition(c.start);
        // Called directly, so the result is the layout's own and needs no validation pass or open
        // window.
        ViewportLayout::getSharedInstance()->layoutContainer(viewport);
        EXPECT_EQ(viewport->getViewPosition(), c.position) << c.label;
        EXPECT_EQ(view->getSize(), c.size) << c.label;
    }
}

TEST(ViewportLayout, ScrollableViewsAlignRightAndTrackOnRequest) {
    auto parent = Panel::create();
    auto viewport = Viewport::create();
    parent->add(viewport);
    viewport->setBounds(0, 0, 100, 80);
    auto view = viewOf<ScrollableView>(50, 50);
    viewport->setView(view);
    auto layout = ViewportLayout::getSharedInstance();
    layout->layoutContainer(viewport);
    // 50 - 100 = -50: the view starts at x = 50 in the viewport and keeps its size, where a plain
    // view would be stretched.
    EXPECT_EQ(viewport->getViewPosition(), Point2D(-50, 0));  // rule B: right edges aligned
    EXPECT_EQ(view->getSize(), Dimension(50, 50));
    // Tracking makes the view as large as the extent, so the right edges already meet at position
    // 100 - 100 = 0.
    view->trackWidth = view->trackHeight = true;
    layout->layoutContainer(viewport);
    EXPECT_EQ(view->getSize(), Dimension(100, 80));
    EXPECT_EQ(viewport->getViewPosition(), Point2D(0, 0));
    EXPECT_EQ(layout->preferredLayoutSize(viewport), Dimension(77, 33));
}

TEST(ViewportLayout, SizesAndAnEmptyViewport) {
    auto layout = ViewportLayout::getSharedInstance();
    auto viewport = Viewport::create();
    // Without a view the layout has nothing to place and must simply return.
    layout->layoutContainer(viewport);
    EXPECT_EQ(layout->preferredLayoutSize(viewport), Dimension(0, 0));
    EXPECT_EQ(layout->minimumLayoutSize(viewport), Dimension(4, 4));
    viewport->setView(viewOf(30, 40));
    EXPECT_EQ(layout->preferredLayoutSize(viewport), Dimension(30, 40));
    // The minimum is the same with and without a view; only the preferred size follows the view.
    EXPECT_EQ(layout->minimumLayoutSize(viewport), Dimension(4, 4));
    EXPECT_EQ(layout->toString(), "ViewportLayout");
}

}  // namespace
