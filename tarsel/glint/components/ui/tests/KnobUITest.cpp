// ctest-label: subsystem-13
// The knob and its basic delegate: the handle's position over the range, the hit circle, linear
// and circular drags, wheel steps of "Knob.wheelIncrement", presses of other buttons, a range of
// no width and a drag range of no length, and one set of listeners after a second installation.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "tarsel/glint/components/Knob.h"
#include "tarsel/glint/components/ui/UIManager.h"
#include "tarsel/glint/components/ui/basic/BasicKnobUI.h"
#include "tarsel/glint/components/ui/basic/BasicLookAndFeel.h"
#include "tarsel/glint/testing/RecordingDrawContext.h"

namespace {

using namespace tarsel::glint;
using namespace tarsel::glint::components;
using namespace tarsel::glint::components::ui;
using namespace tarsel::glint::components::ui::basic;
using events::MouseEvent;
using KnobUI = BasicKnobUI<DefaultBoundedRangeModel>;

/// A knob that tells how many listeners its mouse and model signals have.
class ProbeKnob : public Knob {
public:
    std::size_t mouseSlots() const { return AComponent::MouseSender::eventSignal.num_slots(); }
    std::size_t changeSlots() const { return DefaultBoundedRangeModel::ChangeSender::eventSignal.num_slots(); }

protected:
    friend class tarsel::glint::components::AComponent;
    ProbeKnob() = default;
};

struct KnobUITest : ::testing::Test {
    KnobUITest() {
        UIManager::reset();
        BasicLookAndFeel::create();  // the basic defaults: 45 by 45, circular, range as a Coordinate
    }
    ~KnobUITest() override { UIManager::reset(); }

    /// A knob over [minimum, maximum] with a new basic delegate installed.
    std::shared_ptr<ProbeKnob> makeKnob(double minimum, double maximum, double value) {
        auto knob = AComponent::create<ProbeKnob>();
        knob->setRangeProperties(value, 0, minimum, maximum, false);
        delegate = KnobUI::create();
        knob->setUI(delegate);
        return knob;
    }
    /// Stores a default and lets the cached reads see it.
    template <class T>
    void put(const std::string& key, const T& value) {
        UIManager::getInstance().putProperty(key, value);
        ++UIManager::installationCounter;
    }
    static void send(const std::shared_ptr<ProbeKnob>& knob, int type, int buttons, const Point2D& at,
                     float rotation = 0) {
        MouseEvent e(knob, at, buttons, type);
        e.setWheelRotation(rotation);
        knob->processMouseEvent(e);
    }

    std::shared_ptr<KnobUI> delegate;
};

TEST_F(KnobUITest, TheHandleTravelsClockwiseOverTheTop) {
    auto knob = makeKnob(0, 1, 0);
    EXPECT_EQ(knob->getSize(), Dimension(45, 45));
    struct Case {
        double value, x, y;
    };
    for (const Case& c : std::vector<Case>{{0, 11.333, 34.667}, {0.5, 23.0, 6.5}, {1, 34.667, 34.667}}) {
        const Point2D centre = delegate->handleCentre(c.value);
        EXPECT_NEAR(centre.x(), c.x, 1e-3) << c.value;
        EXPECT_NEAR(centre.y(), c.y, 1e-3) << c.value;
    }
    // Every value between lies on the circle of radius 16.5 around (23, 23), angles falling.
    double lastAngle = delegate->handleAngle(0);
    for (double v = 0.05; v <= 1.0; v += 0.05) {
        const Point2D centre = delegate->handleCentre(v);
        EXPECT_NEAR(std::hypot(centre.x() - 23.0, centre.y() - 23.0), 16.5, 1e-4) << v;
        EXPECT_LT(delegate->handleAngle(v), lastAngle) << v;
        lastAngle = delegate->handleAngle(v);
    }
}

TEST_F(KnobUITest, PaintDrawsTheBodyAndTheHandleAtTheValue) {
    auto knob = makeKnob(0, 1, 0.5);
    auto context = std::make_shared<tarsel::glint::testing::RecordingDrawContext>();
    delegate->paint(context, knob);
    const std::vector<std::string> arcs = context->callsNamed("arc");
    ASSERT_EQ(arcs.size(), 3u);
    EXPECT_NE(arcs[0].find("Point2D(22.5, 22.5), 15"), std::string::npos) << arcs[0];
    EXPECT_NE(arcs[2].find("Point2D(23, 6.5), 5"), std::string::npos) << arcs[2];
    EXPECT_EQ(context->callsNamed("fill").size(), 2u);
    EXPECT_EQ(context->callsNamed("stroke").size(), 1u);
}

TEST_F(KnobUITest, TheHitCircleLiesTwoInsideTheRadius) {
    auto knob = makeKnob(0, 1, 0);
    EXPECT_TRUE(knob->contains(Point2D(22.5, 2)));
    EXPECT_FALSE(knob->contains(Point2D(22.5, 1.9)));
    EXPECT_FALSE(knob->contains(Point2D(1, 1)));  // a corner of the square
}

TEST_F(KnobUITest, ALinearDragAddsBothAxes) {
    put("Knob.mode", std::string("linear"));
    auto knob = makeKnob(0, 1, 0.3);
    send(knob, MouseEvent::GLINT_MOUSE_PRESSED, 1, Point2D(20, 20));
    // "Knob.range" is a Coordinate in the basic defaults, so 200 pixels cover the range.
    send(knob, MouseEvent::GLINT_MOUSE_DRAGGED, 1, Point2D(10, -30));  // 50 up, 10 left
    EXPECT_NEAR(knob->getValue(), 0.5, 1e-12);
    send(knob, MouseEvent::GLINT_MOUSE_DRAGGED, 1, Point2D(20, 60));  // 40 down
    EXPECT_NEAR(knob->getValue(), 0.1, 1e-12);
    send(knob, MouseEvent::GLINT_MOUSE_DRAGGED, 1, Point2D(20, 500));  // clamped by the model
    EXPECT_EQ(knob->getValue(), 0);
    put("Knob.range", 100.0);
    send(knob, MouseEvent::GLINT_MOUSE_PRESSED, 1, Point2D(20, 20));
    send(knob, MouseEvent::GLINT_MOUSE_DRAGGED, 1, Point2D(45, 20));  // 25 right of 100
    EXPECT_NEAR(knob->getValue(), 0.25, 1e-12);
}

TEST_F(KnobUITest, OnlyTheLeftButtonAlonePressesAndDrags) {
    put("Knob.mode", std::string("linear"));
    auto knob = makeKnob(0, 1, 0.5);
    for (int buttons : {2, 3, 4}) {
        send(knob, MouseEvent::GLINT_MOUSE_PRESSED, buttons, Point2D(20, 20));
        send(knob, MouseEvent::GLINT_MOUSE_DRAGGED, buttons, Point2D(20, -80));
        EXPECT_EQ(knob->getValue(), 0.5) << buttons;
    }
}

TEST_F(KnobUITest, ACircularDragFollowsThePointersAngle) {
    auto knob = makeKnob(0, 1, 0);  // the basic mode is "circular"
    const Point2D top(22.5, 0);     // straight above the centre: the middle of the range
    const Point2D right(45, 22.5);  // 3 o'clock: 0 degrees
    send(knob, MouseEvent::GLINT_MOUSE_PRESSED, 1, Point2D(5, 40));
    EXPECT_EQ(knob->getValue(), 0);                                    // a press changes nothing
    send(knob, MouseEvent::GLINT_MOUSE_DRAGGED, 1, Point2D(0, 22.5));  // 9 o'clock: 180 degrees
    EXPECT_NEAR(knob->getValue(), 1.0 / 6, 1e-9);
    send(knob, MouseEvent::GLINT_MOUSE_DRAGGED, 1, top);
    EXPECT_NEAR(knob->getValue(), 0.5, 1e-9);
    send(knob, MouseEvent::GLINT_MOUSE_DRAGGED, 1, right);
    EXPECT_NEAR(knob->getValue(), 5.0 / 6, 1e-9);
    // The handle lies in the pointer's direction.
    const Point2D handle = delegate->handleCentre(knob->getValue());
    EXPECT_NEAR(handle.y(), 23.0, 1e-3);
    EXPECT_GT(handle.x(), 23.0);
    // Into the gap at the bottom, right of the middle: the maximum.
    send(knob, MouseEvent::GLINT_MOUSE_DRAGGED, 1, Point2D(30, 44));
    EXPECT_EQ(knob->getValue(), 1);
}

TEST_F(KnobUITest, ACircularJumpFromTheMaximumToTheMinimumStaysAtTheMaximum) {
    auto knob = makeKnob(0, 1, 0.9);
    send(knob, MouseEvent::GLINT_MOUSE_PRESSED, 1, Point2D(40, 38));  // near the maximum's end
    send(knob, MouseEvent::GLINT_MOUSE_DRAGGED, 1, Point2D(44, 30));
    const double nearMaximum = knob->getValue();
    EXPECT_GT(nearMaximum, 0.9);
    send(knob, MouseEvent::GLINT_MOUSE_DRAGGED, 1, Point2D(4, 32));  // across the gap
    EXPECT_EQ(knob->getValue(), 1);
    send(knob, MouseEvent::GLINT_MOUSE_DRAGGED, 1, Point2D(2, 30));
    EXPECT_EQ(knob->getValue(), 1);  // until it comes back within half the range
    send(knob, MouseEvent::GLINT_MOUSE_DRAGGED, 1, Point2D(44, 22.5));
    EXPECT_NEAR(knob->getValue(), 5.0 / 6, 1e-2);
}

TEST_F(KnobUITest, TheWheelStepsByItsIncrement) {
    auto knob = makeKnob(0, 1, 0.5);
    send(knob, MouseEvent::GLINT_MOUSE_WHEEL, 0, Point2D(20, 20), 1.0f);
    EXPECT_NEAR(knob->getValue(), 0.4, 1e-12);
    send(knob, MouseEvent::GLINT_MOUSE_WHEEL, 3, Point2D(20, 20), 0.0f);  // buttons play no part
    EXPECT_NEAR(knob->getValue(), 0.5, 1e-12);
    put("Knob.wheelIncrement", 0.25);
    send(knob, MouseEvent::GLINT_MOUSE_WHEEL, 0, Point2D(20, 20), -1.0f);
    EXPECT_NEAR(knob->getValue(), 0.75, 1e-12);
    send(knob, MouseEvent::GLINT_MOUSE_WHEEL, 0, Point2D(20, 20), -1.0f);
    EXPECT_EQ(knob->getValue(), 1);  // the model's clamp
}

TEST_F(KnobUITest, ARangeOfNoWidthDrawsTheHandleAtTheStart) {
    auto knob = makeKnob(0.5, 0.5, 0.5);
    const Point2D atStart = delegate->handleCentre(0.5);
    EXPECT_FALSE(std::isnan(atStart.x()));
    EXPECT_NEAR(delegate->handleAngle(0.5), 5 * M_PI / 4, 1e-6);
    EXPECT_NEAR(atStart.x(), 11.333, 1e-3);
    EXPECT_NEAR(atStart.y(), 34.667, 1e-3);
    // The mapping stays as it was installed when the range widens later.
    knob->setMaximum(2);
    EXPECT_NEAR(delegate->handleAngle(1.5), 5 * M_PI / 4, 1e-6);
}

TEST_F(KnobUITest, ADragRangeOfNoLengthIsIgnored) {
    put("Knob.mode", std::string("linear"));
    put("Knob.range", 0.0);
    auto knob = makeKnob(0, 1, 0.5);
    int changes = 0;
    auto c = knob->changeEvents().addEventListener([&](void*, const auto&) { ++changes; });
    send(knob, MouseEvent::GLINT_MOUSE_PRESSED, 1, Point2D(20, 20));
    send(knob, MouseEvent::GLINT_MOUSE_DRAGGED, 1, Point2D(21, 20));
    EXPECT_EQ(knob->getValue(), 0.5);
    EXPECT_EQ(changes, 0);
}

TEST_F(KnobUITest, ASecondInstallationKeepsOneSetOfListeners) {
    put("Knob.wheelIncrement", 0.1);  // cached reads keep a value an earlier test put
    auto knob = makeKnob(0, 1, 0.5);
    const std::size_t mouse = knob->mouseSlots();
    const std::size_t change = knob->changeSlots();
    auto earlier = delegate;
    knob->setUI(KnobUI::create());
    knob->setUI(KnobUI::create());
    EXPECT_EQ(knob->mouseSlots(), mouse);
    EXPECT_EQ(knob->changeSlots(), change);
    send(knob, MouseEvent::GLINT_MOUSE_WHEEL, 0, Point2D(20, 20), 1.0f);
    EXPECT_NEAR(knob->getValue(), 0.4, 1e-12);  // one step, not three
}

TEST_F(KnobUITest, TheBasicLookAndFeelGivesAKnobItsDelegate) {
    auto lookAndFeel = BasicLookAndFeel::create();
    auto knob = Knob::create();
    knob->installLookAndFeel(lookAndFeel);
    EXPECT_TRUE(std::dynamic_pointer_cast<KnobUI>(knob->getUI()));
    EXPECT_EQ(knob->getSize(), Dimension(45, 45));
    EXPECT_EQ(knob->getMaximum(), 100);
}

}  // namespace
