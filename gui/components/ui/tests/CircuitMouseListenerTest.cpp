// ctest-label: subsystem-19
// The mouse on the circuit's background: the dispatch by event type, the rubber band and the
// selection it leaves (by centre, edges included, only visible nodes of the node layer), panning
// with every mask but the left button alone, kept inside the content pane, and clicks handed to the
// controller. The view is 800 by 600 in a headless window; events reach the content pane's signal as
// the toolkit sends them.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "gui/GwlControl.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlSelection.h"
#include "gui/components/ui/GwlCircuidMouseListener.h"
#include "gui/components/ui/MouseDispatch.h"
#include "gui/testing/CircuitViewRig.h"
#include "gui/testing/RecordingControl.h"
#include "tarsel/com/ArbitraryType.h"
#include "tarsel/glint/Geometry.h"
#include "tarsel/glint/components/AContainer.h"
#include "tarsel/glint/components/Viewport.h"
#include "tarsel/glint/components/testing/WindowRig.h"
#include "tarsel/glint/components/ui/UIManager.h"
#include "tarsel/glint/svg/Units.h"
#include "tarsel/glint/svg/graphicElements/Style.h"

namespace CircuitMouseListenerTest {

using gwl::gui::components::GwlCircuidView;
using gwl::gui::components::ui::dispatchMouseEvent;
using gwl::gui::components::ui::GwlCircuidMouseListener;
using tarsel::glint::Point2D;
using tarsel::glint::Rectangle;
using tarsel::glint::components::AComponent;
using tarsel::glint::components::events::MouseEvent;
using tarsel::glint::components::testing::WindowRig;

constexpr int LEFT = MouseEvent::BUTTON_LEFT;
constexpr int RIGHT = MouseEvent::BUTTON_RIGHT;
constexpr int MIDDLE = MouseEvent::BUTTON_MIDDLE;

// ---- the dispatch ---------------------------------------------------------------------------------

/// Has every operation, records their names.
struct EveryOperation {
    std::vector<std::string> calls;
    void mousePressed(const MouseEvent&) { calls.push_back("pressed"); }
    void mouseReleased(const MouseEvent&) { calls.push_back("released"); }
    void mouseEntered(const MouseEvent&) { calls.push_back("entered"); }
    void mouseExited(const MouseEvent&) { calls.push_back("exited"); }
    void mouseClicked(const MouseEvent&) { calls.push_back("clicked"); }
    void mouseMoved(const MouseEvent&) { calls.push_back("moved"); }
    void mouseDragged(const MouseEvent&) { calls.push_back("dragged"); }
};

/// The operations of the selection's listener only: pressed, clicked, dragged.
struct ThreeOperations {
    std::vector<std::string> calls;
    void mousePressed(const MouseEvent&) { calls.push_back("pressed"); }
    void mouseClicked(const MouseEvent&) { calls.push_back("clicked"); }
    void mouseDragged(const MouseEvent&) { calls.push_back("dragged"); }
};

TEST(CircuitMouseListenerTest, DispatchCallsTheOperationOfTheTypeWhereTheClassHasOne) {
    struct Row {
        int type;
        std::string every;  // what EveryOperation hears, "" for nothing
        std::string three;  // what ThreeOperations hears
    };
    const Row rows[] = {
        {MouseEvent::GLINT_MOUSE_CLICKED, "clicked", "clicked"},
        {MouseEvent::GLINT_MOUSE_DRAGGED, "dragged", "dragged"},
        {MouseEvent::GLINT_MOUSE_ENTERED, "entered", ""},
        {MouseEvent::GLINT_MOUSE_EXITED, "exited", ""},
        {MouseEvent::GLINT_MOUSE_MOVED, "moved", ""},
        {MouseEvent::GLINT_MOUSE_PRESSED, "pressed", "pressed"},
        {MouseEvent::GLINT_MOUSE_RELEASED, "released", ""},
        {MouseEvent::GLINT_MOUSE_WHEEL, "", ""},
        {0, "", ""},
        {256, "", ""},
        {MouseEvent::GLINT_MOUSE_PRESSED | MouseEvent::GLINT_MOUSE_RELEASED, "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        const MouseEvent event(Point2D(1, 2), LEFT, row.type);
        EveryOperation every;
        ThreeOperations three;
        dispatchMouseEvent(every, event);
        dispatchMouseEvent(three, event);
        EXPECT_EQ(every.calls, row.every.empty() ? std::vector<std::string>{} : std::vector<std::string>{row.every});
        EXPECT_EQ(three.calls, row.three.empty() ? std::vector<std::string>{} : std::vector<std::string>{row.three});
    }
}

// ---- the listener on a shown view -----------------------------------------------------------------

/// Records every event the controller is handed.
class ClickRecorder final : public gwl::gui::testkit::IdleControl {
public:
    std::vector<MouseEvent> events;
    void handleMouseEvent(const MouseEvent& event) override { events.push_back(event); }
};

/// A plain component standing for a circuit component of one layer.
struct Block : AComponent {};

struct ShownView {
    WindowRig screen{WindowRig::Screen::Headless};
    gwl::gui::testkit::CircuitViewRig rig;
    std::shared_ptr<GwlCircuidView> view = rig.makeView();
    std::shared_ptr<ClickRecorder> control = std::make_shared<ClickRecorder>();
    // Stands for the circuit view's delegate, which holds the listener and tracks the connection.
    std::shared_ptr<GwlCircuidMouseListener> listener = std::make_shared<GwlCircuidMouseListener>();

    ShownView() {
        auto window = screen.makeWindow(Rectangle(0, 0, 800, 600));
        view->setBounds(Rectangle(0, 0, 800, 600));
        window->getContentPane()->add(view);
        screen.show();
        gwl::gui::GwlControl::install(control);
        gwl::gui::components::ui::connectMouseListener(*pane(), *listener,
                                                       std::weak_ptr<GwlCircuidMouseListener>(listener));
    }
    ~ShownView() { gwl::gui::GwlControl::install(nullptr); }

    std::shared_ptr<tarsel::glint::components::AContainer> pane() const { return view->getContentPane(); }
    Point2D viewPosition() const { return view->getViewport()->getViewPosition(); }

    /// A block on the pane at z.
    std::shared_ptr<Block> block(const Rectangle& bounds, float z) {
        auto made = AComponent::create<Block>();
        made->setBounds(bounds);
        view->addComponent(made, z, false);
        return made;
    }

    /// An event at a point of the pane, sent through the pane's signal as the toolkit does.
    void send(int type, int buttons, const Point2D& onPane) {
        const MouseEvent event(pane(), onPane, buttons, type);
        pane()->mouseEvents().notifyListeners(pane().get(), event);
    }
    /// The same for a point of the screen (the pointer's position), converted to the pane as it
    /// lies now.
    void sendAtScreen(int type, int buttons, const Point2D& onScreen) {
        send(type, buttons, pane()->pointFromScreen(onScreen));
    }

    /// The selected components, in order.
    std::vector<std::shared_ptr<AComponent>> selected() const {
        std::vector<std::shared_ptr<AComponent>> out;
        for (const auto& weak : view->getSelection()->getSelected()) out.push_back(weak.lock());
        return out;
    }
};

using Blocks = std::vector<std::shared_ptr<AComponent>>;

TEST(CircuitMouseListenerTest, StartsAtTheOriginWithABandInUserUnitsAndTheSelectingStyle) {
    using tarsel::glint::components::ui::UIManager;
    using tarsel::glint::svg::graphicElements::Style;
    using tarsel::glint::svg::units::Unit;
    WindowRig screen{WindowRig::Screen::Headless};
    Style selecting;
    selecting.setStrokeWidth(7.0);
    selecting.setStrokeColor(tarsel::glint::ColorRGBA(1, 0, 0, 1));
    for (bool withStyle : {true, false}) {
        SCOPED_TRACE(withStyle);
        // A key holding something else than a style counts as absent.
        if (withStyle)
            UIManager::getInstance().putProperty("GwlSelection.selectingStyle", selecting);
        else
            UIManager::getInstance().putProperty("GwlSelection.selectingStyle", std::string("stroke: red"));
        GwlCircuidMouseListener listener;
        EXPECT_EQ(listener.getPressPoint(), Point2D(0, 0));
        EXPECT_EQ(listener.getLastRootPoint(), Point2D(0, 0));
        auto band = listener.getBand();
        ASSERT_NE(band, nullptr);
        EXPECT_EQ(band->getParentComponent(), nullptr);
        auto rect = band->getElement();
        for (const Unit* unit : {&rect->x, &rect->y, &rect->width, &rect->height}) EXPECT_EQ(unit->type, Unit::PIXEL);
        if (withStyle) {
            EXPECT_EQ(band->getStyle().getStrokeWidth(), 7.0);
            EXPECT_EQ(band->getStyle().getStrokePattern(), selecting.getStrokePattern());
        } else {
            EXPECT_TRUE(std::isinf(band->getStyle().getStrokeWidth()));
            EXPECT_EQ(band->getStyle().getStrokePattern(), nullptr);
        }
    }
    UIManager::getInstance().putProperty("GwlSelection.selectingStyle", tarsel::com::ArbitraryPtr());
}

TEST(CircuitMouseListenerTest, LeftPressClearsTheSelectionAndShowsTheBandAtThePressPoint) {
    ShownView shown;
    auto old = shown.block(Rectangle(5100, 5100, 40, 40), 4.0f);
    shown.view->getSelection()->setSelection({old});
    shown.send(MouseEvent::GLINT_MOUSE_PRESSED, LEFT, Point2D(5200, 5150));
    auto band = shown.listener->getBand();
    EXPECT_TRUE(shown.selected().empty());
    EXPECT_TRUE(shown.pane()->isChild(band));
    EXPECT_TRUE(band->isVisible());
    EXPECT_EQ(GwlCircuidView::zOf(band, 0.0f), 1.0f);
    EXPECT_EQ(band->getElement()->x.value, 5200.0);
    EXPECT_EQ(band->getElement()->y.value, 5150.0);
    EXPECT_EQ(shown.listener->getPressPoint(), Point2D(5200, 5150));
    EXPECT_EQ(shown.listener->getLastRootPoint(), shown.pane()->pointToScreen(Point2D(5200, 5150)));

    // The band stays on the pane, once, hidden after the release.
    shown.send(MouseEvent::GLINT_MOUSE_RELEASED, LEFT, Point2D(5200, 5150));
    shown.send(MouseEvent::GLINT_MOUSE_PRESSED, LEFT, Point2D(5300, 5300));
    shown.send(MouseEvent::GLINT_MOUSE_RELEASED, LEFT, Point2D(5300, 5300));
    int bands = 0;
    for (const auto& child : shown.pane()->getComponents()) bands += child.lock() == band ? 1 : 0;
    EXPECT_EQ(bands, 1);
    EXPECT_FALSE(band->isVisible());
}

TEST(CircuitMouseListenerTest, ReleaseSelectsTheVisibleNodesWhoseCentresLieInTheBand) {
    for (bool upAndLeft : {false, true}) {
        SCOPED_TRACE(upAndLeft);
        ShownView shown;
        const Point2D corner1(5100, 5100), corner2(5300, 5250);
        const Point2D press = upAndLeft ? corner2 : corner1;
        const Point2D pointer = upAndLeft ? corner1 : corner2;
        shown.send(MouseEvent::GLINT_MOUSE_PRESSED, LEFT, press);
        shown.send(MouseEvent::GLINT_MOUSE_DRAGGED, LEFT, Point2D(5150, 5150));
        shown.send(MouseEvent::GLINT_MOUSE_DRAGGED, LEFT, pointer);
        auto band = shown.listener->getBand();
        EXPECT_EQ(band->getElement()->width.value, pointer.x() - press.x());
        EXPECT_EQ(band->getElement()->height.value, pointer.y() - press.y());
        // The band's bounds are normalised and cover the rectangle between the two corners.
        const Rectangle r = band->getBounds();
        EXPECT_GT(r.width, 0.0);
        EXPECT_GT(r.height, 0.0);
        EXPECT_LE(r.x, 5100.0);
        EXPECT_LE(r.y, 5100.0);
        EXPECT_GE(r.x + r.width, 5300.0);
        EXPECT_GE(r.y + r.height, 5250.0);
        EXPECT_LT(r.x, 5100.0 + 3) << "the band stays near the corners";
        EXPECT_LT(r.x + r.width, 5300.0 + 3);

        // Placed now, against the band's bounds as they are at the release.
        auto knob = shown.block(Rectangle(5150, 5150, 20, 20), 3.0f);
        auto node = shown.block(Rectangle(5200, 5120, 74, 74), 4.0f);
        auto onEdge = shown.block(Rectangle(r.x + r.width - 10, r.y + r.height - 10, 20, 20), 4.0f);
        auto outside = shown.block(Rectangle(r.x + r.width - 9, 5150, 20, 20), 4.0f);  // centre 1 to the right
        auto hidden = shown.block(Rectangle(5160, 5160, 20, 20), 4.0f);
        hidden->setVisible(false);
        auto pin = shown.block(Rectangle(5250, 5200, 45, 45), 4.5f);
        auto flag = shown.block(Rectangle(5150, 5150, 30, 10), 1.0f);
        auto connection = shown.block(Rectangle(5120, 5120, 100, 100), 5.0f);

        shown.send(MouseEvent::GLINT_MOUSE_RELEASED, LEFT, pointer);
        EXPECT_FALSE(band->isVisible());
        // Pane order: the knob, the nodes, the pin; never the hidden one, the flag or connections.
        EXPECT_EQ(shown.selected(), (Blocks{knob, node, onEdge, pin}));
        EXPECT_TRUE(shown.view->getSelection()->isVisible());
    }
}

TEST(CircuitMouseListenerTest, BandWithoutNodesSelectsNothingAndHidesTheSelection) {
    // Without a child in the node layer the walk starts at the first child: flags, the selection
    // frame and the band itself lie there and must not be taken.
    ShownView shown;
    auto flag = shown.block(Rectangle(5150, 5150, 30, 10), 1.0f);
    auto old = shown.block(Rectangle(7000, 7000, 10, 10), 1.0f);
    shown.view->getSelection()->setSelection({old});
    shown.view->getSelection()->setVisible(true);
    shown.send(MouseEvent::GLINT_MOUSE_PRESSED, LEFT, Point2D(5000, 5000));
    shown.send(MouseEvent::GLINT_MOUSE_DRAGGED, LEFT, Point2D(5400, 5400));
    shown.send(MouseEvent::GLINT_MOUSE_RELEASED, LEFT, Point2D(5400, 5400));
    EXPECT_TRUE(shown.selected().empty());
    EXPECT_FALSE(shown.view->getSelection()->isVisible());
}

TEST(CircuitMouseListenerTest, DragsWithOtherButtonsPanByThePointersMoveOnTheScreen) {
    for (int buttons : {RIGHT, MIDDLE, LEFT | RIGHT}) {
        SCOPED_TRACE(buttons);
        ShownView shown;
        const Point2D start = shown.viewPosition();
        shown.sendAtScreen(MouseEvent::GLINT_MOUSE_PRESSED, buttons, Point2D(400, 300));
        shown.sendAtScreen(MouseEvent::GLINT_MOUSE_DRAGGED, buttons, Point2D(430, 280));
        EXPECT_EQ(shown.viewPosition(), Point2D(start.x() + 30, start.y() - 20));
        // The pane moved under the pointer: the next step counts from the pointer's screen point.
        shown.sendAtScreen(MouseEvent::GLINT_MOUSE_DRAGGED, buttons, Point2D(440, 290));
        EXPECT_EQ(shown.viewPosition(), Point2D(start.x() + 40, start.y() - 10));
        shown.sendAtScreen(MouseEvent::GLINT_MOUSE_RELEASED, buttons, Point2D(440, 290));
        // The band was never put on the pane.
        EXPECT_FALSE(shown.pane()->isChild(shown.listener->getBand()));
    }
}

TEST(CircuitMouseListenerTest, LeftDragNeverPans) {
    ShownView shown;
    const Point2D start = shown.viewPosition();
    shown.sendAtScreen(MouseEvent::GLINT_MOUSE_PRESSED, LEFT, Point2D(400, 300));
    shown.sendAtScreen(MouseEvent::GLINT_MOUSE_DRAGGED, LEFT, Point2D(500, 400));
    EXPECT_EQ(shown.viewPosition(), start);
}

TEST(CircuitMouseListenerTest, PanningStaysInsideThePane) {
    // A 10000 by 10000 pane under an 800 by 600 view: 0 to 9200 across, 0 to 9400 down.
    struct Row {
        Point2D move;
        Point2D expected;
    };
    const Row rows[] = {
        {{20000, 20000}, {9200, 9400}},
        {{-20000, -20000}, {0, 0}},
        {{20000, -20000}, {9200, 0}},
        {{-4999, 4399}, {1, 9399}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.move.x());
        ShownView shown;
        ASSERT_EQ(shown.viewPosition(), Point2D(5000, 5000));
        // The background's element "main" lays the viewport out a unit larger than the view, and
        // the viewport's own layout would then hold it a unit short of the listener's bound: the
        // bound under test is the listener's, so the viewport gets the view's size.
        shown.view->getViewport()->setBounds(Rectangle(0, 0, 800, 600));
        shown.send(MouseEvent::GLINT_MOUSE_PRESSED, RIGHT, Point2D(5400, 5300));
        const Point2D root = shown.listener->getLastRootPoint();
        shown.sendAtScreen(MouseEvent::GLINT_MOUSE_DRAGGED, RIGHT,
                           Point2D(root.x() + row.move.x(), root.y() + row.move.y()));
        EXPECT_EQ(shown.viewPosition(), row.expected);
        EXPECT_EQ(shown.listener->getLastRootPoint(), Point2D(root.x() + row.move.x(), root.y() + row.move.y()));
    }
}

TEST(CircuitMouseListenerTest, DragWithoutARootLocationMovesNothing) {
    // A hidden view's pane gives events the null point as root location.
    ShownView shown;
    const Point2D start = shown.viewPosition();
    shown.send(MouseEvent::GLINT_MOUSE_PRESSED, RIGHT, Point2D(5400, 5300));
    shown.view->setVisible(false);
    shown.send(MouseEvent::GLINT_MOUSE_DRAGGED, RIGHT, Point2D(5450, 5350));
    EXPECT_EQ(shown.viewPosition(), start);
    shown.view->setVisible(true);
    shown.send(MouseEvent::GLINT_MOUSE_PRESSED, RIGHT, Point2D(5400, 5300));
    shown.send(MouseEvent::GLINT_MOUSE_DRAGGED, RIGHT, Point2D(5410, 5300));
    EXPECT_EQ(shown.viewPosition(), Point2D(start.x() + 10, start.y()));
}

TEST(CircuitMouseListenerTest, EveryClickGoesToTheControllerWithoutTouchingTheBand) {
    ShownView shown;
    for (int buttons : {LEFT, RIGHT, MIDDLE, LEFT | RIGHT})
        shown.send(MouseEvent::GLINT_MOUSE_CLICKED, buttons, Point2D(5100 + buttons, 5100));
    ASSERT_EQ(shown.control->events.size(), 4u);
    const int expected[] = {LEFT, RIGHT, MIDDLE, LEFT | RIGHT};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(shown.control->events[i].getButtons(), expected[i]);
        EXPECT_EQ(shown.control->events[i].getSource(), shown.pane());
        EXPECT_EQ(shown.control->events[i].getLocation(), Point2D(5100 + expected[i], 5100));
    }
    EXPECT_FALSE(shown.pane()->isChild(shown.listener->getBand()));
    // Enter, exit, move and wheel do nothing at all.
    const Point2D position = shown.viewPosition();
    for (int type : {MouseEvent::GLINT_MOUSE_ENTERED, MouseEvent::GLINT_MOUSE_EXITED, MouseEvent::GLINT_MOUSE_MOVED,
                     MouseEvent::GLINT_MOUSE_WHEEL})
        shown.send(type, LEFT, Point2D(5300, 5300));
    EXPECT_EQ(shown.control->events.size(), 4u);
    EXPECT_EQ(shown.viewPosition(), position);
    EXPECT_EQ(shown.listener->getPressPoint(), Point2D(0, 0));
}

TEST(CircuitMouseListenerTest, ConnectionEndsWithTheListenersOwner) {
    ShownView shown;
    std::weak_ptr<GwlCircuidMouseListener> gone = shown.listener;
    shown.listener.reset();
    ASSERT_TRUE(gone.expired());
    shown.send(MouseEvent::GLINT_MOUSE_CLICKED, RIGHT, Point2D(5100, 5100));
    EXPECT_TRUE(shown.control->events.empty());
}

}  // namespace CircuitMouseListenerTest
