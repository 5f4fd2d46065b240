// ctest-label: subsystem-12
// The scroll pane, its layout and its delegate: the parts and events of a new pane, the policies
// against views that fit or not on a 200 x 100 pane, headers and corners (keys 9 to 12 naming 5 to
// 8), the layout's refusals, bars and viewport following each other, and the wheel.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tarsel/com/Exception.h"
#include "tarsel/glint/components/GridLayout.h"
#include "tarsel/glint/components/IScrollable.h"
#include "tarsel/glint/components/ScrollPane.h"
#include "tarsel/glint/components/ScrollPaneLayout.h"
#include "tarsel/glint/components/ui/UIManager.h"
#include "tarsel/glint/components/ui/basic/BasicLookAndFeel.h"
#include "tarsel/glint/components/ui/basic/BasicScrollPaneUI.h"

namespace {

using namespace tarsel::glint;
using namespace tarsel::glint::components;
using events::MouseEvent;
using tarsel::com::exceptions::IllegalArgumentException;

// Adds nothing to AComponent and is not an IScrollable, so the pane can go only by the preferred
// size that viewOf gives it.
class PlainView : public AComponent {
protected:
    // The constructor is protected, so AComponent::create needs this friendship to build the
    // object.
    friend class AComponent;
    PlainView() = default;
};

// A scrollable whose height follows the viewport while its width does not. However tall its
// preferred size is, it asks for no vertical scrolling, which the tracking test sets against a
// PlainView of the same size.
class TallList : public AComponent, public IScrollable {
public:
    Dimension getPreferredViewportSize() override { return Dimension(100, 50); }
    double getBlockIncrement(const Rectangle&, int, int) override { return 10; }
    bool tracksViewportHeight() override { return true; }
    bool tracksViewportWidth() override { return false; }
    double getUnitIncrement(const Rectangle&, int, int) override { return 1; }

protected:
    friend class AComponent;
    TallList() = default;
};

// Sets only the preferred size. The view's bounds stay untouched until a pane is validated, so
// tests must lay out before they read positions.
template <class V = PlainView>
std::shared_ptr<V> viewOf(double width, double height) {
    auto view = AComponent::create<V>();
    view->setPreferredSize(Dimension(width, height));
    return view;
}

/// A scroll pane that logs its property changes from its construction on.
class LoggingPane : public ScrollPane {
public:
    // Names in the order in which they were raised, repeats included. Tests clear it just before
    // the step whose events they want to look at.
    std::vector<std::string> log;

protected:
    friend class AComponent;
    // The base constructor has ended before this body connects the listener, so nothing raised
    // inside it can be logged. The test of a new pane therefore relies on the policies, the
    // viewport and the bars being set afterwards, while AComponent::create finishes the object.
    LoggingPane() {
        connection = propertyEvents().addEventListener([this](void*, const tarsel::com::events::PropertyChanged& e) {
            if (e.name != AComponent::CLIENT_PROPERTY && e.name != AComponent::ENABLED_EVENTS_PROPERTY)
                log.push_back(e.name);
        });
    }
    // Declared after the log and so destroyed before it: the listener, which captures this, is
    // disconnected while the vector it writes to still exists.
    boost::signals2::scoped_connection connection;
};

struct ScrollPaneTest : ::testing::Test {
    // The UIManager is shared by the whole process, so it is reset before anything is put into it.
    // The bar width of 15 is behind most numbers below: a 200 x 100 pane keeps 200 - 15 = 185
    // beside a vertical bar and 100 - 15 = 85 above a horizontal one.
    ScrollPaneTest() {
        ui::UIManager::reset();
        lookAndFeel = ui::basic::BasicLookAndFeel::create();
        ui::UIManager::getInstance().putProperty("ScrollBar.width", Coordinate(15));
    }
    // Drops what a test has put, such as "ScrollPane.fillUpperCorner", which would otherwise
    // change the layouts of later tests.
    ~ScrollPaneTest() override { ui::UIManager::reset(); }

    /// A 200 x 100 pane around the view with the basic delegates, laid out.
    std::shared_ptr<ScrollPane> paneOf(const std::shared_ptr<AComponent>& view, int vertical = 0, int horizontal = 0) {
        auto pane = ScrollPane::create(view);
        pane->installLookAndFeel(lookAndFeel);
        // The policy numbers are the same for both bars: 0 shows the bar when the view does not
        // fit, 1 never shows it and 2 always does.
        pane->setVerticalScrollBarPolicy(vertical);
        pane->setHorizontalScrollBarPolicy(horizontal);
        pane->setBounds(0, 0, 200, 100);
        // Runs the layout at once. It has to come after the bounds and the policies, since the
        // positions of viewport and bars are worked out from both.
        pane->validate();
        return pane;
    }

    // Kept in the fixture for the tests that build their pane by hand, because they need headers,
    // corners or other bounds before the first layout.
    std::shared_ptr<ui::basic::BasicLookAndFeel> lookAndFeel;
};

TEST_F(ScrollPaneTest, ANewPaneHasItsViewportAndTwoBars) {
    auto view = viewOf(50, 50);
    auto pane = AComponent::create<LoggingPane>();
    EXPECT_EQ(pane->getComponentCount(), 3u);
    EXPECT_EQ(pane->getComponent(0), std::static_pointer_cast<AComponent>(pane->getViewport()));
    EXPECT_EQ(pane->getComponent(1), std::static_pointer_cast<AComponent>(pane->getVerticalScrollBar()));
    EXPECT_EQ(pane->getComponent(2), std::static_pointer_cast<AComponent>(pane->getHorizontalScrollBar()));
    // Orientation 1 is vertical and 0 is horizontal.
    EXPECT_EQ(pane->getVerticalScrollBar()->getOrientation(), 1);
    EXPECT_EQ(pane->getHorizontalScrollBar()->getOrientation(), 0);
    EXPECT_EQ(pane->getVerticalScrollBar()->getBlockIncrement(), 10);
    EXPECT_EQ(pane->getVerticalScrollBar()->getExtent(), 10);
    // The pane makes bars of its own type, which know the pane they belong to; a plain scroll bar
    // would fail the cast.
    auto* mine = dynamic_cast<ScrollPane::MyScrollbar*>(pane->getVerticalScrollBar().get());
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine->getScrollPane(), pane.get());
    EXPECT_EQ(pane->getVerticalScrollBarPolicy(), 0);
    EXPECT_EQ(pane->getName(), "ScrollPane");
    EXPECT_TRUE(pane->isOpaque());
    EXPECT_TRUE(pane->isValidateRoot());
    const std::vector<std::string> order = {"vertical scrollbar policy", "horizontal scrollbar policy", "viewport",
                                            "vertical scrollbar", "horizontal scrollbar"};
    // Other properties may be announced in between, so only the five names are kept. Repeats are
    // kept too, so equality with the expected order also shows that each of the five was announced
    // exactly once.
    std::vector<std::string> seen;
    for (const std::string& name : pane->log)
        if (std::find(order.begin(), order.end(), name) != order.end()) seen.push_back(name);
    EXPECT_EQ(seen, order);
    // Without a view the pane still has a viewport; it is just empty.
    EXPECT_FALSE(ScrollPane::create()->getViewport()->getView());
    auto shown = ScrollPane::create(view);
    EXPECT_EQ(shown->getViewport()->getView(), std::static_pointer_cast<AComponent>(view));
}

TEST_F(ScrollPaneTest, PoliciesAgainstViewsThatFitOrNot) {
    struct Case {
        int policy;
        Dimension view;
        bool vertical, horizontal;
        Rectangle viewport;
    };
    const Rectangle full(0, 0, 200, 100);
    // A bar is shown per direction. The 100 x 300 view is higher than 100 and gets the vertical
    // bar, and its width of 100 still fits the remaining 185, so no horizontal bar follows. Policy
    // 2 takes the 15 from both sides even for a 50 x 50 view, and policy 1 leaves the full area
    // even for a view of 300 x 300.
    const std::vector<Case> cases = {
        {0, {50, 50}, false, false, full},
        {0, {100, 300}, true, false, Rectangle(0, 0, 185, 100)},
        {0, {300, 50}, false, true, Rectangle(0, 0, 200, 85)},
        {0, {300, 300}, true, true, Rectangle(0, 0, 185, 85)},
        {1, {50, 50}, false, false, full},
        {1, {300, 300}, false, false, full},
        {2, {50, 50}, true, true, Rectangle(0, 0, 185, 85)},
        {2, {300, 300}, true, true, Rectangle(0, 0, 185, 85)},
    };
    for (const Case& c : cases) {
        auto pane = paneOf(viewOf(c.view.width, c.view.height), c.policy, c.policy);
        const std::string label = std::to_string(c.policy) + " " + std::to_string(c.view.width);
        EXPECT_EQ(pane->getVerticalScrollBar()->isVisible(), c.vertical) << label;
        EXPECT_EQ(pane->getHorizontalScrollBar()->isVisible(), c.horizontal) << label;
        EXPECT_EQ(pane->getViewport()->getBounds(), c.viewport) << label;
        // Bounds are compared for shown bars only. The bar is as long as the viewport beside it,
        // so with both bars shown it ends at 85 and leaves a 15 x 15 square free in the lower
        // right.
        if (c.vertical) {
            EXPECT_EQ(pane->getVerticalScrollBar()->getBounds(), Rectangle(185, 0, 15, c.viewport.height)) << label;
        }
        if (c.horizontal) {
            EXPECT_EQ(pane->getHorizontalScrollBar()->getBounds(), Rectangle(0, 85, c.viewport.width, 15)) << label;
        }
        // With no headers, the area for the viewport border is the same as the viewport's bounds.
        EXPECT_EQ(pane->getViewportBorderBounds(), c.viewport) << label;
    }
}

TEST_F(ScrollPaneTest, ATrackingScrollableViewNeedsNoVerticalBar) {
    // A PlainView of 100 x 300 gets a vertical bar and a viewport 185 wide in the policy table.
    // Here tracksViewportHeight returns true, so the bar stays away and the viewport keeps all
    // 200.
    auto pane = paneOf(viewOf<TallList>(100, 300));
    EXPECT_FALSE(pane->getVerticalScrollBar()->isVisible());
    EXPECT_EQ(pane->getViewport()->getBounds(), Rectangle(0, 0, 200, 100));
}

TEST_F(ScrollPaneTest, PreferredAndMinimumSizesFollowThePolicies) {
    auto view = viewOf(300, 300);
    auto pane = paneOf(view);
    auto layout = std::dynamic_pointer_cast<ScrollPaneLayout>(pane->getLayout());
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->preferredLayoutSize(pane), Dimension(300, 300));  // the viewport shows the whole view
    pane->setVerticalScrollBarPolicy(2);
    // A bar that is always shown is added to the preferred width: 300 + 15 = 315. Under policy 0,
    // just above, the same view added nothing.
    EXPECT_EQ(layout->preferredLayoutSize(pane), Dimension(315, 300));
    pane->setVerticalScrollBarPolicy(1);
    pane->setHorizontalScrollBarPolicy(1);
    EXPECT_EQ(layout->preferredLayoutSize(pane), Dimension(300, 300));
    // With both bars switched off, 4 x 4 is what remains without any share of a bar.
    EXPECT_EQ(layout->minimumLayoutSize(pane), Dimension(4, 4));
    pane->setHorizontalScrollBarPolicy(0);
    // The horizontal bar counts again with the 185 x 15 it got when paneOf laid it out. Its 185
    // exceeds the 4 and sets the width, and its 15 is added to the height: 4 + 15 = 19.
    EXPECT_EQ(layout->minimumLayoutSize(pane), Dimension(185, 19));  // the bar's own minimum: its size
}

TEST_F(ScrollPaneTest, HeadersAndCornersArePlacedAroundTheViewport) {
    auto pane = ScrollPane::create(viewOf(300, 300));
    auto corner = viewOf(1, 1);
    pane->setRowHeaderView(viewOf(30, 300));
    pane->setColumnHeaderView(viewOf(300, 20));
    pane->setCorner(ScrollPane::LOWER_RIGHT_CORNER, corner);
    pane->installLookAndFeel(lookAndFeel);
    pane->setBounds(0, 0, 200, 100);
    pane->validate();
    // The row header takes 30 on the left, the column header 20 at the top and the bars 15 each,
    // which leaves 200 - 30 - 15 = 155 by 100 - 20 - 15 = 65 for the viewport. Each header is cut
    // to the viewport's length along its own direction, although its view prefers 300.
    EXPECT_EQ(pane->getRowHeader()->getBounds(), Rectangle(0, 20, 30, 65));
    EXPECT_EQ(pane->getColumnHeader()->getBounds(), Rectangle(30, 0, 155, 20));
    EXPECT_EQ(pane->getViewport()->getBounds(), Rectangle(30, 20, 155, 65));
    EXPECT_EQ(pane->getVerticalScrollBar()->getBounds(), Rectangle(185, 20, 15, 65));
    EXPECT_EQ(pane->getHorizontalScrollBar()->getBounds(), Rectangle(30, 85, 155, 15));
    // The corner fills the square where the two bars meet, whatever its own preferred size of 1 x
    // 1 says.
    EXPECT_EQ(corner->getBounds(), Rectangle(185, 85, 15, 15));
    EXPECT_EQ(pane->getViewportBorderBounds(), Rectangle(30, 20, 155, 65));
    // With "ScrollPane.fillUpperCorner" the vertical bar also covers the column header's row.
    ui::UIManager::getInstance().putProperty("ScrollPane.fillUpperCorner", true);
    // The property takes effect in a layout pass, so the pane is marked invalid first to make
    // validate place its children again.
    pane->invalidate();
    pane->validate();
    // The bar now starts at 0 instead of 20 and grows by the header's height: 65 + 20 = 85.
    EXPECT_EQ(pane->getVerticalScrollBar()->getBounds(), Rectangle(185, 0, 15, 85));
}

TEST_F(ScrollPaneTest, CornerKeysNineToTwelveNameFiveToEight) {
    auto pane = ScrollPane::create();
    for (int key = 9; key <= 12; ++key) {
        auto corner = viewOf(1, 1);
        // Counted anew in each round, because the replacement of the round before stays in the
        // pane.
        const std::size_t children = pane->getComponentCount();
        pane->setCorner(key, corner);
        // Key 9 is stored as 5, 10 as 6, 11 as 7 and 12 as 8, and reading with either number finds
        // the same component.
        EXPECT_EQ(pane->getCorner(key - 4), std::static_pointer_cast<AComponent>(corner)) << key;
        EXPECT_EQ(pane->getCorner(key), std::static_pointer_cast<AComponent>(corner)) << key;
        EXPECT_EQ(pane->getComponentCount(), children + 1) << key;
        auto layout = std::dynamic_pointer_cast<ScrollPaneLayout>(pane->getLayout());
        EXPECT_EQ(layout->getCorner(key - 4), std::static_pointer_cast<AComponent>(corner)) << key;
        auto replacement = viewOf(1, 1);
        // Set through the other number on purpose. If 9 and 5 were two places, the first corner
        // would keep its parent and the count would rise by two.
        pane->setCorner(key - 4, replacement);  // the old corner leaves the pane
        EXPECT_FALSE(corner->getParent()) << key;
        EXPECT_EQ(pane->getComponentCount(), children + 1) << key;
    }
    // One below the lowest key, one above the highest, and a negative number.
    for (int key : {4, 13, -1}) {
        const std::size_t children = pane->getComponentCount();
        EXPECT_THROW(pane->setCorner(key, viewOf(1, 1)), IllegalArgumentException) << key;
        // Caught by hand rather than with EXPECT_THROW because the text is compared as well;
        // ADD_FAILURE reports a call that returns normally.
        try {
            pane->getCorner(key);
            ADD_FAILURE() << key;
        } catch (const IllegalArgumentException& e) {
            EXPECT_STREQ(e.what(), "bad location.");
        }
        // A refused key must be noticed before the component is added, or the pane would keep a
        // child that has no place.
        EXPECT_EQ(pane->getComponentCount(), children);
    }
}

TEST_F(ScrollPaneTest, TheLayoutRefusesOtherKeysAndThePaneOtherLayouts) {
    auto pane = ScrollPane::create();
    auto layout = std::dynamic_pointer_cast<ScrollPaneLayout>(pane->getLayout());
    try {
        // The layout takes no 9, although the pane's setCorner does: the translation to 5 has to
        // happen before the key reaches the layout.
        layout->addLayoutComponent(ComponentRef(viewOf(1, 1)), tarsel::com::createObject(ScrollPane::Area(9)));
        ADD_FAILURE();
    } catch (const IllegalArgumentException& e) {
        EXPECT_STREQ(e.what(), "invalid layout key");
    }
    // A plain int is refused too, since the key has to be of the Area type.
    EXPECT_THROW(layout->addLayoutComponent(ComponentRef(viewOf(1, 1)), tarsel::com::createObject(1)),
                 IllegalArgumentException);
    // Asked for an unknown corner, the layout answers with null, where the pane's getCorner
    // throws.
    EXPECT_FALSE(layout->getCorner(4));
    try {
        pane->setLayout(GridLayout::create(1, 1, 0, 0));
        ADD_FAILURE();
    } catch (const IllegalArgumentException& e) {
        EXPECT_STREQ(e.what(), "LayoutManager must be a ScrollPaneLayout");
    }
    // The refused layout must not have displaced the old one.
    EXPECT_EQ(pane->getLayout(), std::static_pointer_cast<ALayoutManager>(layout));
    // Null is not treated as a layout of the wrong type: it is accepted and leaves the pane
    // without one.
    pane->setLayout(nullptr);
    EXPECT_FALSE(pane->getLayout());
}

TEST_F(ScrollPaneTest, AnEmptyBarRemovesTheOldOneAndAnnouncesIt) {
    auto pane = AComponent::create<LoggingPane>();
    // This reference keeps the bar alive after its removal, so its parent can still be asked for.
    auto old = pane->getVerticalScrollBar();
    pane->log.clear();
    pane->setVerticalScrollBar(nullptr);
    EXPECT_FALSE(old->getParent());
    EXPECT_EQ(pane->getComponentCount(), 2u);
    EXPECT_EQ(pane->log.front(), "vertical scrollbar");
    pane->setVerticalScrollBar(nullptr);
    // Setting null over null is announced as well, so listeners cannot take the event as proof of
    // a changed bar.
    EXPECT_EQ(std::count(pane->log.begin(), pane->log.end(), "vertical scrollbar"), 2);
    pane->log.clear();
    pane->setRowHeaderView(viewOf(5, 5));
    EXPECT_EQ(pane->log.front(), "");
    // The header viewport is made on demand: before this call the pane held just its viewport and
    // the horizontal bar.
    EXPECT_TRUE(pane->getRowHeader());
}

// ---- the delegate --------------------------------------------------------------------------------

TEST_F(ScrollPaneTest, BarsAndViewportFollowEachOther) {
    auto view = viewOf(100, 1000);
    auto pane = ScrollPane::create(view);
    pane->installLookAndFeel(lookAndFeel);
    // Hidden bars take no room, so the extent is the full pane height of 200, yet their values go
    // on following the viewport.
    pane->setVerticalScrollBarPolicy(1);
    pane->setHorizontalScrollBarPolicy(1);
    pane->setBounds(0, 0, 100, 200);
    pane->validate();
    auto viewport = pane->getViewport();
    auto bar = pane->getVerticalScrollBar();
    EXPECT_EQ(bar->getExtent(), 200);
    EXPECT_EQ(bar->getMaximum(), 1000);
    // Beyond the end: the last valid position is 1000 - 200 = 800. The bar limits the value, and
    // the viewport is brought back to the same 800.
    viewport->setViewPosition(Point2D(0, 900));
    EXPECT_EQ(bar->getValue(), 800);
    EXPECT_EQ(viewport->getViewPosition(), Point2D(0, 800));
    // The other direction. The viewport's own change comes back to the bar and must not shift the
    // value again.
    bar->setValue(350);
    EXPECT_EQ(viewport->getViewPosition(), Point2D(0, 350));
    EXPECT_EQ(bar->getValue(), 350);
    // A view shorter than the viewport: value 0; back at its origin the layout stretches the
    // view to the extent, and the bar covers it whole.
    view->setPreferredSize(Dimension(100, 100));
    // Marks the layout as outdated after the new preferred size, so that validating the pane
    // measures the view again.
    view->invalidate();
    pane->validate();
    EXPECT_EQ(bar->getValue(), 0);
    EXPECT_EQ(viewport->getViewPosition(), Point2D(0, 0));
    EXPECT_EQ(bar->getMaximum(), 200);
    EXPECT_EQ(bar->getExtent(), 200);
}

TEST_F(ScrollPaneTest, HeadersMoveWithTheView) {
    auto pane = ScrollPane::create(viewOf(1000, 1000));
    pane->setRowHeaderView(viewOf(30, 1000));
    pane->setColumnHeaderView(viewOf(1000, 20));
    pane->installLookAndFeel(lookAndFeel);
    pane->setBounds(0, 0, 200, 100);
    pane->validate();
    // Each bar moves one header along one axis: the vertical value becomes the y of the row
    // header, the horizontal value the x of the column header, and the other coordinate stays 0.
    pane->getVerticalScrollBar()->setValue(40);
    pane->getHorizontalScrollBar()->setValue(70);
    EXPECT_EQ(pane->getRowHeader()->getViewPosition(), Point2D(0, 40));
    EXPECT_EQ(pane->getColumnHeader()->getViewPosition(), Point2D(70, 0));
}

TEST_F(ScrollPaneTest, TheWheelScrollsByTheBlockIncrement) {
    auto pane = paneOf(viewOf(100, 1000));
    auto bar = pane->getVerticalScrollBar();
    auto view = pane->getViewport()->getView();
    EXPECT_EQ(ui::basic::BasicScrollPaneUI::create()->getMaximumSize(pane), Dimension(32767, 32767));
    // A wheel turn over the view goes up to the pane.
    MouseEvent wheel(view, Point2D(10, 10), 0, MouseEvent::GLINT_MOUSE_WHEEL);
    // The bar moves by rotation times block increment, here 1 x 10.
    wheel.setWheelRotation(1.0f);
    view->processMouseEvent(wheel);
    EXPECT_EQ(bar->getValue(), 10);
    EXPECT_EQ(pane->getViewport()->getViewPosition().y(), 10);
    // 10 - 3 x 10 would be -20.
    wheel.setWheelRotation(-3.0f);
    view->processMouseEvent(wheel);
    EXPECT_EQ(bar->getValue(), 0);  // clamped at the minimum
    // The delegate must react to wheel events only; a press sent to the pane leaves the value
    // alone.
    MouseEvent press(pane, Point2D(10, 10), 1, MouseEvent::GLINT_MOUSE_PRESSED);
    pane->processMouseEvent(press);
    EXPECT_EQ(bar->getValue(), 0);
    // A second installation still scrolls once per notch.
    pane->installLookAndFeel(ui::basic::BasicLookAndFeel::create());
    // The event still carries -3, so the value stays at 0. The next turn gives 2 x 10 = 20; a
    // listener left over from the first installation would scroll a second time and give 40.
    view->processMouseEvent(wheel);
    wheel.setWheelRotation(2.0f);
    view->processMouseEvent(wheel);
    EXPECT_EQ(bar->getValue(), 20);
    // Without a vertical bar nothing happens.
    pane->setVerticalScrollBar(nullptr);
    // The view stays at the 20 it had reached, and the missing bar causes no failure.
    view->processMouseEvent(wheel);
    EXPECT_EQ(pane->getViewport()->getViewPosition().y(), 20);
}

TEST_F(ScrollPaneTest, AReplacedViewportNoLongerUpdatesTheBars) {
    auto pane = paneOf(viewOf(100, 1000));
    auto bar = pane->getVerticalScrollBar();
    auto old = pane->getViewport();
    auto fresh = Viewport::create();
    pane->setViewport(fresh);
    EXPECT_FALSE(old->getParent());
    // Read after the exchange, so only what follows is compared: the new viewport gets a view 5000
    // high and is moved to 3000, and the bar's maximum is expected to stay as it was.
    const double before = bar->getMaximum();
    fresh->setView(viewOf(100, 5000));
    fresh->setBounds(0, 0, 100, 100);
    fresh->setViewPosition(Point2D(0, 3000));
    EXPECT_EQ(bar->getMaximum(), before);
}

}  // namespace
