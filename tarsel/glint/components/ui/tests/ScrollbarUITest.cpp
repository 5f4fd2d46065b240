// ctest-label: subsystem-13
// The scroll-bar delegate: thumb and track geometry in both orientations with size variants,
// buttons and the minimum thumb; arrow and track presses repeating on the fake clock (at once,
// after 300 ms, then every 60 ms); thumb drags to both ends; releases with other buttons held;
// the wheel; and a second delegate taking over the bar instead of acting beside the first.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "tarsel/glint/components/AScrollbar.h"
#include "tarsel/glint/components/ClientProperties.h"
#include "tarsel/glint/components/ui/UIManager.h"
#include "tarsel/glint/components/ui/basic/BasicArrowButton.h"
#include "tarsel/glint/components/ui/basic/BasicLookAndFeel.h"
#include "tarsel/glint/components/ui/basic/BasicScrollbarUI.h"
#include "tarsel/glint/components/windowImpl/ManualGuiPump.h"
#include "tarsel/glint/testing/RecordingDrawContext.h"

namespace {

using namespace std::chrono_literals;
using namespace tarsel::glint;
using namespace tarsel::glint::components;
using namespace tarsel::glint::components::ui;
using namespace tarsel::glint::components::ui::basic;
using events::MouseEvent;
using ScrollbarUI = BasicScrollbarUI<DefaultBoundedRangeModel>;

// Checks the scroll-bar delegate by sending mouse events straight to a bar and reading back its
// value, its thumb rectangle and the delegate's state. No window is involved: makeBar builds a bar
// over 0 to 1000, installs a fresh delegate and lays it out by hand, and the tests then work
// through that delegate. Look-and-feel settings live in the shared UIManager, so a test that
// overrides one does so before it builds the bar concerned. Tests of repeating presses also create
// a pump, whose fake clock fires the repeat timer.
constexpr int MOUSE_PRESSED = MouseEvent::GLINT_MOUSE_PRESSED;
constexpr int MOUSE_RELEASED = MouseEvent::GLINT_MOUSE_RELEASED;
constexpr int DRAGGED = MouseEvent::GLINT_MOUSE_DRAGGED;
constexpr int WHEEL = MouseEvent::GLINT_MOUSE_WHEEL;

// Resets the shared UIManager on both sides of a test, so an override such as a maximum thumb size
// cannot reach the next one. The reset comes before the defaults are created, or it would wipe
// them out.
struct ScrollbarUITest : ::testing::Test {
    ScrollbarUITest() {
        UIManager::reset();
        BasicLookAndFeel::create();  // width 12, thumbs 15 to 9999, no arrow buttons, no gaps
    }
    ~ScrollbarUITest() override { UIManager::reset(); }

    /// A bar of the given size over [0, 1000] with the extent, its delegate installed and laid out.
    std::shared_ptr<Scrollbar> makeBar(int orientation, double width, double height, double extent,
                                       const std::string& variant = "") {
        // The arguments after the orientation are value, extent, minimum and maximum. The largest
        // reachable value is the maximum less the extent, so an extent of 100 lets the value run
        // from 0 to 900.
        auto bar = Scrollbar::create(orientation, 0, extent, 0, 1000);
        // The variant is set before the delegate is installed, so it is there when the delegate
        // works out its width.
        if (!variant.empty()) putClientProperty(bar, "Component.sizeVariant", variant);
        // The member is replaced on each call, so after a second makeBar it describes the newer
        // bar only.
        delegate = ScrollbarUI::create();
        bar->setUI(delegate);
        bar->setBounds(0, 0, width, height);
        delegate->layoutContainer(bar);
        return bar;
    }
    // Delivers an event directly and synchronously, so results can be checked on the next line.
    // The point is relative to the target: (5, 5) hits an arrow button wherever it sits in the
    // bar. The buttons value is a mask in which 1 is the left button and 2 the right.
    static void send(const std::shared_ptr<AComponent>& target, int type, int buttons, const Point2D& at,
                     float rotation = 0) {
        MouseEvent e(target, at, buttons, type);
        e.setWheelRotation(rotation);
        target->processMouseEvent(e);
    }

    std::shared_ptr<ScrollbarUI> delegate;
};

TEST_F(ScrollbarUITest, TheThumbFollowsTheValueInBothOrientations) {
    struct Case {
        int orientation;
        double value;
        Rectangle thumb;
    };
    // The thumb is 100 / 1000 of the 200 long track, so 20, which leaves 180 of travel for values
    // 0 to 900. A value of 450 gives 450 / 900 * 180 = 90. The last case works out to 179.98 and
    // must be rounded to 180, not cut to 179.
    const std::vector<Case> cases = {
        {1, 0, {0, 0, 12, 20}}, {1, 450, {0, 90, 12, 20}}, {1, 900, {0, 180, 12, 20}}, {1, 300, {0, 60, 12, 20}},
        {0, 0, {0, 0, 20, 12}}, {0, 450, {90, 0, 20, 12}}, {0, 900, {180, 0, 20, 12}}, {0, 899.9, {180, 0, 20, 12}},
    };
    for (const Case& c : cases) {
        const bool vertical = c.orientation == ScrollbarConstants::VERTICAL;
        auto bar = makeBar(c.orientation, vertical ? 12 : 200, vertical ? 200 : 12, 100);
        // There is no second layout call: the delegate has to move the thumb in answer to the
        // model change alone.
        bar->setValue(c.value);
        EXPECT_EQ(delegate->getThumbRect(), c.thumb) << c.orientation << " at " << c.value;
        EXPECT_EQ(delegate->getTrackRect(), vertical ? Rectangle(0, 0, 12, 200) : Rectangle(0, 0, 200, 12));
    }
}

TEST_F(ScrollbarUITest, ShortThumbsGrowToTheMinimumAndAFullRangeFillsTheTrack) {
    auto bar = makeBar(1, 12, 200, 10);  // 10 / 1000 of 200 is 2
    EXPECT_EQ(delegate->getThumbRect().height, 15);
    // With the value at 0, an extent of 1000 covers the whole range.
    bar->setExtent(1000);
    EXPECT_EQ(delegate->getThumbRect(), delegate->getTrackRect());
    auto context = std::make_shared<tarsel::glint::testing::RecordingDrawContext>();
    delegate->paint(context, bar);
    EXPECT_EQ(context->callsNamed("roundedRect").size(), 0u);  // the whole range shows: no thumb
    EXPECT_EQ(context->callsNamed("rect").size(), 1u);         // the track
    // The maximum clamp comes last: a maximum below the minimum wins.
    UIManager::getInstance().putProperty("ScrollBar.maximumThumbSize", Dimension(10, 10));
    // The proportional thumb would be 20, which already satisfies the minimum of 15, yet the
    // maximum of 10 cuts it down. The later setValue checks that moving the thumb keeps the limit.
    auto small = makeBar(1, 12, 200, 100);
    EXPECT_EQ(delegate->getThumbRect().height, 10);
    small->setValue(500);
    EXPECT_EQ(delegate->getThumbRect().height, 10);
}

TEST_F(ScrollbarUITest, SizeVariantsScaleTheWidth) {
    struct Case {
        const char* variant;
        double width;
    };
    // The factors on the width of 12 are 0.714, 0.857 and 1.15. Names match exactly, so different
    // case or a trailing space leaves the width unscaled.
    for (const Case& c : std::vector<Case>{
             {"mini", 8.568}, {"small", 10.284}, {"large", 13.8}, {"MINI", 12}, {"mini ", 12}, {"", 12}}) {
        auto bar = makeBar(1, 12, 200, 100, c.variant);
        EXPECT_NEAR(delegate->getBarWidth(), c.width, 1e-9) << c.variant;
        EXPECT_EQ(bar->getPreferredSize(), Dimension(delegate->getBarWidth(), 48)) << c.variant;
    }
    // A negative width is not used; the delegate falls back to 16, not to the 12 of the look and
    // feel, and still applies the variant: 16 * 1.15 = 18.4.
    UIManager::getInstance().putProperty("ScrollBar.width", Coordinate(-3));
    makeBar(0, 200, 12, 100, "large");
    EXPECT_NEAR(delegate->getBarWidth(), 18.4, 1e-9);
}

TEST_F(ScrollbarUITest, ArrowButtonsTakeTheEndsOfTheBar) {
    UIManager::getInstance().putProperty("ScrollBar.useArrowButtons", true);
    auto bar = makeBar(1, 12, 200, 100);
    ASSERT_TRUE(delegate->getIncreaseButton());
    EXPECT_EQ(bar->getComponentCount(), 2u);
    EXPECT_EQ(delegate->getIncreaseButton()->getDirection(), 2);
    EXPECT_EQ(delegate->getDecreaseButton()->getDirection(), 0);
    // Each button takes 20 of the length and the full width of 12. That leaves a track of 200 - 40
    // = 160 starting at 20, and a thumb of a tenth of it, 16.
    EXPECT_EQ(delegate->getDecreaseButton()->getBounds(), Rectangle(0, 0, 12, 20));
    EXPECT_EQ(delegate->getIncreaseButton()->getBounds(), Rectangle(0, 180, 12, 20));
    EXPECT_EQ(delegate->getTrackRect(), Rectangle(0, 20, 12, 160));
    EXPECT_EQ(delegate->getThumbRect(), Rectangle(0, 20, 12, 16));
    // The buttons are components of their own, so the delegate has to pass the bar's enabled state
    // on to them in both directions.
    bar->setEnabled(false);
    EXPECT_FALSE(delegate->getIncreaseButton()->isEnabled());
    EXPECT_FALSE(delegate->getDecreaseButton()->isEnabled());
    bar->setEnabled(true);
    EXPECT_TRUE(delegate->getDecreaseButton()->isEnabled());

    // Two buttons of 20 need 40 but the bar is only 30 long, so they get 15 each and leave no
    // track between them.
    auto horizontal = makeBar(0, 30, 12, 100);  // the buttons do not fit: each gets half
    EXPECT_EQ(delegate->getIncreaseButton()->getDirection(), 3);
    EXPECT_EQ(delegate->getDecreaseButton()->getBounds(), Rectangle(0, 0, 15, 12));
    EXPECT_EQ(delegate->getIncreaseButton()->getBounds(), Rectangle(15, 0, 15, 12));
}

TEST_F(ScrollbarUITest, AnArrowPressStepsAtOnceThenAfter300AndEvery60) {
    ManualGuiPump pump;
    UIManager::getInstance().putProperty("ScrollBar.useArrowButtons", true);
    auto bar = makeBar(1, 12, 200, 100);
    // With an extent of 100 and a maximum of 108 the value can only reach 8, so the repeat runs
    // into the end of the range during the test. The listener is added afterwards so that it
    // records steps only.
    bar->setRangeProperties(0, 100, 0, 108, false);
    std::vector<long> at;
    auto c = bar->changeEvents().addEventListener(
        [&](void*, const auto&) { at.push_back(static_cast<long>(pump.elapsed().count())); });
    send(delegate->getIncreaseButton(), MOUSE_PRESSED, 1, Point2D(5, 5));
    EXPECT_EQ(bar->getValue(), 1);
    // The press made the first step at 0 ms. The other seven come at about 300 ms and then every
    // 60, the last near 660, well within the second.
    pump.advance(1000ms);
    EXPECT_EQ(bar->getValue(), 8);  // stopped at the end of the range
    ASSERT_EQ(at.size(), 8u);
    EXPECT_EQ(at[0], 0);
    EXPECT_GE(at[1], 300);
    EXPECT_LT(at[1], 320);
    for (std::size_t i = 2; i < at.size(); ++i) EXPECT_EQ(at[i] - at[i - 1], 60) << i;
    // The button is still held, so it is the end of the range that stopped the timer.
    EXPECT_FALSE(delegate->getRepeatTimer()->isRunning());
    // A release stops a repeat that is still under way.
    send(delegate->getDecreaseButton(), MOUSE_PRESSED, 1, Point2D(5, 5));
    // In 400 ms the press steps once at once and twice by repeat, near 300 and 360 ms; the next
    // would be due near 420. That takes 8 down to 5.
    pump.advance(400ms);
    const double value = bar->getValue();
    send(delegate->getDecreaseButton(), MOUSE_RELEASED, 1, Point2D(5, 5));
    pump.advance(400ms);
    EXPECT_EQ(bar->getValue(), value);
    EXPECT_EQ(value, 8 - 1 - 2);
    // Other buttons do not press.
    send(delegate->getIncreaseButton(), MOUSE_PRESSED, 3, Point2D(5, 5));
    EXPECT_EQ(bar->getValue(), value);
}

TEST_F(ScrollbarUITest, ATrackPressRepeatsUntilTheThumbReachesThePressPoint) {
    ManualGuiPump pump;
    auto bar = makeBar(1, 12, 200, 100);  // block increment 100
    std::vector<std::pair<long, double>> steps;
    auto c = bar->changeEvents().addEventListener(
        [&](void*, const auto&) { steps.emplace_back(static_cast<long>(pump.elapsed().count()), bar->getValue()); });
    send(bar, MOUSE_PRESSED, 1, Point2D(6, 150));
    EXPECT_TRUE(bar->getValueIsAdjusting());
    EXPECT_EQ(bar->getValue(), 100);
    // One millisecond short of the initial delay, so only the immediate step may have happened.
    pump.advance(299ms);
    EXPECT_EQ(bar->getValue(), 100);
    // At 600 the thumb spans 120 to 140 and has not reached 150, so one more step follows. At 700
    // it spans 140 to 160 and the repeat ends by itself.
    pump.advance(1000ms);
    EXPECT_EQ(bar->getValue(), 700);  // the thumb's bottom (140 + 20) passed 150
    EXPECT_GE(delegate->getThumbRect().y + delegate->getThumbRect().height, 150);
    std::vector<double> values;
    // Entry 0 is the change to adjusting, still at value 0. Entry 1 is the immediate step and
    // entry 2 the one after the initial delay, so the 60 ms spacing holds from entry 3 on.
    for (std::size_t i = 1; i < steps.size(); ++i) {
        values.push_back(steps[i].second);
        if (i >= 3) {
            EXPECT_EQ(steps[i].first - steps[i - 1].first, 60) << i;
        }
    }
    EXPECT_EQ(values, (std::vector<double>{100, 200, 300, 400, 500, 600, 700}));  // adjusting set, then steps
    send(bar, MOUSE_RELEASED, 1, Point2D(6, 150));
    EXPECT_FALSE(bar->getValueIsAdjusting());
    // A press above the thumb steps back; a right press does nothing.
    send(bar, MOUSE_PRESSED, 2, Point2D(6, 10));
    EXPECT_EQ(bar->getValue(), 700);
    send(bar, MOUSE_PRESSED, 1, Point2D(6, 10));
    EXPECT_EQ(bar->getValue(), 600);
    send(bar, MOUSE_RELEASED, 1, Point2D(6, 10));
}

TEST_F(ScrollbarUITest, DraggingTheThumbReachesBothEnds) {
    auto bar = makeBar(1, 12, 200, 100);
    // The press lands 10 below the thumb's top, and the drag keeps that distance.
    send(bar, MOUSE_PRESSED, 1, Point2D(6, 10));  // inside the thumb: a drag, no step
    EXPECT_TRUE(delegate->isDragging());
    EXPECT_EQ(bar->getValue(), 0);
    // The thumb's top goes to 100 - 10 = 90, half of the 180 of travel, which gives half of 900.
    send(bar, DRAGGED, 1, Point2D(6, 100));
    EXPECT_EQ(delegate->getThumbRect().y, 90);
    EXPECT_EQ(bar->getValue(), 450);
    // Past the end the thumb is held within the track: 490 becomes 180, and later -60 becomes 0.
    send(bar, DRAGGED, 1, Point2D(6, 500));
    EXPECT_EQ(delegate->getThumbRect().y, 180);
    EXPECT_EQ(bar->getValue(), 900);
    send(bar, DRAGGED, 1, Point2D(6, -50));
    EXPECT_EQ(delegate->getThumbRect().y, 0);
    EXPECT_EQ(bar->getValue(), 0);  // the track's start is the minimum itself
    // A model change during the drag leaves the thumb where the pointer put it.
    bar->setValue(600);
    EXPECT_EQ(delegate->getThumbRect().y, 0);
    // Taking the grab distance off puts the thumb at 0 again, so the pointer overrides the 600 set
    // in between.
    send(bar, DRAGGED, 1, Point2D(6, 10));
    EXPECT_EQ(bar->getValue(), 0);
    send(bar, MOUSE_RELEASED, 1, Point2D(6, 5));
    EXPECT_FALSE(delegate->isDragging());
    EXPECT_TRUE(delegate->isThumbHovered());  // released strictly inside the thumb
    EXPECT_FALSE(bar->getValueIsAdjusting());

    auto horizontal = makeBar(0, 200, 12, 100);
    send(horizontal, MOUSE_PRESSED, 1, Point2D(10, 6));
    send(horizontal, DRAGGED, 1, Point2D(400, 6));
    EXPECT_EQ(horizontal->getValue(), 900);
    send(horizontal, DRAGGED, 1, Point2D(-100, 6));
    EXPECT_EQ(horizontal->getValue(), 0);
}

TEST_F(ScrollbarUITest, AnyReleaseOfTheLeftButtonEndsTheGesture) {
    ManualGuiPump pump;
    struct Case {
        int releaseButtons;
        bool ends;
    };
    // A release ends the gesture when its mask contains the left button, whatever else is in it: 3
    // and 5 do, 2 does not. The clock is not advanced, so the repeat can only stop through the
    // release.
    for (const Case& c : std::vector<Case>{{1, true}, {3, true}, {5, true}, {2, false}}) {
        auto bar = makeBar(1, 12, 200, 100);
        send(bar, MOUSE_PRESSED, 1, Point2D(6, 10));
        ASSERT_TRUE(delegate->isDragging());
        send(bar, MOUSE_RELEASED, c.releaseButtons, Point2D(6, 10));
        EXPECT_EQ(!delegate->isDragging(), c.ends) << c.releaseButtons;
        EXPECT_EQ(!bar->getValueIsAdjusting(), c.ends) << c.releaseButtons;
        // A track repeat ends the same way.
        send(bar, MOUSE_RELEASED, 1, Point2D(6, 10));
        // The plain left release before this ends the drag that the case with mask 2 left open.
        // The press at 190 is then beyond the thumb, which spans 0 to 20, and so starts a repeat.
        send(bar, MOUSE_PRESSED, 1, Point2D(6, 190));
        ASSERT_TRUE(delegate->getRepeatTimer()->isRunning());
        send(bar, MOUSE_RELEASED, c.releaseButtons, Point2D(6, 190));
        EXPECT_EQ(!delegate->getRepeatTimer()->isRunning(), c.ends) << c.releaseButtons;
        send(bar, MOUSE_RELEASED, 1, Point2D(6, 190));
    }
}

TEST_F(ScrollbarUITest, TheWheelStepsByBlocks) {
    auto bar = makeBar(1, 12, 200, 100);
    bar->setValue(500);
    // Only the direction of the rotation counts, not its size: the -2 further down also moves one
    // block of 100, and the bar follows it while disabled.
    send(bar, WHEEL, 0, Point2D(6, 100), 1.0f);
    EXPECT_EQ(bar->getValue(), 600);
    send(bar, WHEEL, 0, Point2D(6, 100), 0.0f);  // exactly 0: towards the minimum
    EXPECT_EQ(bar->getValue(), 500);
    bar->setEnabled(false);
    send(bar, WHEEL, 0, Point2D(6, 100), -2.0f);
    EXPECT_EQ(bar->getValue(), 400);
}

TEST_F(ScrollbarUITest, ASecondDelegateTakesTheBarOver) {
    UIManager::getInstance().putProperty("ScrollBar.useArrowButtons", true);
    auto bar = makeBar(1, 12, 200, 100);
    auto first = delegate;
    auto second = ScrollbarUI::create();
    // Installing the second delegate must remove what the first one added. Otherwise the bar would
    // hold four buttons and keep the first as its layout.
    bar->setUI(second);
    EXPECT_EQ(bar->getLayout(), std::static_pointer_cast<ALayoutManager>(second));
    EXPECT_EQ(bar->getComponentCount(), 2u);
    EXPECT_EQ(bar->getComponent(0), std::static_pointer_cast<AComponent>(second->getIncreaseButton()));
    // Drops the test's own references to the first delegate, so the resize, wheel and press that
    // follow must work with the second alone.
    first.reset();
    delegate.reset();
    bar->setBounds(0, 0, 12, 201);
    bar->validate();
    // If both delegates handled the wheel, the value would be 200.
    send(bar, WHEEL, 0, Point2D(6, 100), 1.0f);
    EXPECT_EQ(bar->getValue(), 100);  // one step
    send(second->getIncreaseButton(), MOUSE_PRESSED, 1, Point2D(5, 5));
    // An arrow press moves by the unit step of 1, in contrast to the wheel's block of 100.
    EXPECT_EQ(bar->getValue(), 101);
    send(second->getIncreaseButton(), MOUSE_RELEASED, 1, Point2D(5, 5));
}

TEST_F(ScrollbarUITest, TheBasicLookAndFeelGivesBarsAndArrowButtonsTheirDelegates) {
    auto lookAndFeel = BasicLookAndFeel::create();
    auto bar = Scrollbar::create();
    // Here the look and feel chooses the delegate, whereas makeBar sets one directly.
    bar->installLookAndFeel(lookAndFeel);
    EXPECT_TRUE(std::dynamic_pointer_cast<ScrollbarUI>(bar->getUI()));
    EXPECT_EQ(bar->getComponentCount(), 0u);  // the basic defaults have no arrow buttons
    auto arrow = BasicArrowButton::create(1);
    arrow->installLookAndFeel(lookAndFeel);
    EXPECT_TRUE(std::dynamic_pointer_cast<BasicArrowButtonUI<DefaultButtonModell>>(arrow->getUI()));
    // This preferred size is where the 20 long ends in ArrowButtonsTakeTheEndsOfTheBar come from.
    EXPECT_EQ(arrow->getPreferredSize(), Dimension(20, 20));
    EXPECT_EQ(arrow->getName(), "BasicArrowButton");
}

}  // namespace
