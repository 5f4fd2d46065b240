// ctest-label: subsystem-21
// The drawn node delegate on a manual pump's fake clock, with mouse events handed to the nodes as
// the toolkit hands them: the radii and the size, the hit circles, the corona drag, the connector
// with its status texts and its release to a recording controller, which pairs of nodes may be
// wired, the corona fade (one per enter, reversed from the alpha reached, the tween by its exact
// name, a duration of 0) and the corona ring drawn in the corona colour; then the same node in a
// headless window, reached by the pointer, with its ring and its connector on screen.
//
// The timer service arms a toolkit timer started at fake time 0 at 10 ms; with an interval of 5 ms
// its ticks come at 15, 20, ... ms, so a 150 ms fade has a tick at exactly 75 and 150 ms.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gui/GwlControl.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlConcreteProcessor.h"
#include "gui/components/GwlIO.h"
#include "gui/components/GwlNode.h"
#include "gui/components/GwlParameter.h"
#include "gui/components/GwlStatusBar.h"
#include "gui/components/ui/AGwlDualUI.h"
#include "gui/components/ui/GwlNodeUI.h"
#include "gui/testing/CircuitViewRig.h"
#include "gui/testing/RecordingControl.h"
#include "gui/testing/StatusKindIcons.h"
#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/IResourceManager.h"
#include "tarsel/glint/components/ComponentWrapper.h"
#include "tarsel/glint/components/Label.h"
#include "tarsel/glint/components/Viewport.h"
#include "tarsel/glint/components/testing/WindowRig.h"
#include "tarsel/glint/components/ui/UIManager.h"
#include "tarsel/glint/components/windowImpl/ManualGuiPump.h"
#include "tarsel/glint/components/windowImpl/WindowToolkit.h"
#include "tarsel/glint/svg/graphicElements/Shapes.h"
#include "tarsel/glint/testing/PixelHelpers.h"

// Named, not anonymous: the folder's tests are compiled as one unit.
namespace nodeUiTest {

using namespace std::chrono_literals;
using gwl::gui::GwlControl;
using gwl::gui::components::GwlCircuidView;
using gwl::gui::components::GwlConcreteIO;
using gwl::gui::components::GwlConcreteParameter;
using gwl::gui::components::GwlConcreteProcessor;
using gwl::gui::components::GwlNode;
using gwl::gui::components::ui::GwlNodeUI;
using gwl::gui::testkit::CircuitViewRig;
using gwl::gui::testkit::IdleControl;
using tarsel::glint::ColorRGBA;
using tarsel::glint::Point2D;
using tarsel::glint::Rectangle;
using tarsel::glint::components::AComponent;
using tarsel::glint::components::ManualGuiPump;
using tarsel::glint::components::events::MouseEvent;
using tarsel::glint::components::ui::UIManager;
using Input = GwlConcreteIO<gwl::gui::components::ioTypes::Input>;
using Output = GwlConcreteIO<gwl::gui::components::ioTypes::Output>;
using Entry = GwlConcreteIO<gwl::gui::components::ioTypes::Entry>;
using Exit = GwlConcreteIO<gwl::gui::components::ioTypes::Exit>;
using Knob = GwlConcreteParameter<gwl::gui::components::contollerTypes::StdKnob>;
using Volume = GwlConcreteProcessor<gwl::gui::components::processorTypes::Volume>;

constexpr int LEFT = MouseEvent::BUTTON_LEFT;
constexpr int RIGHT = MouseEvent::BUTTON_RIGHT;

using ConnectRecorder = gwl::gui::testkit::ConnectRecordingControl;
using KindIcons = gwl::gui::testkit::StatusKindIcons;

/// A drawn node delegate as its creators make it: its self pointer set before it is installed.
std::shared_ptr<GwlNodeUI> makeDelegate() {
    auto delegate = std::make_shared<GwlNodeUI>();
    delegate->setSelf(delegate);
    return delegate;
}

std::shared_ptr<GwlNodeUI> delegateOf(const std::shared_ptr<AComponent>& node) {
    return std::dynamic_pointer_cast<GwlNodeUI>(node->getUI());
}

Point2D shifted(const Point2D& p, double dx, double dy) { return {p.x() + dx, p.y() + dy}; }

/// A point at `distance` to the right of the centre of a 75 × 75 node.
Point2D fromCentre(double distance) { return {37.5 + distance, 37.5}; }

class NodeUITest : public ::testing::Test {
protected:
    NodeUITest() {
        // Each test reads the corona's defaults from a table of its own (the rig empties it at the end).
        UIManager::reset();
        GwlControl::install(control);
        previousResources = tarsel::glint::components::setResourceManager(&icons);
    }
    ~NodeUITest() override {
        GwlControl::install(nullptr);
        tarsel::glint::components::setResourceManager(previousResources);
    }

    /// The node with a new drawn delegate, on the view's pane at `at` (pane coordinates).
    template <class N>
    std::shared_ptr<N> place(std::shared_ptr<N> node, const Point2D& at, float z = 4.5f) {
        node->setUI(makeDelegate());
        view->addComponent(node, z, false);
        node->setLocation(at);
        return node;
    }

    /// Hands the node an event at a point of its own, as the toolkit's dispatch does.
    static void send(const std::shared_ptr<AComponent>& node, const Point2D& local, int buttons, int type) {
        MouseEvent event(node, local, buttons, type);
        node->processMouseEvent(event);
    }
    /// The same with the point given in the pane's coordinates.
    static void sendAtPane(const std::shared_ptr<AComponent>& node, const Point2D& onPane, int buttons, int type) {
        send(node, Point2D(onPane.x() - node->getX(), onPane.y() - node->getY()), buttons, type);
    }
    static Point2D centreOf(const std::shared_ptr<AComponent>& node) {
        return {node->getX() + node->getWidth() / 2, node->getY() + node->getHeight() / 2};
    }

    std::string statusText() const { return view->getStatusBar()->getLabel()->getText(); }
    std::string statusKind() const { return icons.kindOf(view->getStatusBar()->getLabel()->getIcon()); }

    ManualGuiPump pump;
    CircuitViewRig viewRig;
    std::shared_ptr<ConnectRecorder> control = std::make_shared<ConnectRecorder>();
    KindIcons icons;
    tarsel::glint::IResourceManager* previousResources = nullptr;
    std::shared_ptr<GwlCircuidView> view = viewRig.makeView();
};

TEST_F(NodeUITest, DefaultRadiiMakeASeventyFiveSquareWhateverTheSizeBefore) {
    auto node = Input::create();
    node->setSize(300, 20);
    auto delegate = makeDelegate();
    node->setUI(delegate);
    EXPECT_EQ(delegate->coreRadius(node), 25.0);
    EXPECT_EQ(delegate->coronaRadius(node), 35.0);
    EXPECT_EQ(node->getWidth(), 75.0);
    EXPECT_EQ(node->getHeight(), 75.0);
    EXPECT_EQ(node->getLocalCenter(), Point2D(37.5, 37.5));
    // The connector is made at installation, red, and is not anywhere yet.
    auto connector = delegate->getConnector();
    ASSERT_TRUE(connector);
    EXPECT_EQ(static_cast<const AComponent&>(*connector).getName(), "connector");
    EXPECT_EQ(connector->getForegroundColor(), ColorRGBA(1, 0, 0, 1));
    EXPECT_FALSE(connector->getParent());
    // The fade from the defaults that are not there: 150 ms, 15 ms, linear.
    auto animation = delegate->getCoronaAnimation();
    ASSERT_TRUE(animation);
    EXPECT_EQ(animation->getDuration(), 150);
    EXPECT_EQ(animation->getInterval(), 15);
    EXPECT_EQ(animation->getType(), 0);
    EXPECT_EQ(animation->getComponent().lock(), node);
    EXPECT_EQ(delegate->getCoronaAlpha(), 0.0);
}

/// Replaces the core radius: the whole geometry follows.
class SmallCoreUI : public GwlNodeUI {
public:
    double coreRadius(std::shared_ptr<AComponent>) override { return 12.5; }
};

TEST_F(NodeUITest, AnotherCoreRadiusChangesSizeRingAndHits) {
    auto node = Input::create();
    auto delegate = std::make_shared<SmallCoreUI>();
    delegate->setSelf(delegate);
    node->setUI(delegate);
    EXPECT_EQ(delegate->coronaRadius(node), 22.5);
    EXPECT_EQ(node->getWidth(), 50.0);
    EXPECT_TRUE(delegate->isInCore(node, Point2D(25 + 12.5, 25)));
    EXPECT_FALSE(delegate->isInCore(node, Point2D(25 + 13, 25)));
    EXPECT_TRUE(delegate->isInCorona(node, Point2D(25, 25 + 22.5)));
    EXPECT_FALSE(delegate->isInCorona(node, Point2D(25, 25 + 23)));
}

/// A dual delegate that uses the drawn delegate it holds.
class DualOverDrawn : public gwl::gui::components::ui::AGwlDualUI {
public:
    std::shared_ptr<tarsel::glint::components::ui::AComponentUI> drawn;
    std::shared_ptr<tarsel::glint::components::ui::AComponentUI> getCurrentUI() override { return drawn; }
};

TEST_F(NodeUITest, TheNodeAsksTheDrawnDelegateInUseForItsCoreRadius) {
    auto node = Input::create();
    node->setUI(makeDelegate());
    EXPECT_EQ(node->getCoreRadius(), 25.0);
    auto small = std::make_shared<SmallCoreUI>();
    small->setSelf(small);
    auto dual = std::make_shared<DualOverDrawn>();
    dual->drawn = small;
    auto other = Output::create();
    other->setUI(dual);
    EXPECT_EQ(other->getCoreRadius(), 12.5);
    dual->drawn = nullptr;
    EXPECT_EQ(other->getCoreRadius(), 0.0);  // neither a drawn delegate nor a skin
}

/// A dual that shows where its delegate is without a reference, as the toolkit's dual does.
class PeekingDual : public DualOverDrawn {
public:
    const tarsel::glint::components::ui::AComponentUI* peekCurrentUI() override { return drawn.get(); }
};

TEST_F(NodeUITest, TheNodeFollowsEverySwitchOfItsDualForTheCoreRadius) {
    // Switches to another delegate, to none, back, and to a new delegate made where a released one
    // lived: each is seen at the next question, none through a reference the node keeps.
    auto dual = std::make_shared<PeekingDual>();
    auto node = Output::create();
    node->setUI(dual);
    const auto small = [] {
        auto made = std::shared_ptr<SmallCoreUI>(new SmallCoreUI());
        made->setSelf(made);
        return made;
    };
    dual->drawn = small();
    const long held = dual->drawn.use_count();
    EXPECT_EQ(node->getCoreRadius(), 12.5);
    EXPECT_EQ(dual->drawn.use_count(), held);  // the node keeps no reference to it
    dual->drawn = makeDelegate();
    EXPECT_EQ(node->getCoreRadius(), 25.0);
    dual->drawn = nullptr;
    EXPECT_EQ(node->getCoreRadius(), 0.0);
    for (int i = 0; i < 8; ++i) {
        dual->drawn = small();
        EXPECT_EQ(node->getCoreRadius(), 12.5);
        dual->drawn = makeDelegate();
        EXPECT_EQ(node->getCoreRadius(), 25.0);
    }
}

TEST_F(NodeUITest, HitsAtTwentyFiveThirtyAndThirtySix) {
    auto node = place(Input::create(), Point2D(200, 100));
    auto delegate = delegateOf(node);
    struct Case {
        Point2D at;
        int zone;
    };
    // On the circles' edges exactly, and in each direction.
    for (const Case& c : {Case{fromCentre(25), 2}, Case{fromCentre(30), 1}, Case{fromCentre(35), 1},
                          Case{fromCentre(36), 0}, Case{Point2D(37.5, 37.5 - 25), 2}, Case{Point2D(37.5 - 30, 37.5), 1},
                          Case{Point2D(37.5 + 21.3, 37.5 + 21.3), 1}, Case{Point2D(37.5 - 25, 37.5 + 25), 0}}) {
        SCOPED_TRACE(::testing::Message() << c.at);
        EXPECT_EQ(delegate->hitTest(MouseEvent(node, c.at, LEFT, MouseEvent::GLINT_MOUSE_PRESSED)), c.zone);
    }
    EXPECT_EQ(delegate->hitTest(MouseEvent(Point2D(37.5, 37.5), LEFT, MouseEvent::GLINT_MOUSE_PRESSED)), 0);

    // The node holds the ring only once the pointer has entered it.
    EXPECT_TRUE(node->contains(fromCentre(25)));
    EXPECT_FALSE(node->contains(fromCentre(30)));
    send(node, fromCentre(10), 0, MouseEvent::GLINT_MOUSE_ENTERED);
    EXPECT_TRUE(delegate->isCoronaShown());
    EXPECT_TRUE(node->contains(fromCentre(30)));
    EXPECT_TRUE(node->contains(fromCentre(35)));
    EXPECT_FALSE(node->contains(fromCentre(36)));
    send(node, fromCentre(40), 0, MouseEvent::GLINT_MOUSE_EXITED);
    EXPECT_FALSE(node->contains(fromCentre(30)));
}

TEST_F(NodeUITest, ADragOnTheCoronaMovesTheNodeAndDrawsNoConnector) {
    auto node = place(Input::create(), Point2D(200, 100));
    auto delegate = delegateOf(node);
    send(node, fromCentre(0), 0, MouseEvent::GLINT_MOUSE_ENTERED);
    send(node, fromCentre(30), LEFT, MouseEvent::GLINT_MOUSE_PRESSED);
    EXPECT_EQ(delegate->getDragMode(), 1);
    EXPECT_EQ(delegate->getLastPoint(), Point2D(200 + 67.5, 100 + 37.5));
    send(node, Point2D(67.5 + 10, 37.5 - 5), LEFT, MouseEvent::GLINT_MOUSE_DRAGGED);
    EXPECT_EQ(node->getLocation(), Point2D(210, 95));
    // The next drag counts from where the pointer was, not from the press.
    send(node, Point2D(67.5 + 1, 37.5 + 2), LEFT, MouseEvent::GLINT_MOUSE_DRAGGED);
    EXPECT_EQ(node->getLocation(), Point2D(211, 97));
    EXPECT_FALSE(delegate->getConnector()->getParent());
    send(node, Point2D(67.5, 37.5), LEFT, MouseEvent::GLINT_MOUSE_RELEASED);
    EXPECT_EQ(delegate->getDragMode(), 0);
    EXPECT_TRUE(control->connections.empty());
    EXPECT_EQ(node->getLocation(), Point2D(211, 97));
}

TEST_F(NodeUITest, ARightPressDragsNothingAndItsClickReachesTheController) {
    auto node = place(Input::create(), Point2D(200, 100));
    auto delegate = delegateOf(node);
    send(node, fromCentre(0), RIGHT, MouseEvent::GLINT_MOUSE_PRESSED);
    EXPECT_EQ(delegate->getDragMode(), 0);
    EXPECT_EQ(delegate->getLastPoint(), Point2D(237.5, 137.5));  // the press point is kept all the same
    send(node, fromCentre(10), RIGHT, MouseEvent::GLINT_MOUSE_DRAGGED);
    send(node, fromCentre(10), RIGHT, MouseEvent::GLINT_MOUSE_RELEASED);
    send(node, fromCentre(10), RIGHT, MouseEvent::GLINT_MOUSE_CLICKED);
    EXPECT_EQ(node->getLocation(), Point2D(200, 100));
    EXPECT_FALSE(delegate->getConnector()->getParent());
    ASSERT_EQ(control->clicks.size(), 1u);
    EXPECT_EQ(control->clicks[0].getSource(), node);
    EXPECT_EQ(control->clicks[0].getButtons(), RIGHT);
    EXPECT_TRUE(control->connections.empty());
}

TEST_F(NodeUITest, OnlyALeftPressAloneSetsTheDragMode) {
    auto node = place(Input::create(), Point2D(200, 100));
    auto delegate = delegateOf(node);
    send(node, fromCentre(0), 0, MouseEvent::GLINT_MOUSE_ENTERED);
    send(node, fromCentre(30), LEFT, MouseEvent::GLINT_MOUSE_PRESSED);
    ASSERT_EQ(delegate->getDragMode(), 1);
    // Another button mask keeps the mode and moves only the press point.
    send(node, fromCentre(0), LEFT | RIGHT, MouseEvent::GLINT_MOUSE_PRESSED);
    EXPECT_EQ(delegate->getDragMode(), 1);
    EXPECT_EQ(delegate->getLastPoint(), Point2D(237.5, 137.5));
    // Moves, wheels and combined type bits are not handled.
    for (int type : {int(MouseEvent::GLINT_MOUSE_MOVED), int(MouseEvent::GLINT_MOUSE_WHEEL),
                     MouseEvent::GLINT_MOUSE_RELEASED | MouseEvent::GLINT_MOUSE_CLICKED})
        send(node, fromCentre(0), LEFT, type);
    EXPECT_EQ(delegate->getDragMode(), 1);
    EXPECT_TRUE(control->clicks.empty());
    // A left press outside both circles clears it.
    send(node, Point2D(1, 1), LEFT, MouseEvent::GLINT_MOUSE_PRESSED);
    EXPECT_EQ(delegate->getDragMode(), 0);
}

TEST_F(NodeUITest, TheConnectorNamesTheNodeUnderThePointer) {
    auto source = place(Input::create(), Point2D(200, 100));
    auto output = place(Output::create(), Point2D(400, 100));
    auto otherInput = place(Input::create(), Point2D(200, 300));
    otherInput->setName("second in");
    output->setName("Volume out");
    auto delegate = delegateOf(source);
    auto connector = delegate->getConnector();

    send(source, fromCentre(0), 0, MouseEvent::GLINT_MOUSE_ENTERED);
    send(source, fromCentre(3), LEFT, MouseEvent::GLINT_MOUSE_PRESSED);
    EXPECT_EQ(delegate->getDragMode(), 2);
    EXPECT_EQ(connector->getParent(), view->getContentPane());
    EXPECT_EQ(GwlCircuidView::zOf(connector, 0.0f), 1.0f);
    EXPECT_TRUE(connector->isVisible());
    auto line = connector->getElement();
    EXPECT_EQ(line->x1.value, 237.5);
    EXPECT_EQ(line->y1.value, 137.5);
    EXPECT_EQ(line->x2.value, 237.5);
    EXPECT_EQ(line->y2.value, 137.5);
    EXPECT_EQ(line->x1.type, tarsel::glint::svg::units::Unit::PIXEL);

    struct Case {
        const char* where;
        Point2D onPane;
        std::string text;
        std::string kind;
    };
    const Point2D empty(330, 250);
    for (const Case& c :
         {Case{"an output", centreOf(output), "connecting to...Volume out", "default"},
          Case{"another input", shifted(centreOf(otherInput), 0, 20), "unable connecting to...second in", "warning"},
          Case{"empty space", empty, "connecting to...", "default"},
          Case{"the node itself", centreOf(source), "unable connecting to...GwlInput", "warning"}}) {
        SCOPED_TRACE(c.where);
        sendAtPane(source, c.onPane, LEFT, MouseEvent::GLINT_MOUSE_DRAGGED);
        EXPECT_EQ(statusText(), c.text);
        EXPECT_EQ(statusKind(), c.kind);
        EXPECT_EQ(line->x2.value, c.onPane.x());
        EXPECT_EQ(line->y2.value, c.onPane.y());
        EXPECT_EQ(line->x1.value, 237.5);  // the start stays on the node's centre
    }
    // The connector's bounds follow its line.
    sendAtPane(source, empty, LEFT, MouseEvent::GLINT_MOUSE_DRAGGED);
    const Rectangle bounds = connector->getBounds();
    EXPECT_LE(bounds.x, 237.5);
    EXPECT_GE(bounds.x + bounds.width, 330.0);
    EXPECT_LE(bounds.y, 137.5);
    EXPECT_GE(bounds.y + bounds.height, 250.0);
    EXPECT_TRUE(control->connections.empty());  // nothing is connected while dragging
}

TEST_F(NodeUITest, TheReleaseHandsBothEndsToTheControllerWhichDecides) {
    auto source = place(Input::create(), Point2D(200, 100));
    auto output = place(Output::create(), Point2D(400, 100));
    auto otherInput = place(Input::create(), Point2D(200, 300));
    auto delegate = delegateOf(source);
    struct Case {
        const char* where;
        std::shared_ptr<GwlNode> target;  // empty: nothing is connected
        Point2D onPane;
    };
    const std::vector<Case> cases = {
        {"an output", output, centreOf(output)},
        {"another input, which may not be wired to it", otherInput, centreOf(otherInput)},
        {"the node itself", source, shifted(centreOf(source), 5, 5)},
        {"empty space", nullptr, Point2D(330, 250)},
        {"an output's ring, which it holds only once entered", nullptr, shifted(centreOf(output), 30, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        control->connections.clear();
        send(source, fromCentre(0), LEFT, MouseEvent::GLINT_MOUSE_PRESSED);
        sendAtPane(source, c.onPane, LEFT, MouseEvent::GLINT_MOUSE_DRAGGED);
        ASSERT_TRUE(delegate->getConnector()->isVisible());
        sendAtPane(source, c.onPane, LEFT, MouseEvent::GLINT_MOUSE_RELEASED);
        EXPECT_EQ(delegate->getDragMode(), 0);
        EXPECT_FALSE(delegate->getConnector()->isVisible());
        EXPECT_EQ(delegate->getConnector()->getParent(), view->getContentPane());  // it stays, hidden
        EXPECT_EQ(statusText(), "");
        EXPECT_EQ(statusKind(), "default");
        if (c.target) {
            ASSERT_EQ(control->connections.size(), 1u);
            EXPECT_EQ(control->connections[0].view, view);
            EXPECT_EQ(control->connections[0].first, source);
            EXPECT_EQ(control->connections[0].second, c.target);
        } else {
            EXPECT_TRUE(control->connections.empty());
        }
    }
    // A release after a corona drag connects nothing.
    control->connections.clear();
    send(source, fromCentre(0), 0, MouseEvent::GLINT_MOUSE_ENTERED);
    send(source, fromCentre(30), LEFT, MouseEvent::GLINT_MOUSE_PRESSED);
    sendAtPane(source, centreOf(output), LEFT, MouseEvent::GLINT_MOUSE_RELEASED);
    EXPECT_TRUE(control->connections.empty());
}

TEST_F(NodeUITest, FindingTheTargetLooksOnlyAtNodesBetweenKnobsAndPins) {
    auto source = place(Input::create(), Point2D(200, 100));
    auto knob = place(Knob::create(), Point2D(400, 100), 3.0f);
    auto behind = place(Output::create(), Point2D(600, 100), 5.0f);  // the connections' layer
    auto delegate = delegateOf(source);
    const auto at = [&](const Point2D& onPane) {
        return delegate->findConnectionTarget(MouseEvent(source, shifted(onPane, -source->getX(), -source->getY()),
                                                         LEFT, MouseEvent::GLINT_MOUSE_DRAGGED));
    };
    auto r = at(centreOf(knob));
    EXPECT_EQ(r.source, source);
    EXPECT_EQ(r.target, knob);
    EXPECT_EQ(r.point, centreOf(knob));
    EXPECT_FALSE(at(centreOf(behind)).target);
    knob->setVisible(false);
    EXPECT_FALSE(at(centreOf(knob)).target);
    // A node outside any view finds nothing, not even itself.
    auto loose = Input::create();
    auto looseDelegate = makeDelegate();
    loose->setUI(looseDelegate);
    auto none =
        looseDelegate->findConnectionTarget(MouseEvent(loose, fromCentre(0), LEFT, MouseEvent::GLINT_MOUSE_DRAGGED));
    EXPECT_FALSE(none.source);
    EXPECT_FALSE(none.target);
    EXPECT_EQ(none.point, Point2D(0, 0));
}

TEST_F(NodeUITest, ANodeOutsideAnyViewIgnoresTheMouse) {
    auto node = Input::create();
    auto delegate = makeDelegate();
    node->setUI(delegate);
    for (int type : {MouseEvent::GLINT_MOUSE_ENTERED, MouseEvent::GLINT_MOUSE_PRESSED, MouseEvent::GLINT_MOUSE_DRAGGED,
                     MouseEvent::GLINT_MOUSE_CLICKED})
        send(node, fromCentre(0), LEFT, type);
    EXPECT_FALSE(delegate->isCoronaShown());
    EXPECT_EQ(delegate->getDragMode(), 0);
    EXPECT_FALSE(delegate->getConnector()->getParent());
    EXPECT_TRUE(control->clicks.empty());
}

TEST_F(NodeUITest, ADelegateWithoutItsSelfPointerHearsNothing) {
    auto node = Input::create();
    auto delegate = std::make_shared<GwlNodeUI>();
    node->setUI(delegate);
    view->addComponent(node, 4.5f, false);
    send(node, fromCentre(0), 0, MouseEvent::GLINT_MOUSE_ENTERED);
    EXPECT_FALSE(delegate->isCoronaShown());
    EXPECT_EQ(node->getWidth(), 75.0);  // installed all the same
}

TEST_F(NodeUITest, TheHandlerEndsWithTheDelegateAndIsNotDoubledByASecondInstallation) {
    auto node = place(Input::create(), Point2D(200, 100));
    auto delegate = delegateOf(node);
    delegate->installUI(node);  // as a look and feel installed twice would
    send(node, fromCentre(0), 0, MouseEvent::GLINT_MOUSE_ENTERED);
    send(node, fromCentre(30), LEFT, MouseEvent::GLINT_MOUSE_PRESSED);
    send(node, Point2D(67.5 + 10, 37.5), LEFT, MouseEvent::GLINT_MOUSE_DRAGGED);
    EXPECT_EQ(node->getLocation(), Point2D(210, 100));  // moved once, not twice
    // A new delegate: the old one goes, and with it its handler.
    std::weak_ptr<GwlNodeUI> gone = delegate;
    delegate.reset();
    node->setUI(makeDelegate());
    ASSERT_TRUE(gone.expired());
    send(node, fromCentre(0), 0, MouseEvent::GLINT_MOUSE_ENTERED);
    EXPECT_TRUE(delegateOf(node)->isCoronaShown());
}

TEST(NodeCanConnect, ByTheViewClassesOfBothEnds) {
    const std::vector<std::shared_ptr<GwlNode>> nodes = {Input::create(), Output::create(), Entry::create(),
                                                         Exit::create(),  Knob::create(),   Volume::create()};
    const char* const names[] = {"input", "output", "entry", "exit", "knob", "processor"};
    // Rows: first node, columns: second node, in the order above.
    const bool expected[6][6] = {
        {false, true, true, false, false, false},    // input
        {true, false, false, true, false, false},    // output
        {true, false, false, true, false, false},    // entry
        {false, true, true, false, false, false},    // exit
        {false, false, false, false, true, false},   // knob
        {false, false, false, false, false, false},  // processor
    };
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        for (std::size_t j = 0; j < nodes.size(); ++j) {
            SCOPED_TRACE(std::string(names[i]) + " to " + names[j]);
            EXPECT_EQ(GwlNodeUI::canConnect(nodes[i], nodes[j]), expected[i][j]);
        }
        EXPECT_FALSE(GwlNodeUI::canConnect(nodes[i], nullptr));
        EXPECT_FALSE(GwlNodeUI::canConnect(nullptr, nodes[i]));
    }
}

// ---- the corona fade ------------------------------------------------------------------------------

class CoronaFadeTest : public NodeUITest {
protected:
    /// A node placed with its fade read from these defaults; it ticks every 5 ms unless a test
    /// puts another refresh rate.
    std::shared_ptr<Input> fadingNode(long refreshRate = 5) {
        UIManager::getInstance().putProperty("GwlNodeCorona.fadeAnimation.refreshRate", refreshRate);
        return place(Input::create(), Point2D(200, 100));
    }
    void enter(const std::shared_ptr<AComponent>& node) {
        send(node, fromCentre(0), 0, MouseEvent::GLINT_MOUSE_ENTERED);
    }
    void leave(const std::shared_ptr<AComponent>& node) {
        send(node, fromCentre(50), 0, MouseEvent::GLINT_MOUSE_EXITED);
    }
};

TEST_F(CoronaFadeTest, FadesInLinearlyToHalfAndStopsAtTheDuration) {
    auto node = fadingNode();
    auto delegate = delegateOf(node);
    enter(node);
    EXPECT_TRUE(delegate->getCoronaAnimation()->isRunning());
    pump.advanceTo(75ms);
    EXPECT_DOUBLE_EQ(delegate->getCoronaAlpha(), 0.25);
    pump.advanceTo(145ms);
    EXPECT_LT(delegate->getCoronaAlpha(), 0.5);
    EXPECT_TRUE(delegate->getCoronaAnimation()->isRunning());
    pump.advanceTo(150ms);  // a tick at exactly the duration gives the end value
    EXPECT_EQ(delegate->getCoronaAlpha(), 0.5);
    EXPECT_FALSE(delegate->getCoronaAnimation()->isRunning());
}

TEST_F(CoronaFadeTest, TheDefaultRhythmEndsAtHalfAfterTheDuration) {
    auto node = fadingNode(15);
    auto delegate = delegateOf(node);
    enter(node);
    std::vector<double> seen;
    for (auto t = 5ms; t <= 200ms; t += 5ms) {
        pump.advanceTo(t);
        if (seen.empty() ? delegate->getCoronaAlpha() != 0.0 : delegate->getCoronaAlpha() != seen.back())
            seen.push_back(delegate->getCoronaAlpha());
    }
    // About ten values, each one step of 0.05 per 15 ms, the last one exactly 0.5.
    ASSERT_GE(seen.size(), 9u);
    ASSERT_LE(seen.size(), 11u);
    for (std::size_t k = 1; k + 1 < seen.size(); ++k) EXPECT_NEAR(seen[k] - seen[k - 1], 0.05, 1e-9);
    EXPECT_EQ(seen.back(), 0.5);
    EXPECT_FALSE(delegate->getCoronaAnimation()->isRunning());
}

TEST_F(CoronaFadeTest, TwoEntersMakeOneFade) {
    auto node = fadingNode();
    auto delegate = delegateOf(node);
    enter(node);
    pump.advanceTo(75ms);
    enter(node);  // a restart would begin a new 150 ms from 0.25 here
    pump.advanceTo(150ms);
    EXPECT_EQ(delegate->getCoronaAlpha(), 0.5);
    EXPECT_FALSE(delegate->getCoronaAnimation()->isRunning());
}

TEST_F(CoronaFadeTest, LeavingMidwayFadesOutFromTheAlphaReached) {
    auto node = fadingNode();
    auto delegate = delegateOf(node);
    enter(node);
    pump.advanceTo(45ms);
    const double reached = delegate->getCoronaAlpha();
    EXPECT_DOUBLE_EQ(reached, 0.3 * 0.5);
    leave(node);
    EXPECT_FALSE(delegate->isCoronaShown());
    EXPECT_EQ(delegate->getCoronaAnimation()->getBegin(), reached);
    EXPECT_EQ(delegate->getCoronaAnimation()->getEnd(), 0.0);
    pump.advanceTo(45ms + 75ms);
    EXPECT_DOUBLE_EQ(delegate->getCoronaAlpha(), reached / 2);
    pump.advanceTo(45ms + 145ms);
    EXPECT_GT(delegate->getCoronaAlpha(), 0.0);
    pump.advanceTo(45ms + 150ms);
    EXPECT_EQ(delegate->getCoronaAlpha(), 0.0);
    EXPECT_FALSE(delegate->getCoronaAnimation()->isRunning());
    // Leaving again changes nothing.
    leave(node);
    pump.advance(50ms);
    EXPECT_FALSE(delegate->getCoronaAnimation()->isRunning());
}

TEST_F(CoronaFadeTest, TheTweenIsChosenByItsExactName) {
    struct Case {
        const char* tween;
        double atHalf;  // of 0.5, at 75 of 150 ms
    };
    for (const Case& c : {Case{"quad", 0.125}, Case{"quart", 0.03125}, Case{"quint", 0.015625}, Case{"lin", 0.25},
                          Case{"Quad", 0.25}, Case{"linear", 0.25}, Case{"quad ", 0.25}, Case{"", 0.25}}) {
        SCOPED_TRACE(c.tween);
        UIManager::getInstance().putProperty("GwlNodeCorona.fadeAnimation.tweenType", std::string(c.tween));
        auto node = fadingNode();
        auto delegate = delegateOf(node);
        const auto from = pump.elapsed();
        enter(node);
        pump.advanceTo(from + 75ms);
        EXPECT_DOUBLE_EQ(delegate->getCoronaAlpha(), c.atHalf);
        pump.advanceTo(from + 150ms);
        EXPECT_EQ(delegate->getCoronaAlpha(), 0.5);
        pump.advance(20ms);
    }
}

TEST_F(CoronaFadeTest, ADurationOfZeroGivesTheEndValueAtTheFirstTick) {
    UIManager::getInstance().putProperty("GwlNodeCorona.fadeAnimation.duration", 0L);
    auto node = fadingNode();
    auto delegate = delegateOf(node);
    enter(node);
    pump.advanceTo(14ms);
    EXPECT_EQ(delegate->getCoronaAlpha(), 0.0);
    pump.advanceTo(15ms);
    EXPECT_EQ(delegate->getCoronaAlpha(), 0.5);
    EXPECT_FALSE(delegate->getCoronaAnimation()->isRunning());
}

TEST_F(CoronaFadeTest, DefaultsOfAnotherTypeOrOutOfRangeAreNotUsed) {
    auto& defaults = UIManager::getInstance();
    defaults.putProperty("GwlNodeCorona.fadeAnimation.duration", std::string("300"));
    defaults.putProperty("GwlNodeCorona.fadeAnimation.tweenType", 2L);
    auto node = fadingNode(-4);
    auto animation = delegateOf(node)->getCoronaAnimation();
    EXPECT_EQ(animation->getDuration(), 150);
    EXPECT_EQ(animation->getType(), 0);
    EXPECT_EQ(animation->getInterval(), 1);  // a timer never ticks at every turn of the loop
    defaults.putProperty("GwlNodeCorona.fadeAnimation.duration", 400L);
    defaults.putProperty("GwlNodeCorona.fadeAnimation.refreshRate", 40L);
    defaults.putProperty("GwlNodeCorona.fadeAnimation.tweenType", std::string("quint"));
    auto other = place(Input::create(), Point2D(400, 100));
    animation = delegateOf(other)->getCoronaAnimation();
    EXPECT_EQ(animation->getDuration(), 400);
    EXPECT_EQ(animation->getInterval(), 40);
    EXPECT_EQ(animation->getType(), 3);
}

TEST_F(CoronaFadeTest, AValueAfterTheNodeIsGoneIsDropped) {
    auto node = fadingNode();
    auto delegate = delegateOf(node);
    enter(node);
    pump.advanceTo(75ms);
    ASSERT_DOUBLE_EQ(delegate->getCoronaAlpha(), 0.25);
    view->remove(node);
    std::weak_ptr<AComponent> gone = node;
    node.reset();
    ASSERT_TRUE(gone.expired());  // the delegate and its animation hold the node only weakly
    pump.advanceTo(200ms);
    EXPECT_EQ(delegate->getCoronaAlpha(), 0.25);
}

// ---- the corona drawn -------------------------------------------------------------------------------

TEST_F(CoronaFadeTest, TheRingIsFilledInTheCoronaColourAtTheAlphaAndTheCoreIsLeftAlone) {
    using tarsel::glint::testing::Canvas;
    using tarsel::glint::testing::Pixel;
    auto& defaults = UIManager::getInstance();
    EXPECT_EQ(GwlNodeUI::getCoronaColor(), ColorRGBA(0, 0, 0, 1));  // before any look and feel gives one
    defaults.putProperty("GwlNodeCorona.color", ColorRGBA("yellow"));
    ++UIManager::installationCounter;
    EXPECT_EQ(GwlNodeUI::getCoronaColor(), ColorRGBA(1, 1, 0, 1));
    // Read again only after an installation.
    defaults.putProperty("GwlNodeCorona.color", ColorRGBA("blue"));
    EXPECT_EQ(GwlNodeUI::getCoronaColor(), ColorRGBA(1, 1, 0, 1));

    auto node = fadingNode();
    auto delegate = delegateOf(node);
    const auto paint = [&] {
        Canvas canvas(75, 75);
        delegate->paint(canvas.ctx, node);
        return canvas;
    };
    EXPECT_EQ(paint().inkedPixels(), 0);  // no corona before the pointer came
    enter(node);
    pump.advanceTo(150ms);
    const Canvas shown = paint();
    for (const Point2D& p : {fromCentre(30), Point2D(37.5, 37.5 - 30), Point2D(37.5 - 32, 37.5)}) {
        SCOPED_TRACE(::testing::Message() << p);
        // Yellow at half alpha, premultiplied.
        const Pixel ring = shown.at(static_cast<int>(p.x()), static_cast<int>(p.y()));
        EXPECT_NEAR(ring.a, 128, 1);
        EXPECT_NEAR(ring.r, 128, 1);
        EXPECT_NEAR(ring.g, 128, 1);
        EXPECT_EQ(ring.b, 0);
    }
    for (const Point2D& p : {fromCentre(0), fromCentre(22), fromCentre(36.5), Point2D(1, 1)}) {
        SCOPED_TRACE(::testing::Message() << p);
        EXPECT_EQ(shown.at(static_cast<int>(p.x()), static_cast<int>(p.y())).a, 0);
    }
    // The ring's area: π (35² − 25²) ≈ 1885 pixels (counting those at least half covered).
    int covered = 0;
    for (int y = 0; y < 75; ++y)
        for (int x = 0; x < 75; ++x) covered += shown.at(x, y).a >= 64 ? 1 : 0;
    EXPECT_NEAR(covered, 1885, 40);

    leave(node);
    pump.advanceTo(225ms);
    const Pixel mid = paint().at(67, 37);
    EXPECT_NEAR(mid.a, 64, 1);
    EXPECT_EQ(mid.b, 0);
    pump.advanceTo(300ms);
    EXPECT_EQ(paint().inkedPixels(), 0);
}

/// Draws a body of its own and says whether the corona goes over it.
class BodyUI : public GwlNodeUI {
public:
    bool withCorona = true;
    int bodies = 0;
    bool paintNode(std::shared_ptr<tarsel::glint::IDrawContext>, std::shared_ptr<AComponent>) override {
        ++bodies;
        return withCorona;
    }
};

TEST_F(CoronaFadeTest, TheBodyComesFirstAndMayKeepTheCoronaAway) {
    using tarsel::glint::testing::Canvas;
    auto node = Input::create();
    auto delegate = std::make_shared<BodyUI>();
    delegate->setSelf(delegate);
    node->setUI(delegate);
    view->addComponent(node, 4.5f, false);
    enter(node);
    pump.advanceTo(100ms);
    Canvas canvas(75, 75);
    delegate->paint(canvas.ctx, node);
    EXPECT_EQ(delegate->bodies, 1);
    EXPECT_GT(canvas.inkedPixels(), 0);
    delegate->withCorona = false;
    Canvas without(75, 75);
    delegate->paint(without.ctx, node);
    EXPECT_EQ(delegate->bodies, 2);
    EXPECT_EQ(without.inkedPixels(), 0);
}

// ---- in a window --------------------------------------------------------------------------------------

TEST(NodeUIWindowTest, ThePointerReachesTheRingOnlyThroughTheCore) {
    tarsel::glint::components::testing::WindowRig rig{tarsel::glint::components::testing::WindowRig::Screen::Headless};
    auto control = std::make_shared<ConnectRecorder>();
    GwlControl::install(control);
    {
        CircuitViewRig viewRig;
        UIManager::getInstance().putProperty("GwlNodeCorona.color", ColorRGBA("yellow"));
        ++UIManager::installationCounter;
        auto window = rig.makeWindow(Rectangle(0, 0, 400, 300));
        auto view = viewRig.makeView();
        view->setBounds(Rectangle(0, 0, 400, 300));
        window->getContentPane()->add(view);
        auto node = Input::create();
        node->setUI(makeDelegate());
        node->setLocation(100, 100);
        view->addComponent(node, 4.5f, true);  // on screen at (100, 100)
        ASSERT_TRUE(rig.show());
        auto delegate = delegateOf(node);
        const std::uint32_t ringBefore = rig.pixel(100 + 67, 100 + 37);
        const std::uint32_t coreBefore = rig.pixel(100 + 37, 100 + 37);

        rig.movePointer(Point2D(100 + 67.5, 100 + 37.5));  // on the ring, not yet held by the node
        rig.settle();
        EXPECT_FALSE(delegate->isCoronaShown());
        rig.movePointer(Point2D(100 + 37.5, 100 + 37.5));  // the core
        rig.settle();
        EXPECT_TRUE(delegate->isCoronaShown());
        rig.movePointer(Point2D(100 + 67.5, 100 + 37.5));
        rig.settle();
        EXPECT_TRUE(delegate->isCoronaShown());  // still inside: the ring is the node's now
        // The ring shows yellow at half alpha over what was there; the core does not change.
        ASSERT_TRUE(rig.pumpUntil([&] { return delegate->getCoronaAlpha() == 0.5; }, 5s, 10ms));
        rig.settle();
        const std::uint32_t ring = rig.pixel(100 + 67, 100 + 37);
        EXPECT_EQ(rig.pixel(100 + 37, 100 + 37), coreBefore);
        EXPECT_NE(ring, ringBefore);
        EXPECT_GT((ring >> 16) & 0xff, 100u);
        EXPECT_GT((ring >> 8) & 0xff, 100u);
        EXPECT_LT(ring & 0xff, 100u);

        rig.pressLeft();
        rig.settle();
        EXPECT_EQ(delegate->getDragMode(), 1);
        rig.movePointer(Point2D(100 + 67.5 + 10, 100 + 37.5 - 5));
        rig.settle();
        EXPECT_EQ(node->getLocation(), Point2D(5100 + 10, 5100 - 5));
        rig.releaseLeft();
        rig.settle();
        EXPECT_EQ(delegate->getDragMode(), 0);
        EXPECT_TRUE(control->connections.empty());
        EXPECT_FALSE(delegate->getConnector()->getParent());

        // A drag from the core (now on screen at 147.5, 132.5) draws the connector red.
        const std::uint32_t underLine = rig.pixel(220, 132);
        rig.movePointer(Point2D(147.5, 132.5));
        rig.pressLeft();
        rig.movePointer(Point2D(300, 132.5));
        view->redraw();
        rig.settle();
        EXPECT_EQ(delegate->getDragMode(), 2);
        const std::uint32_t line = rig.pixel(220, 132);
        EXPECT_GT((line >> 16) & 0xff, 200u);
        EXPECT_LT((line >> 8) & 0xff, 60u);
        EXPECT_LT(line & 0xff, 60u);
        rig.releaseLeft();
        view->redraw();
        rig.settle();
        EXPECT_EQ(rig.pixel(220, 132), underLine);
        EXPECT_TRUE(control->connections.empty());
    }
    GwlControl::install(nullptr);
}

}  // namespace nodeUiTest
