// ctest-label: subsystem-20
// The plug-in's knob delegate on toolkit knobs: what the plug-in's look and feel makes of a knob
// (30 by 30, a light-blue ring of radius 10, the handle at the top for 0.5, seen in pixels), linear
// drags and wheel notches with its defaults, buttons that do nothing, the size and radius from
// "Knob.size" or without it, the wheel reaching the knob and not its parent, and inputs that would
// give the model a value that is no number: a range of no width, a drag range of 0 or less, a drag
// range so short that the step overflows, an increment that is not finite.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "gui/components/ui/GwlKnobUI.h"
#include "gui/components/ui/GwlLookAndFeel.h"
#include "tarsel/glint/ColorRGBA.h"
#include "tarsel/glint/components/Knob.h"
#include "tarsel/glint/components/Panel.h"
#include "tarsel/glint/components/events/MouseEvent.h"
#include "tarsel/glint/components/ui/UIManager.h"
#include "tarsel/glint/testing/PixelHelpers.h"

// Named, not anonymous: the folder's tests are compiled as one unit.
namespace gwlKnobUiTest {

using gwl::gui::components::ui::GwlLookAndFeel;
using tarsel::glint::ColorRGBA;
using tarsel::glint::Dimension;
using tarsel::glint::Point2D;
using tarsel::glint::components::DefaultBoundedRangeModel;
using tarsel::glint::components::Knob;
using tarsel::glint::components::Panel;
using tarsel::glint::components::events::MouseEvent;
using tarsel::glint::components::ui::UIManager;
using tarsel::glint::testing::Canvas;
using tarsel::glint::testing::paintLikeAWalk;
using tarsel::glint::testing::Pixel;
using tarsel::glint::testing::worstStep;
using KnobUI = gwl::gui::components::ui::GwlKnobUI<DefaultBoundedRangeModel>;

constexpr int LEFT = MouseEvent::BUTTON_LEFT;
constexpr int RIGHT = MouseEvent::BUTTON_RIGHT;

class GwlKnobUITest : public ::testing::Test {
protected:
    GwlKnobUITest() { UIManager::reset(); }
    ~GwlKnobUITest() override { UIManager::reset(); }

    /// A knob over [minimum, maximum] at `value` with the delegate the plug-in's look and feel
    /// gives it.
    std::shared_ptr<Knob> plugInKnob(double minimum, double maximum, double value) {
        if (!lookAndFeel) lookAndFeel = GwlLookAndFeel::create();
        auto knob = Knob::create();
        knob->setRangeProperties(value, 0, minimum, maximum, false);
        knob->installLookAndFeel(lookAndFeel);
        return knob;
    }
    /// Stores a default and lets the cached reads see it.
    template <class T>
    static void put(const std::string& key, const T& value) {
        UIManager::getInstance().putProperty(key, value);
        ++UIManager::installationCounter;
    }
    static void send(const std::shared_ptr<Knob>& knob, int type, int buttons, const Point2D& at, float rotation = 0) {
        MouseEvent event(knob, at, buttons, type);
        event.setWheelRotation(rotation);
        knob->processMouseEvent(event);
    }
    /// A left press at (15, 15) and a drag to each point.
    static void drag(const std::shared_ptr<Knob>& knob, const std::vector<Point2D>& path, int buttons = LEFT) {
        send(knob, MouseEvent::GLINT_MOUSE_PRESSED, buttons, Point2D(15, 15));
        for (const Point2D& p : path) send(knob, MouseEvent::GLINT_MOUSE_DRAGGED, buttons, p);
    }
    /// How many change events the knob sends from now on.
    static std::shared_ptr<int> countChanges(const std::shared_ptr<Knob>& knob) {
        auto changes = std::make_shared<int>(0);
        knob->changeEvents().addTrackedEventListener([c = changes.get()](void*, const auto&) { ++*c; },
                                                     std::weak_ptr<int>(changes));
        return changes;
    }

    std::shared_ptr<GwlLookAndFeel> lookAndFeel;
};

/// The knob's light blue (0.352, 0.76, 1), at least half covered.
bool lightBlue(const Pixel& p) {
    const auto near = [](double a, double b) { return std::fabs(a - b) <= 3.0 / 255; };
    return p.a >= 128 && near(p.r / double(p.a), 0.352) && near(p.g / double(p.a), 0.76) && p.b == p.a;
}

// A knob redrawn whole comes from its kept image while its value stays, and looks as drawn directly
// within one step of a channel; a new value draws the handle anew.
TEST_F(GwlKnobUITest, AKnobRedrawnWholeIsDrawnFromItsKeptImage) {
    auto knob = plugInKnob(0, 1, 0.5);
    auto delegate = std::dynamic_pointer_cast<KnobUI>(knob->getUI());
    ASSERT_TRUE(delegate);
    const auto paint = [&](const std::shared_ptr<tarsel::glint::IDrawContext>& on) { knob->getUI()->paint(on, knob); };
    const Point2D at(4.25, 6.5);
    for (const double value : {0.5, 0.0}) {
        knob->setValue(value);
        Canvas direct(40, 40), first(40, 40), again(40, 40);
        paintLikeAWalk(direct, at, Dimension(31, 31), paint);  // wider than the knob: drawn directly
        paintLikeAWalk(first, at, knob->getSize(), paint);
        paintLikeAWalk(again, at, knob->getSize(), paint);
        EXPECT_LE(worstStep(first, direct), 1) << value;
        EXPECT_LE(worstStep(again, direct), 1) << value;
    }
    EXPECT_EQ(delegate->getKeptDrawing().renderCount(), 2) << "once for each value";
}

TEST_F(GwlKnobUITest, ThePlugInsKnobIsALightBlueRingWithItsHandleAtTheValue) {
    auto knob = plugInKnob(0, 1, 0.5);
    auto delegate = std::dynamic_pointer_cast<KnobUI>(knob->getUI());
    ASSERT_TRUE(delegate) << "the plug-in's look and feel gives every Knob its own delegate";
    EXPECT_EQ(knob->getSize(), Dimension(30, 30));
    EXPECT_EQ(delegate->getRadius(), 15);
    EXPECT_EQ(delegate->getFillColor(), ColorRGBA(0, 0, 0, 0));

    const auto painted = [&](double value) {
        knob->setValue(value);
        auto canvas = std::make_shared<Canvas>(30, 30);
        knob->getUI()->paint(canvas->ctx, knob);
        return canvas;
    };
    const auto atHalf = painted(0.5);
    // The ring of radius 10 around (15, 15), on four sides; transparent inside it.
    for (const Point2D& p : {Point2D(25, 15), Point2D(4, 15), Point2D(15, 25), Point2D(15, 4)}) {
        SCOPED_TRACE(::testing::Message() << p);
        EXPECT_TRUE(lightBlue(atHalf->at(int(p.x()), int(p.y())))) << atHalf->at(int(p.x()), int(p.y()));
    }
    EXPECT_EQ(atHalf->at(15, 15).a, 0);
    EXPECT_EQ(atHalf->at(20, 18).a, 0);
    // The handle (radius 5 around (15.5, 6.5)) reaches beyond the ring at the top; at 0 it lies at
    // the lower left, (9.136, 21.864), and the top beyond the ring is empty.
    EXPECT_TRUE(lightBlue(atHalf->at(15, 3))) << atHalf->at(15, 3);
    EXPECT_EQ(atHalf->at(6, 24).a, 0);
    const auto atZero = painted(0);
    EXPECT_EQ(atZero->at(15, 3).a, 0);
    EXPECT_TRUE(lightBlue(atZero->at(6, 24))) << atZero->at(6, 24);

    // The hit circle: radius 13 around (15, 15), passed on from the basic delegate.
    EXPECT_TRUE(knob->contains(Point2D(15, 2)));
    EXPECT_FALSE(knob->contains(Point2D(15, 1.9)));
    EXPECT_FALSE(knob->contains(Point2D(1, 1)));
}

TEST_F(GwlKnobUITest, LinearDragsAddRightAndUpAndStopAtTheEnds) {
    struct Case {
        const char* name;
        double start;
        std::vector<Point2D> path;  // from a press at (15, 15)
        double expected;
    };
    const std::vector<Case> cases = {
        {"20 right and 20 up", 0.5, {Point2D(35, -5)}, 0.7},
        {"20 right and 20 down", 0.5, {Point2D(35, 35)}, 0.5},
        {"20 left", 0.5, {Point2D(-5, 15)}, 0.4},
        {"200 up from 0", 0, {Point2D(15, -185)}, 1.0},
        {"200 up, then further", 0, {Point2D(15, -185), Point2D(15, -300), Point2D(15, -500)}, 1.0},
        {"200 down from 1, then back 100", 1, {Point2D(15, 215), Point2D(15, 115)}, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto knob = plugInKnob(0, 1, c.start);
        drag(knob, c.path);
        EXPECT_NEAR(knob->getValue(), c.expected, 1e-12);
    }
}

TEST_F(GwlKnobUITest, DragsWithTheRightOrBothButtonsDoNothing) {
    for (int buttons : {RIGHT, LEFT | RIGHT, int(MouseEvent::BUTTON_MIDDLE)}) {
        SCOPED_TRACE(buttons);
        auto knob = plugInKnob(0, 1, 0.5);
        auto changes = countChanges(knob);
        drag(knob, {Point2D(35, -5), Point2D(100, -100)}, buttons);
        EXPECT_EQ(knob->getValue(), 0.5);
        EXPECT_EQ(*changes, 0);
    }
    // A left press followed by a drag with both buttons changes nothing either.
    auto knob = plugInKnob(0, 1, 0.5);
    send(knob, MouseEvent::GLINT_MOUSE_PRESSED, LEFT, Point2D(15, 15));
    send(knob, MouseEvent::GLINT_MOUSE_DRAGGED, LEFT | RIGHT, Point2D(35, -5));
    EXPECT_EQ(knob->getValue(), 0.5);
}

TEST_F(GwlKnobUITest, AWheelNotchStepsByAHundredth) {
    struct Case {
        double start;
        float rotation;  // greater than 0: towards the user
        int buttons;
        double expected;
    };
    for (const Case& c : {Case{0.5, 1.0f, 0, 0.49}, Case{0.5, -1.0f, 0, 0.51}, Case{0.5, 3.0f, 0, 0.49},
                          Case{0.5, -1.0f, LEFT | RIGHT, 0.51}, Case{1.0, -1.0f, 0, 1.0}, Case{0.0, 1.0f, 0, 0.0}}) {
        SCOPED_TRACE(::testing::Message() << c.start << " rotation " << c.rotation << " buttons " << c.buttons);
        auto knob = plugInKnob(0, 1, c.start);
        send(knob, MouseEvent::GLINT_MOUSE_WHEEL, c.buttons, Point2D(15, 15), c.rotation);
        EXPECT_NEAR(knob->getValue(), c.expected, 1e-12);
    }
}

TEST_F(GwlKnobUITest, NoValueThatIsNoNumberReachesTheModel) {
    // A range of no width: the handle is drawn at the start, drags and wheel change nothing.
    {
        auto knob = plugInKnob(0.5, 0.5, 0.5);
        auto delegate = std::dynamic_pointer_cast<KnobUI>(knob->getUI());
        ASSERT_TRUE(delegate);
        const Point2D handle = delegate->handleCentre(0.5);
        EXPECT_TRUE(std::isfinite(handle.x()) && std::isfinite(handle.y()));
        auto changes = countChanges(knob);
        drag(knob, {Point2D(35, -5)});
        send(knob, MouseEvent::GLINT_MOUSE_WHEEL, 0, Point2D(15, 15), -1.0f);
        EXPECT_EQ(knob->getValue(), 0.5);
        EXPECT_EQ(*changes, 0);
    }
    // Drag ranges that cover nothing, and one so short that 100 pixels overflow a double.
    for (double range : {0.0, -10.0, 1e-307}) {
        SCOPED_TRACE(range);
        put("Knob.range", range);
        auto knob = plugInKnob(0, 1, 0.5);
        auto changes = countChanges(knob);
        drag(knob, {Point2D(115, 15)});
        EXPECT_EQ(knob->getValue(), 0.5);
        EXPECT_EQ(*changes, 0);
    }
    put("Knob.range", 200.0);
    // Wheel increments that are no number.
    for (double increment : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(increment);
        put("Knob.wheelIncrement", increment);
        auto knob = plugInKnob(0, 1, 0.5);
        auto changes = countChanges(knob);
        send(knob, MouseEvent::GLINT_MOUSE_WHEEL, 0, Point2D(15, 15), -1.0f);
        send(knob, MouseEvent::GLINT_MOUSE_WHEEL, 0, Point2D(15, 15), 1.0f);
        EXPECT_EQ(knob->getValue(), 0.5);
        EXPECT_EQ(*changes, 0);
    }
}

TEST_F(GwlKnobUITest, TheSizeComesFromKnobSizeOrIsTwentyFiveSquare) {
    // No look and feel: the UI manager holds no knob defaults at all.
    auto bare = Knob::create();
    auto bareUI = KnobUI::create();
    bare->setUI(bareUI);
    EXPECT_EQ(bare->getSize(), Dimension(25, 25));
    EXPECT_EQ(bareUI->getRadius(), 12.5);
    EXPECT_EQ(bareUI->getStrokeColor(), ColorRGBA(0, 0, 0, 1)) << "the colours stay black";
    EXPECT_EQ(bareUI->getHandleColor(), ColorRGBA(0, 0, 0, 1));

    UIManager::getInstance().putProperty("Knob.size", Dimension(40, 30));
    auto wide = Knob::create();
    wide->setLocation(7, 9);
    auto wideUI = KnobUI::create();
    wide->setUI(wideUI);
    EXPECT_EQ(wide->getSize(), Dimension(40, 30));
    EXPECT_EQ(wide->getLocation(), Point2D(7, 9)) << "resized in place";
    EXPECT_EQ(wideUI->getRadius(), 20);

    UIManager::getInstance().putProperty("Knob.size", std::string("40x30"));
    auto other = Knob::create();
    other->setUI(KnobUI::create());
    EXPECT_EQ(other->getSize(), Dimension(25, 25)) << "a size of another type is no size";
}

TEST_F(GwlKnobUITest, TheWheelReachesTheKnobAndNotItsParent) {
    auto parent = Panel::create();
    parent->setWheelEventsEnabled(true);
    int parentWheels = 0;
    auto counted = std::make_shared<int>(0);
    parent->mouseEvents().addTrackedEventListener(
        [&parentWheels](void*, const MouseEvent& e) {
            if (e.getType() == MouseEvent::GLINT_MOUSE_WHEEL) ++parentWheels;
        },
        std::weak_ptr<int>(counted));
    auto knob = Knob::create();
    knob->setRangeProperties(0.5, 0, 0, 1, false);
    parent->add(knob);
    // Without a delegate the knob takes no wheel: the turn goes on to the parent.
    send(knob, MouseEvent::GLINT_MOUSE_WHEEL, 0, Point2D(10, 10), 1.0f);
    EXPECT_EQ(parentWheels, 1);

    knob->installLookAndFeel(GwlLookAndFeel::create());
    send(knob, MouseEvent::GLINT_MOUSE_WHEEL, 0, Point2D(10, 10), 1.0f);
    EXPECT_EQ(parentWheels, 1);
    EXPECT_NEAR(knob->getValue(), 0.49, 1e-12);
}

}  // namespace gwlKnobUiTest
