// ctest-label: subsystem-19
// Moving groups with the mouse: a left drag on the selection frame moves every living member, the
// frame and the formatter's cursor by the pointer's move and follows the pointer over many steps
// without drift; other buttons, a drag before any press and a destroyed member move nothing more;
// clicks reach the controller. The hover marker is centred under the pointer in the pane's
// coordinates (view position included) and a click drops it, leaving what it carried. The view is
// 800 by 600 at the corner of a headless window.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "gui/GwlControl.h"
#include "gui/components/Formatters.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlSelection.h"
#include "gui/components/ui/GwlSelectionMouseListener.h"
#include "gui/testing/CircuitViewRig.h"
#include "gui/testing/RecordingControl.h"
#include "tarsel/glint/Geometry.h"
#include "tarsel/glint/components/AContainer.h"
#include "tarsel/glint/components/RootPane.h"
#include "tarsel/glint/components/Viewport.h"
#include "tarsel/glint/components/testing/WindowRig.h"

namespace SelectionMouseListenerTest {

using gwl::gui::components::GwlCircuidView;
using gwl::gui::components::GwlHover;
using gwl::gui::components::GwlSelection;
using gwl::gui::components::ui::GwlHoverMouseListener;
using gwl::gui::components::ui::GwlSelectionMouseListener;
using tarsel::glint::Point2D;
using tarsel::glint::Rectangle;
using tarsel::glint::components::AComponent;
using tarsel::glint::components::events::MouseEvent;
using tarsel::glint::components::testing::WindowRig;

constexpr int LEFT = MouseEvent::BUTTON_LEFT;
constexpr int RIGHT = MouseEvent::BUTTON_RIGHT;
constexpr int MIDDLE = MouseEvent::BUTTON_MIDDLE;

/// A plain component standing for a selected node.
struct Member : AComponent {};

struct DragView {
    WindowRig screen{WindowRig::Screen::Headless};
    gwl::gui::testkit::CircuitViewRig rig;
    std::shared_ptr<GwlCircuidView> view = rig.makeView();
    std::shared_ptr<gwl::gui::testkit::ConnectRecordingControl> control =
        std::make_shared<gwl::gui::testkit::ConnectRecordingControl>();
    std::shared_ptr<tarsel::glint::components::Window> window;

    DragView() {
        window = screen.makeWindow(Rectangle(0, 0, 800, 600));
        view->setBounds(Rectangle(0, 0, 800, 600));
        window->getContentPane()->add(view);
        screen.show();
        gwl::gui::GwlControl::install(control);
    }
    ~DragView() { gwl::gui::GwlControl::install(nullptr); }

    std::shared_ptr<GwlSelection> selection() const { return view->getSelection(); }
    std::shared_ptr<tarsel::glint::components::AContainer> pane() const { return view->getContentPane(); }

    std::shared_ptr<Member> member(const Rectangle& bounds) {
        auto made = AComponent::create<Member>();
        made->setBounds(bounds);
        view->addComponent(made, 4.0f, false);
        return made;
    }
    /// Selects the members one after another from a corner, as the controller adds a group.
    void select(const std::vector<std::shared_ptr<Member>>& members, const Point2D& corner) {
        for (const auto& m : members) selection()->add(m, corner);
    }
    /// An event addressed to the component at a point of the screen, as the toolkit sends it.
    static MouseEvent at(const std::shared_ptr<AComponent>& target, int type, int buttons, const Point2D& onScreen) {
        return MouseEvent(target, target->pointFromScreen(onScreen), buttons, type);
    }
};

TEST(SelectionMouseListener, ALeftDragMovesMembersFrameAndCursorAndFollowsThePointerWithoutDrift) {
    DragView shown;
    auto a = shown.member(Rectangle(0, 0, 40, 40));
    auto b = shown.member(Rectangle(0, 0, 30, 50));
    shown.select({a, b}, Point2D(5100, 5100));
    const Point2D aAt = a->getLocation(), bAt = b->getLocation(), frameAt = shown.selection()->getLocation();
    const Point2D cursor = shown.selection()->getFormatter()->getCursor();
    ASSERT_EQ(aAt, Point2D(5100, 5100));
    ASSERT_EQ(bAt, Point2D(5140, 5100));

    GwlSelectionMouseListener listener;
    auto frame = shown.selection();
    const Point2D press = frame->pointToScreen(Point2D(10, 10));
    listener.onMouseEvent(nullptr, DragView::at(frame, MouseEvent::GLINT_MOUSE_PRESSED, LEFT, press));
    const Point2D pointer(press.x() + 15, press.y() - 10);
    listener.onMouseEvent(nullptr, DragView::at(frame, MouseEvent::GLINT_MOUSE_DRAGGED, LEFT, pointer));
    EXPECT_EQ(a->getLocation(), Point2D(aAt.x() + 15, aAt.y() - 10));
    EXPECT_EQ(b->getLocation(), Point2D(bAt.x() + 15, bAt.y() - 10));
    EXPECT_EQ(frame->getLocation(), Point2D(frameAt.x() + 15, frameAt.y() - 10));
    EXPECT_EQ(frame->getFormatter()->getCursor(), Point2D(cursor.x() + 15, cursor.y() - 10));

    // Many small steps: the grabbed point of the frame stays under the pointer.
    Point2D last = pointer;
    for (int step = 1; step <= 40; ++step) {
        last = Point2D(last.x() + (step % 3) - 1.5, last.y() + (step % 5) * 0.75);
        listener.onMouseEvent(nullptr, DragView::at(frame, MouseEvent::GLINT_MOUSE_DRAGGED, LEFT, last));
    }
    const Point2D grabbed = frame->pointToScreen(Point2D(10, 10));
    EXPECT_NEAR(grabbed.x(), last.x(), 1e-9);
    EXPECT_NEAR(grabbed.y(), last.y(), 1e-9);
    EXPECT_NEAR(a->getX() - frame->getX(), aAt.x() - frameAt.x(), 1e-9);
    EXPECT_NEAR(b->getY() - frame->getY(), bAt.y() - frameAt.y(), 1e-9);
    // The next component added continues where the group now lies.
    auto c = shown.member(Rectangle(0, 0, 10, 10));
    shown.selection()->add(c, Point2D(0, 0));
    EXPECT_NEAR(c->getX(), b->getX() + b->getWidth(), 1e-9);
    EXPECT_NEAR(c->getY(), b->getY(), 1e-9);
}

TEST(SelectionMouseListener, DragsWithOtherButtonsMoveNothing) {
    for (int buttons : {RIGHT, MIDDLE, LEFT | RIGHT, 0}) {
        SCOPED_TRACE(buttons);
        DragView shown;
        auto a = shown.member(Rectangle(0, 0, 40, 40));
        shown.select({a}, Point2D(5100, 5100));
        auto frame = shown.selection();
        GwlSelectionMouseListener listener;
        const Point2D press = frame->pointToScreen(Point2D(5, 5));
        listener.onMouseEvent(nullptr, DragView::at(frame, MouseEvent::GLINT_MOUSE_PRESSED, buttons, press));
        listener.onMouseEvent(nullptr, DragView::at(frame, MouseEvent::GLINT_MOUSE_DRAGGED, buttons,
                                                    Point2D(press.x() + 30, press.y() + 30)));
        EXPECT_EQ(a->getLocation(), Point2D(5100, 5100));
        EXPECT_EQ(frame->getLocation(), Point2D(5100, 5100));
    }
}

TEST(SelectionMouseListener, ADestroyedMemberIsSkippedAndTheOthersMove) {
    DragView shown;
    auto a = shown.member(Rectangle(0, 0, 40, 40));
    auto b = shown.member(Rectangle(0, 0, 40, 40));
    auto c = shown.member(Rectangle(0, 0, 40, 40));
    shown.select({a, b, c}, Point2D(5100, 5100));
    shown.view->remove(b);
    b.reset();  // gone: the selection's entry has expired
    ASSERT_EQ(shown.selection()->getSelected().size(), 3u);
    GwlSelectionMouseListener listener;
    listener.moveSelection(shown.selection(), Point2D(7, 3));
    EXPECT_EQ(a->getLocation(), Point2D(5107, 5103));
    EXPECT_EQ(c->getLocation(), Point2D(5187, 5103));
}

TEST(SelectionMouseListener, ADragBeforeAnyPressOrAtAnUnmeasurablePointMovesNothing) {
    DragView shown;
    auto a = shown.member(Rectangle(0, 0, 40, 40));
    shown.select({a}, Point2D(5100, 5100));
    auto frame = shown.selection();
    GwlSelectionMouseListener listener;
    EXPECT_FALSE(std::isfinite(listener.getLastPoint().x()));
    const Point2D start = frame->pointToScreen(Point2D(5, 5));
    listener.onMouseEvent(nullptr, DragView::at(frame, MouseEvent::GLINT_MOUSE_DRAGGED, LEFT, start));
    EXPECT_EQ(a->getLocation(), Point2D(5100, 5100));
    EXPECT_EQ(frame->getLocation(), Point2D(5100, 5100));
    // The next step counts from there.
    listener.onMouseEvent(
        nullptr, DragView::at(frame, MouseEvent::GLINT_MOUSE_DRAGGED, LEFT, Point2D(start.x() + 4, start.y())));
    EXPECT_EQ(a->getLocation(), Point2D(5104, 5100));

    // Not finite displacements are refused outright.
    const double inf = std::numeric_limits<double>::infinity();
    listener.moveSelection(frame, Point2D(inf, 0));
    listener.moveSelection(frame, Point2D(0, std::numeric_limits<double>::quiet_NaN()));
    EXPECT_EQ(a->getLocation(), Point2D(5104, 5100));
    EXPECT_EQ(frame->getFormatter()->getCursor().x(), 5144.0);
}

TEST(SelectionMouseListener, ClicksOnTheFrameGoToTheController) {
    DragView shown;
    auto a = shown.member(Rectangle(0, 0, 40, 40));
    shown.select({a}, Point2D(5100, 5100));
    GwlSelectionMouseListener listener;
    for (int buttons : {RIGHT, LEFT}) {
        listener.onMouseEvent(nullptr,
                              MouseEvent(shown.selection(), Point2D(3, 3), buttons, MouseEvent::GLINT_MOUSE_CLICKED));
    }
    ASSERT_EQ(shown.control->clicks.size(), 2u);
    EXPECT_EQ(shown.control->clicks[0].getButtons(), RIGHT);
    EXPECT_EQ(shown.control->clicks[0].getSource(), shown.selection());
    // Outside a circuit view nothing reaches a controller.
    auto loose = GwlSelection::create();
    listener.onMouseEvent(nullptr, MouseEvent(loose, Point2D(3, 3), RIGHT, MouseEvent::GLINT_MOUSE_CLICKED));
    EXPECT_EQ(shown.control->clicks.size(), 2u);
}

// ---- the hover ---------------------------------------------------------------------------------------

struct HoverCase {
    Point2D viewPosition;
    Point2D expected;
};

TEST(HoverMouseListener, TheMarkerIsCentredUnderThePointerInThePanesCoordinates) {
    for (const HoverCase& row : {HoverCase{{0, 0}, {90, 40}}, HoverCase{{200, 100}, {290, 140}}}) {
        SCOPED_TRACE(row.viewPosition.x());
        DragView shown;
        shown.view->getViewport()->setViewPosition(row.viewPosition);
        auto pin = AComponent::create<Member>();
        pin->setBounds(Rectangle(0, 0, 20, 20));
        shown.view->addComponent(pin, 4.5f, false);
        auto hover = GwlHover::create();
        shown.view->addComponent(hover, 1.0f, false);
        hover->add(pin, Point2D(600, 600));
        ASSERT_EQ(hover->getBounds(), Rectangle(600, 600, 20, 20));
        GwlHoverMouseListener listener;
        listener.setHover(hover);
        // The window's own event: its root is the source.
        auto root = shown.window->getRootPane();
        listener.onMouseEvent(nullptr, MouseEvent(root, Point2D(100, 50), 0, MouseEvent::GLINT_MOUSE_MOVED));
        EXPECT_EQ(hover->getLocation(), row.expected);
        EXPECT_EQ(pin->getLocation(), row.expected);
        // A press or a drag is no move for the hover.
        listener.onMouseEvent(nullptr, MouseEvent(root, Point2D(300, 300), LEFT, MouseEvent::GLINT_MOUSE_DRAGGED));
        listener.onMouseEvent(nullptr, MouseEvent(root, Point2D(300, 300), LEFT, MouseEvent::GLINT_MOUSE_PRESSED));
        EXPECT_EQ(hover->getLocation(), row.expected);

        // Any click drops the marker; its pin stays where it was carried.
        listener.onMouseEvent(nullptr, MouseEvent(root, Point2D(400, 300), RIGHT, MouseEvent::GLINT_MOUSE_CLICKED));
        EXPECT_FALSE(shown.pane()->isChild(hover));
        EXPECT_TRUE(shown.pane()->isChild(pin));
        EXPECT_EQ(pin->getLocation(), row.expected);
        EXPECT_TRUE(shown.control->clicks.empty());
        // Later events find it outside the view and move nothing.
        listener.onMouseEvent(nullptr, MouseEvent(root, Point2D(10, 10), 0, MouseEvent::GLINT_MOUSE_MOVED));
        listener.onMouseEvent(nullptr, MouseEvent(root, Point2D(10, 10), LEFT, MouseEvent::GLINT_MOUSE_CLICKED));
        EXPECT_EQ(pin->getLocation(), row.expected);
        EXPECT_EQ(hover->getLocation(), row.expected);
    }
}

}  // namespace SelectionMouseListenerTest
