// ctest-label: subsystem-20
// The drawn delegate of a parameter knob node as the plug-in's look and feel installs it, on a
// manual pump's fake clock: a 55 by 55 node with its 30 by 30 knob centred, the corona fading in
// red on the left and yellow on the right while the pointer is over the knob, the split between
// connecting (x up to 25) and moving (from just right of 25), the knob's drag mark "Parameter.edit"
// and the release that clears it outside the corona, clicks on the knob reaching the controller,
// every value change redrawing the node's area in its parent (the wheel included), the fallbacks
// without defaults and one set of knob listeners after a second installation.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "gui/GwlControl.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlParameter.h"
#include "gui/components/ui/AGwlDualUI.h"
#include "gui/components/ui/GwlKnobUI.h"
#include "gui/components/ui/GwlLookAndFeel.h"
#include "gui/components/ui/GwlParameterUI.h"
#include "gui/testing/CircuitViewRig.h"
#include "gui/testing/RecordingControl.h"
#include "tarsel/com/ArbitraryType.h"
#include "tarsel/glint/ColorRGBA.h"
#include "tarsel/glint/components/ComponentWrapper.h"
#include "tarsel/glint/components/Knob.h"
#include "tarsel/glint/components/Panel.h"
#include "tarsel/glint/components/PopupMenu.h"
#include "tarsel/glint/components/events/MouseEvent.h"
#include "tarsel/glint/components/ui/UIManager.h"
#include "tarsel/glint/components/windowImpl/ManualGuiPump.h"
#include "tarsel/glint/svg/graphicElements/Shapes.h"
#include "tarsel/glint/testing/PixelHelpers.h"

// Named, not anonymous: the folder's tests are compiled as one unit.
namespace parameterUiTest {

using namespace std::chrono_literals;
using gwl::gui::GwlControl;
using gwl::gui::components::GwlCircuidView;
using gwl::gui::components::GwlConcreteParameter;
using gwl::gui::components::ui::GwlLookAndFeel;
using gwl::gui::testkit::CircuitViewRig;
using gwl::gui::testkit::IdleControl;
using tarsel::glint::ColorRGBA;
using tarsel::glint::Dimension;
using tarsel::glint::Point2D;
using tarsel::glint::Rectangle;
using tarsel::glint::components::AComponent;
using tarsel::glint::components::ManualGuiPump;
using tarsel::glint::components::events::MouseEvent;
using tarsel::glint::components::ui::UIManager;
using tarsel::glint::testing::Canvas;
using tarsel::glint::testing::Pixel;
using StdKnob = gwl::gui::components::contollerTypes::StdKnob;
using KnobNode = GwlConcreteParameter<StdKnob>;
using NodeUI = gwl::gui::components::ui::GwlParameterUI<StdKnob>;
using KnobUI = gwl::gui::components::ui::GwlKnobUI<tarsel::glint::components::DefaultBoundedRangeModel>;

constexpr int LEFT = MouseEvent::BUTTON_LEFT;
constexpr int RIGHT = MouseEvent::BUTTON_RIGHT;

/// Records the clicks the controller is handed.
class ClickRecorder final : public IdleControl {
public:
    std::vector<MouseEvent> clicks;
    void handleMouseEvent(const MouseEvent& event) override { clicks.push_back(event); }
};

/// A container that records the areas it is asked to redraw and the wheel turns it receives.
class RedrawRecorder : public tarsel::glint::components::Panel {
public:
    static std::shared_ptr<RedrawRecorder> create() { return AComponent::create<RedrawRecorder>(); }
    using Panel::redraw;
    void redraw(const Rectangle& r) override {
        areas.push_back(r);
        Panel::redraw(r);
    }
    std::vector<Rectangle> areas;

protected:
    friend class tarsel::glint::components::AComponent;
    RedrawRecorder() = default;
};

std::shared_ptr<NodeUI> nodeUI(const std::shared_ptr<AComponent>& node) {
    // The knob node's dual delegate uses the drawn one: the style folder holds no skins.
    auto delegate = node->getUI();
    if (auto dual = std::dynamic_pointer_cast<gwl::gui::components::ui::AGwlDualUI>(delegate))
        delegate = dual->getCurrentUI();
    return std::dynamic_pointer_cast<NodeUI>(delegate);
}

std::shared_ptr<tarsel::glint::components::Knob> knobOf(const std::shared_ptr<KnobNode>& node) {
    return std::dynamic_pointer_cast<tarsel::glint::components::Knob>(node->getEncapsulatedCtrl());
}

/// The value of "Parameter.edit" on the knob; empty when it has none.
std::string editMark(const std::shared_ptr<AComponent>& knob) {
    const auto box = knob->getClientProperty(NodeUI::EDIT_PROPERTY);
    if (!box) return "none";
    bool value = false;
    tarsel::com::getValue(box, value);
    return value ? "true" : "false";
}

class ParameterUITest : public ::testing::Test {
protected:
    ParameterUITest() { GwlControl::install(control); }
    ~ParameterUITest() override { GwlControl::install(nullptr); }

    /// A knob node at `at` on the view's pane, with the look and feel's delegates.
    std::shared_ptr<KnobNode> place(const Point2D& at) {
        auto node = KnobNode::create();
        view->addComponent(node, 3.0f, false);
        node->installLookAndFeel(lookAndFeel);
        node->setLocation(at);
        return node;
    }
    static void send(const std::shared_ptr<AComponent>& target, const Point2D& local, int buttons, int type,
                     float rotation = 0) {
        MouseEvent event(target, local, buttons, type);
        event.setWheelRotation(rotation);
        target->processMouseEvent(event);
    }

    /// The defaults of earlier tests are gone before the look and feel puts its own.
    struct Emptied {
        Emptied() { UIManager::reset(); }
        ~Emptied() { UIManager::reset(); }
    } emptied;
    ManualGuiPump pump;
    CircuitViewRig viewRig;
    std::shared_ptr<ClickRecorder> control = std::make_shared<ClickRecorder>();
    std::shared_ptr<GwlLookAndFeel> lookAndFeel = GwlLookAndFeel::create();
    std::shared_ptr<GwlCircuidView> view = viewRig.makeView();
};

TEST_F(ParameterUITest, AKnobNodeIsFiftyFiveSquareWithItsKnobCentred) {
    auto node = place(Point2D(100, 100));
    auto delegate = nodeUI(node);
    ASSERT_TRUE(delegate);
    EXPECT_EQ(delegate->getParameter(), node);
    auto knob = knobOf(node);
    ASSERT_TRUE(knob);
    EXPECT_TRUE(std::dynamic_pointer_cast<KnobUI>(knob->getUI()));
    EXPECT_EQ(node->getSize(), Dimension(55, 55));
    EXPECT_EQ(knob->getSize(), Dimension(30, 30));
    EXPECT_EQ(knob->getLocation(), Point2D(12.5, 12.5));
    EXPECT_EQ(delegate->coreRadius(node), 10);
    EXPECT_EQ(delegate->coronaRadius(node), 25);
    EXPECT_EQ(node->getCoreRadius(), 10) << "connections end at the core";
    ASSERT_TRUE(node->getComponentPopupMenu());
    EXPECT_EQ(node->getComponentPopupMenu()->getComponentCount(), 2u) << "the title and \"remove\"";
}

TEST_F(ParameterUITest, TheCoronaFadesInRedOnTheLeftAndYellowOnTheRight) {
    auto node = place(Point2D(100, 100));
    auto delegate = nodeUI(node);
    auto knob = knobOf(node);
    const auto paint = [&] {
        Canvas canvas(55, 55);
        node->getUI()->paint(canvas.ctx, node);
        return canvas;
    };
    EXPECT_EQ(paint().inkedPixels(), 0) << "nothing before the pointer comes";

    send(knob, Point2D(15, 15), 0, MouseEvent::GLINT_MOUSE_ENTERED);
    EXPECT_TRUE(delegate->isCoronaShown());
    pump.advanceTo(200ms);
    EXPECT_EQ(delegate->getCoronaAlpha(), 0.5);
    const Canvas shown = paint();
    // Half alpha, premultiplied: red on the left, yellow on the right, above and below too.
    for (const Point2D& p : {Point2D(7, 27), Point2D(15, 10), Point2D(15, 45)}) {
        SCOPED_TRACE(::testing::Message() << "left " << p);
        const Pixel px = shown.at(int(p.x()), int(p.y()));
        EXPECT_NEAR(px.a, 128, 1);
        EXPECT_NEAR(px.r, 128, 1);
        EXPECT_EQ(px.g, 0);
        EXPECT_EQ(px.b, 0);
    }
    for (const Point2D& p : {Point2D(47, 27), Point2D(40, 10), Point2D(40, 45)}) {
        SCOPED_TRACE(::testing::Message() << "right " << p);
        const Pixel px = shown.at(int(p.x()), int(p.y()));
        EXPECT_NEAR(px.a, 128, 1);
        EXPECT_NEAR(px.r, 128, 1);
        EXPECT_NEAR(px.g, 128, 1);
        EXPECT_EQ(px.b, 0);
    }
    // Nothing in the core (the knob draws itself) nor beyond radius 25.
    for (const Point2D& p : {Point2D(27, 27), Point2D(33, 27), Point2D(27, 53), Point2D(1, 1)}) {
        SCOPED_TRACE(::testing::Message() << "empty " << p);
        EXPECT_EQ(shown.at(int(p.x()), int(p.y())).a, 0);
    }

    send(knob, Point2D(40, 15), 0, MouseEvent::GLINT_MOUSE_EXITED);
    EXPECT_FALSE(delegate->isCoronaShown());
    pump.advanceTo(400ms);
    EXPECT_EQ(paint().inkedPixels(), 0) << "faded out";
}

TEST_F(ParameterUITest, ThePressSplitsAtTwentyFiveBetweenConnectingAndMoving) {
    auto node = place(Point2D(100, 100));
    auto delegate = nodeUI(node);
    struct Case {
        Point2D at;
        int zone;
    };
    // Centre (27.5, 27.5), corona radius 25: x = 25 lies 2.5 left of the line between the colours.
    for (const Case& c : {Case{Point2D(25, 5), 2}, Case{Point2D(26, 5), 1}, Case{Point2D(25, 27.5), 2},
                          Case{Point2D(26, 27.5), 1}, Case{Point2D(2.5, 27.5), 2}, Case{Point2D(52.5, 27.5), 1},
                          Case{Point2D(27.5, 53), 0}, Case{Point2D(1, 1), 0}}) {
        SCOPED_TRACE(::testing::Message() << c.at);
        EXPECT_EQ(delegate->hitTest(MouseEvent(node, c.at, LEFT, MouseEvent::GLINT_MOUSE_PRESSED)), c.zone);
    }

    // Through the node's own mouse handler, once the pointer came over the knob and the node holds
    // its ring: at x 25 the connector starts from the node's centre.
    send(knobOf(node), Point2D(15, 15), 0, MouseEvent::GLINT_MOUSE_ENTERED);
    EXPECT_TRUE(node->contains(Point2D(26, 5)));
    send(node, Point2D(25, 5), LEFT, MouseEvent::GLINT_MOUSE_PRESSED);
    EXPECT_EQ(delegate->getDragMode(), 2);
    ASSERT_TRUE(delegate->getConnector());
    EXPECT_TRUE(delegate->getConnector()->isVisible());
    EXPECT_EQ(delegate->getConnector()->getParent(), view->getContentPane());
    EXPECT_EQ(delegate->getConnector()->getElement()->x1.value, 127.5);
    send(node, Point2D(25, 5), LEFT, MouseEvent::GLINT_MOUSE_RELEASED);
    EXPECT_FALSE(delegate->getConnector()->isVisible());
    EXPECT_EQ(node->getLocation(), Point2D(100, 100));

    // At x 26 the drag moves the node.
    send(node, Point2D(26, 5), LEFT, MouseEvent::GLINT_MOUSE_PRESSED);
    EXPECT_EQ(delegate->getDragMode(), 1);
    send(node, Point2D(36, 0), LEFT, MouseEvent::GLINT_MOUSE_DRAGGED);
    EXPECT_EQ(node->getLocation(), Point2D(110, 95));
    send(node, Point2D(26, 5), LEFT, MouseEvent::GLINT_MOUSE_RELEASED);
    EXPECT_FALSE(delegate->getConnector()->isVisible());
}

TEST_F(ParameterUITest, ADragMarksTheKnobAndAReleaseOutsideTheCoronaClearsTheMark) {
    auto node = place(Point2D(100, 100));
    auto delegate = nodeUI(node);
    auto knob = knobOf(node);
    knob->setValue(0.5);
    send(knob, Point2D(15, 15), 0, MouseEvent::GLINT_MOUSE_ENTERED);
    send(knob, Point2D(15, 15), LEFT, MouseEvent::GLINT_MOUSE_PRESSED);
    EXPECT_EQ(editMark(knob), "none");
    send(knob, Point2D(15, 5), LEFT, MouseEvent::GLINT_MOUSE_DRAGGED);
    EXPECT_EQ(editMark(knob), "true");
    EXPECT_NEAR(knob->getValue(), 0.55, 1e-12) << "the knob's own delegate turned it";

    // Released at (27.5, 17.5) of the node: inside the corona, both stay.
    send(knob, Point2D(15, 5), LEFT, MouseEvent::GLINT_MOUSE_RELEASED);
    EXPECT_EQ(editMark(knob), "true");
    EXPECT_TRUE(delegate->isCoronaShown());

    // Released at (27.5, -1.5) of the node, 29 from its centre: the corona fades, the mark goes.
    send(knob, Point2D(15, -14), LEFT, MouseEvent::GLINT_MOUSE_RELEASED);
    EXPECT_EQ(editMark(knob), "false");
    EXPECT_FALSE(delegate->isCoronaShown());
    // On the circle exactly counts as inside.
    send(knob, Point2D(15, 15), 0, MouseEvent::GLINT_MOUSE_ENTERED);
    send(knob, Point2D(15, 5), LEFT, MouseEvent::GLINT_MOUSE_DRAGGED);
    send(knob, Point2D(15 + 25, 15), LEFT, MouseEvent::GLINT_MOUSE_RELEASED);
    EXPECT_EQ(editMark(knob), "true");
    EXPECT_TRUE(delegate->isCoronaShown());
}

TEST_F(ParameterUITest, AClickOnTheKnobReachesTheController) {
    auto node = place(Point2D(100, 100));
    auto knob = knobOf(node);
    send(knob, Point2D(15, 15), RIGHT, MouseEvent::GLINT_MOUSE_CLICKED);
    ASSERT_EQ(control->clicks.size(), 1u);
    EXPECT_EQ(control->clicks[0].getSource(), knob);
    EXPECT_EQ(control->clicks[0].getButtons(), RIGHT);

    // A knob node outside any circuit view has no controller to go to.
    auto alone = KnobNode::create();
    alone->installLookAndFeel(lookAndFeel);
    send(knobOf(alone), Point2D(15, 15), RIGHT, MouseEvent::GLINT_MOUSE_CLICKED);
    EXPECT_EQ(control->clicks.size(), 1u);
}

TEST_F(ParameterUITest, EveryValueChangeRedrawsTheNodesAreaInItsParent) {
    auto parent = RedrawRecorder::create();
    auto node = KnobNode::create();
    parent->add(node);
    node->installLookAndFeel(lookAndFeel);
    node->setLocation(40, 60);
    auto knob = knobOf(node);
    const Rectangle nodeArea(40, 60, 55, 55);
    parent->areas.clear();
    knob->setValue(0.25);
    ASSERT_EQ(parent->areas.size(), 1u);
    EXPECT_EQ(parent->areas[0], nodeArea);

    // A wheel turn over the knob reaches the knob's delegate (not the node nor the parent) and
    // redraws the node's area once more.
    int nodeWheels = 0;
    auto tracked = std::make_shared<int>(0);
    node->mouseEvents().addTrackedEventListener(
        [&nodeWheels](void*, const MouseEvent& e) { nodeWheels += e.getType() == MouseEvent::GLINT_MOUSE_WHEEL; },
        std::weak_ptr<int>(tracked));
    parent->areas.clear();
    send(knob, Point2D(15, 15), 0, MouseEvent::GLINT_MOUSE_WHEEL, -1.0f);
    EXPECT_NEAR(knob->getValue(), 0.26, 1e-12);
    EXPECT_EQ(nodeWheels, 0);
    ASSERT_EQ(parent->areas.size(), 1u);
    EXPECT_EQ(parent->areas[0], nodeArea);

    // A value set to what it is sends no change and redraws nothing.
    parent->areas.clear();
    knob->setValue(0.26);
    EXPECT_TRUE(parent->areas.empty());
}

TEST_F(ParameterUITest, ASecondInstallationKeepsOneSetOfKnobListeners) {
    auto parent = RedrawRecorder::create();
    auto node = KnobNode::create();
    parent->add(node);
    view->addComponent(parent, 3.0f, false);
    node->installLookAndFeel(lookAndFeel);
    auto knob = knobOf(node);
    const auto oneEach = [&](double value) {
        parent->areas.clear();
        control->clicks.clear();
        knob->setValue(value);
        send(knob, Point2D(15, 15), RIGHT, MouseEvent::GLINT_MOUSE_CLICKED);
        EXPECT_EQ(parent->areas.size(), 1u);
        EXPECT_EQ(control->clicks.size(), 1u);
    };
    // The same delegate installed again replaces its own listeners.
    auto delegate = nodeUI(node);
    delegate->installListeners(node);
    delegate->installListeners(node);
    oneEach(0.75);
    // New delegates: those they replaced take their listeners with them.
    node->setUI(NodeUI::create());
    node->setUI(NodeUI::create());
    delegate.reset();
    oneEach(0.25);
}

TEST_F(ParameterUITest, WithoutDefaultsTheNodeIsThirtyFiveSquareWithABlackRing) {
    UIManager::reset();
    auto node = KnobNode::create();
    auto delegate = NodeUI::create();
    node->setUI(delegate);
    EXPECT_EQ(delegate->coreRadius(node), 0);
    EXPECT_EQ(delegate->coronaRadius(node), 15);
    EXPECT_EQ(node->getSize(), Dimension(35, 35));
    view->addComponent(node, 3.0f, false);
    send(node, Point2D(17.5, 17.5), 0, MouseEvent::GLINT_MOUSE_ENTERED);
    pump.advanceTo(200ms);
    Canvas canvas(35, 35);
    delegate->paint(canvas.ctx, node);
    for (const Point2D& p : {Point2D(5, 17), Point2D(29, 17)}) {
        SCOPED_TRACE(::testing::Message() << p);
        const Pixel px = canvas.at(int(p.x()), int(p.y()));
        EXPECT_NEAR(px.a, 128, 1);
        EXPECT_EQ(px.r, 0);
        EXPECT_EQ(px.g, 0);
    }
}

TEST_F(ParameterUITest, ANodeThatIsGoneIsNeitherPaintedNorRedrawn) {
    auto delegate = NodeUI::create();
    auto stand = KnobNode::create();
    {
        auto node = KnobNode::create();
        node->setUI(delegate);
        EXPECT_EQ(delegate->getParameter(), node);
    }
    EXPECT_FALSE(delegate->getParameter());
    // The fade runs on another node, so the alpha is there to paint with.
    delegate->getCoronaAnimation()->setComponent(stand);
    delegate->fadeInCorona();
    pump.advanceTo(200ms);
    ASSERT_EQ(delegate->getCoronaAlpha(), 0.5);
    Canvas canvas(55, 55);
    EXPECT_NO_THROW(delegate->paintCorona(canvas.ctx, stand));
    EXPECT_EQ(canvas.inkedPixels(), 0);
    EXPECT_NO_THROW(delegate->onRangeModelChanged());
}

}  // namespace parameterUiTest
