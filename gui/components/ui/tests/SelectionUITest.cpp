// ctest-label: subsystem-21
// The delegates of the selection, the hover and the circuit view as the plug-in's look and feel
// installs them on a view in a headless window: the frame drawn filled then stroked, the vertical
// formatter given to the selection, the three-entry menu opened by a right click on the frame,
// flipping between row and column from the frame's corner, packing the visible members into a
// packet centred on the frame, removing through the controller in the selection's order; the
// hover following the window's pointer, also outside the view, until a click drops it; and the
// background listener and help text on the view's content pane.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "gui/GwlControl.h"
#include "gui/components/Formatters.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlComponent.h"
#include "gui/components/GwlFlag.h"
#include "gui/components/GwlPacket.h"
#include "gui/components/GwlSelection.h"
#include "gui/components/ui/GwlCircuidViewUI.h"
#include "gui/components/ui/GwlLookAndFeel.h"
#include "gui/components/ui/GwlSelectionMouseListener.h"
#include "gui/components/ui/GwlSelectionUI.h"
#include "gui/testing/LookedCircuit.h"
#include "gui/testing/MenuEntries.h"
#include "gui/testing/RecordingControl.h"
#include "tarsel/glint/components/AContainer.h"
#include "tarsel/glint/components/Label.h"
#include "tarsel/glint/components/PopupMenu.h"
#include "tarsel/glint/components/RootPane.h"
#include "tarsel/glint/components/Viewport.h"
#include "tarsel/glint/components/windowImpl/AWindowImpl.h"
#include "tarsel/glint/components/windowImpl/HeadlessBackend.h"
#include "tarsel/glint/testing/RecordingDrawContext.h"

namespace SelectionUITest {

using namespace std::chrono_literals;
using gwl::gui::components::GwlCircuidView;
using gwl::gui::components::GwlComponent;
using gwl::gui::components::GwlFlag;
using gwl::gui::components::GwlHover;
using gwl::gui::components::GwlPacket;
using gwl::gui::components::GwlSelection;
using gwl::gui::components::HorizontalFormatter;
using gwl::gui::components::VerticalFormatter;
using gwl::gui::components::ui::GwlCircuidViewUI;
using gwl::gui::components::ui::GwlHoverUI;
using gwl::gui::components::ui::GwlSelectionUI;
using tarsel::glint::Point2D;
using tarsel::glint::Rectangle;
using tarsel::glint::components::AComponent;
using tarsel::glint::components::PopupMenu;
using tarsel::glint::components::events::MouseEvent;

/// A circuit component standing for a node of the selection.
struct SelectedNode : GwlComponent {};

/// The plug-in's look and feel on a window of 1000 × 700 whose corner holds an 800 × 600 view.
struct LookedView : gwl::gui::testkit::LookedCircuit {
    // The window is wider and taller than the view it holds, so a strip to the right of x = 800
    // and one below y = 600 lie in the window but outside the view. The hover test needs such a
    // spot at (900, 650).
    LookedView() : LookedCircuit(gwl::gui::testkit::SkinRig::Skins::None, Rectangle(0, 0, 1000, 700)) {}

    std::shared_ptr<GwlSelection> selection() const { return view->getSelection(); }
    // The cast gives null when the selection's delegate is of another type. The first test asserts
    // that it is not null; the later ones dereference the result directly.
    std::shared_ptr<GwlSelectionUI> selectionUI() const {
        return std::dynamic_pointer_cast<GwlSelectionUI>(selection()->getUI());
    }
    std::shared_ptr<tarsel::glint::components::AContainer> pane() const { return view->getContentPane(); }

    // The node gets a size but no place: its location comes from the formatter once the node is
    // added to the selection. It must already be a child of the view by then, as it is here.
    std::shared_ptr<SelectedNode> node(double width, double height) {
        auto made = AComponent::create<SelectedNode>();
        made->setSize(width, height);
        view->addComponent(made, 4.0f, false);
        return made;
    }
    // The menu is fetched again at each call, so a test may choose several entries in a row. A
    // missing entry is reported with its text, but the test goes on.
    void choose(const std::string& text) const {
        EXPECT_TRUE(gwl::gui::testkit::chooseEntry(selection()->getComponentPopupMenu(), text)) << text;
    }
};

TEST(SelectionUI, TheLookAndFeelGivesViewSelectionAndHoverTheirDelegates) {
    LookedView shown;
    auto viewUI = std::dynamic_pointer_cast<GwlCircuidViewUI>(shown.view->getUI());
    ASSERT_TRUE(viewUI);
    EXPECT_EQ(shown.pane()->getTooltipText(), "Use the contextmenu.");
    auto ui = shown.selectionUI();
    ASSERT_TRUE(ui);
    EXPECT_FALSE(std::dynamic_pointer_cast<GwlHoverUI>(shown.selection()->getUI()));
    ASSERT_TRUE(ui->getVerticalFormatter() && ui->getHorizontalFormatter());
    // Identity is compared, not the class: the selection must hold the very formatter the delegate
    // owns, since flipping later switches between the delegate's two instances.
    EXPECT_EQ(shown.selection()->getFormatter(),
              std::static_pointer_cast<gwl::gui::components::IFormatter>(ui->getVerticalFormatter()));
    EXPECT_EQ(ui->getSelectedStyle().getStrokeWidth(), 4.0);  // "GwlSelection.selectedStyle"
    EXPECT_TRUE(ui->getMouseListener());

    // The background listener hears the pane: a left press shows the rubber band.
    const MouseEvent press(shown.pane(), Point2D(5200, 5200), MouseEvent::BUTTON_LEFT, MouseEvent::GLINT_MOUSE_PRESSED);
    // The event goes straight to the pane's listeners, without the window's pointer handling, so
    // this checks only that the delegate has registered its listener there.
    shown.pane()->mouseEvents().notifyListeners(shown.pane().get(), press);
    EXPECT_TRUE(viewUI->getListener().getBand()->isVisible());
    EXPECT_TRUE(shown.pane()->isChild(viewUI->getListener().getBand()));

    auto hover = GwlHover::create();
    shown.view->addComponent(hover, 1.0f, false);
    EXPECT_TRUE(std::dynamic_pointer_cast<GwlHoverUI>(hover->getUI()));
}

TEST(SelectionUI, TheFrameIsFilledThenStrokedOverTheSelectionsBounds) {
    LookedView shown;
    auto a = shown.node(40, 30);
    shown.selection()->add(a, Point2D(5100, 5100));
    tarsel::glint::testing::RecordingDrawContext context;
    // The context lives on the stack, so the shared pointer gets a deleter that does nothing. With
    // the default one the context would be deleted as if it had come from the heap.
    auto recorded = std::shared_ptr<tarsel::glint::IDrawContext>(&context, [](auto*) {});
    shown.selectionUI()->paint(recorded, shown.selection());
    // The frame is painted in the selection's own coordinates: although the member lies at (5100,
    // 5100), the rectangle starts at (0, 0) and has the size of the single member, 40 by 30. The
    // context formats the numbers itself, so the text matches what it records.
    const std::string frame = "rect(" + context.text(Rectangle(0, 0, 40, 30)) + ")";
    const int first = context.indexOf(frame);
    ASSERT_GE(first, 0);
    const int fill = context.indexOf("fill()", first);
    // Each search starts where the previous one ended. Starting at the fill skips the first
    // rectangle, so a frame outlined once and then both filled and stroked would not pass.
    const int second = context.indexOf(frame, fill);
    ASSERT_GT(fill, first);
    ASSERT_GT(second, fill);
    EXPECT_GT(context.indexOf("stroke()", second), second);
}

TEST(SelectionUI, ARightClickOnTheFrameOpensTheThreeEntryMenuAndALeftDragMovesTheGroup) {
    LookedView shown;
    gwl::gui::GwlControl::install(nullptr);  // the real controller opens menus
    auto a = shown.node(40, 40), b = shown.node(40, 40);
    shown.selection()->add(a, Point2D(5100, 5100));
    // The corner counts only for the first member. This one is given (0, 0) and still lands to the
    // right of the first, at (5140, 5100).
    shown.selection()->add(b, Point2D(0, 0));
    auto frame = shown.selection();
    const auto send = [&](int type, int buttons, const Point2D& local) {
        frame->mouseEvents().notifyListeners(frame.get(), MouseEvent(frame, local, buttons, type));
    };
    send(MouseEvent::GLINT_MOUSE_CLICKED, MouseEvent::BUTTON_RIGHT, Point2D(10, 10));
    shown.screen.pump().advance(100ms);  // the popup's window opens
    auto menu = frame->getComponentPopupMenu();
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menu->isPopupVisible());
    EXPECT_EQ(gwl::gui::testkit::menuEntries(menu),
              (std::vector<std::string>{"flip orientation", "pack items", "remove items"}));
    // A left click on the frame closes the open menu. This comes before the drag, so that the
    // press below starts with no popup showing.
    send(MouseEvent::GLINT_MOUSE_CLICKED, MouseEvent::BUTTON_LEFT, Point2D(10, 10));
    shown.screen.pump().advance(100ms);
    EXPECT_FALSE(menu->isPopupVisible());

    send(MouseEvent::GLINT_MOUSE_PRESSED, MouseEvent::BUTTON_LEFT, Point2D(10, 10));
    // Both points are local to the frame, which has not moved since the press, so the move is (30
    // - 10, 5 - 10) = (20, -5). That takes the first node from (5100, 5100) to (5120, 5095) and
    // the second from x = 5140 to 5160.
    send(MouseEvent::GLINT_MOUSE_DRAGGED, MouseEvent::BUTTON_LEFT, Point2D(30, 5));
    EXPECT_EQ(a->getLocation(), Point2D(5120, 5095));
    EXPECT_EQ(b->getLocation(), Point2D(5160, 5095));
    EXPECT_EQ(frame->getLocation(), Point2D(5120, 5095));
}

TEST(SelectionUI, FlippingTwiceLaysTheMembersOutInAColumnThenInARowAgainFromTheCorner) {
    LookedView shown;
    auto a = shown.node(40, 30), b = shown.node(20, 50), c = shown.node(30, 10);
    for (const auto& n : {a, b, c}) shown.selection()->add(n, Point2D(5100, 5200));
    // The vertical formatter yields the row: the widths 40, 20 and 30 put the nodes at x = 5100,
    // 5140 and 5160, and the frame is 90 wide and as high as the tallest node, 50.
    const auto row = [&] {
        EXPECT_EQ(a->getLocation(), Point2D(5100, 5200));
        EXPECT_EQ(b->getLocation(), Point2D(5140, 5200));
        EXPECT_EQ(c->getLocation(), Point2D(5160, 5200));
        EXPECT_EQ(shown.selection()->getBounds(), Rectangle(5100, 5200, 90, 50));
    };
    row();
    shown.choose("flip orientation");
    EXPECT_EQ(shown.selection()->getFormatter(), std::static_pointer_cast<gwl::gui::components::IFormatter>(
                                                     shown.selectionUI()->getHorizontalFormatter()));
    // The horizontal formatter yields the column: the heights 30, 50 and 10 put the nodes at y =
    // 5200, 5230 and 5280. The frame is then as wide as the widest node, 40, and 90 high, with its
    // corner unmoved.
    EXPECT_EQ(a->getLocation(), Point2D(5100, 5200));
    EXPECT_EQ(b->getLocation(), Point2D(5100, 5230));
    EXPECT_EQ(c->getLocation(), Point2D(5100, 5280));
    EXPECT_EQ(shown.selection()->getBounds(), Rectangle(5100, 5200, 40, 90));
    EXPECT_TRUE(shown.selection()->isVisible());
    EXPECT_EQ(shown.selection()->getSelected().size(), 3u);
    shown.choose("flip orientation");
    row();

    // A formatter the delegate did not make flips to the vertical one.
    auto foreign = std::make_shared<HorizontalFormatter>();
    // Two flips have brought back the delegate's vertical formatter, and this replaces it with an
    // instance the delegate does not know. The next flip must end at the delegate's own vertical
    // one, and the row must start from the same corner.
    shown.selection()->setFormatter(foreign);
    shown.choose("flip orientation");
    EXPECT_EQ(shown.selection()->getFormatter(),
              std::static_pointer_cast<gwl::gui::components::IFormatter>(shown.selectionUI()->getVerticalFormatter()));
    row();
}

TEST(SelectionUI, PackingKeepsHiddenMembersOutAndCentresThePacketOnTheFrame) {
    struct Case {
        // The number of nodes selected, hidden one included. The packet's name and item count
        // cover only the visible ones, so three members with one hidden give "Packet [2 items]".
        int members;
        int hidden;  // index of a hidden member, -1 for none
        std::string name;
    };
    for (const Case& row :
         {Case{3, 1, "Packet [2 items]"}, Case{1, -1, "Packet [1 items]"}, Case{3, -1, "Packet [3 items]"}}) {
        SCOPED_TRACE(row.name);
        LookedView shown;
        std::vector<std::shared_ptr<SelectedNode>> nodes;
        // The heights differ, 30, 40 and 50, while each width is 40. With three visible members
        // the frame is 120 by 50 at (5100, 5200), so the packet must be centred on (5160, 5225).
        for (int i = 0; i < row.members; ++i) nodes.push_back(shown.node(40, 30 + 10 * i));
        for (const auto& n : nodes) shown.selection()->add(n, Point2D(5100, 5200));
        if (row.hidden >= 0) nodes[static_cast<std::size_t>(row.hidden)]->setVisible(false);
        // The frame and the child count are taken before packing, because packing empties and
        // hides the selection.
        const Rectangle frame = shown.selection()->getBounds();
        const std::size_t before = shown.pane()->getComponents().size();

        shown.choose("pack items");
        EXPECT_TRUE(shown.selection()->getSelected().empty());
        EXPECT_FALSE(shown.selection()->isVisible());
        // The members stay children of the pane and are merely hidden, so the count grows by
        // exactly two. Had packing removed them, the sum would differ.
        ASSERT_EQ(shown.pane()->getComponents().size(), before + 2);  // the packet and its flag
        std::shared_ptr<GwlPacket> packet;
        std::shared_ptr<GwlFlag> flag;
        for (const auto& child : shown.pane()->getComponents()) {
            if (auto p = std::dynamic_pointer_cast<GwlPacket>(child.lock())) packet = p;
            if (auto f = std::dynamic_pointer_cast<GwlFlag>(child.lock())) flag = f;
        }
        ASSERT_TRUE(packet && flag);
        EXPECT_EQ(packet->getName(), row.name);
        EXPECT_EQ(packet->getItemCount(), static_cast<std::size_t>(row.members - (row.hidden >= 0 ? 1 : 0)));
        EXPECT_EQ(flag->getTarget(), packet);
        EXPECT_EQ(GwlCircuidView::zOf(packet, 0), 4.0f);
        EXPECT_EQ(GwlCircuidView::zOf(flag, 0), 1.0f);
        EXPECT_GT(packet->getWidth(), 0.0);  // its delegate sized it
        // The centre can be right only if the packet had its size when it was placed: one
        // positioned while still empty and sized afterwards would have its corner, not its middle,
        // on the frame's centre.
        EXPECT_DOUBLE_EQ(packet->getX() + packet->getWidth() * 0.5, frame.x + frame.width * 0.5);
        EXPECT_DOUBLE_EQ(packet->getY() + packet->getHeight() * 0.5, frame.y + frame.height * 0.5);
        // A member that was hidden from the start is hidden afterwards too, so visibility cannot
        // tell what was packed. The item count above does that.
        for (const auto& n : nodes) EXPECT_FALSE(n->isVisible());
    }
}

TEST(SelectionUI, RemoveItemsAsksTheControllerOncePerMemberInOrderThenClears) {
    LookedView shown;
    gwl::gui::testkit::RecordedControl recorded;
    auto a = shown.node(40, 30), b = shown.node(20, 50), c = shown.node(30, 10);
    // The order of adding, c, a, b, differs from the order in which the nodes were made and put in
    // the view, so the removals below can match only if they follow the selection's list.
    for (const auto& n : {c, a, b}) shown.selection()->add(n, Point2D(5100, 5200));
    auto plain = AComponent::create<tarsel::glint::components::Label>();  // no circuit component: skipped
    shown.view->addComponent(plain, 4.0f, false);
    // Pushed straight into the list, past add(), so the formatter never places it. The list now
    // has four entries, of which three lead to a removal, and clearing must drop the fourth as
    // well.
    shown.selection()->getSelected().push_back(plain);
    shown.choose("remove items");
    const auto& removals = recorded.control->removals;
    ASSERT_EQ(removals.size(), 3u);
    EXPECT_EQ(removals[0].component, c);
    EXPECT_EQ(removals[1].component, a);
    EXPECT_EQ(removals[2].component, b);
    for (const auto& removal : removals) EXPECT_EQ(removal.view, shown.view);
    EXPECT_TRUE(shown.selection()->getSelected().empty());
    EXPECT_FALSE(shown.selection()->isVisible());
}

TEST(SelectionUI, TheMenusActionsDoNothingOnceTheirSelectionIsGone) {
    LookedView shown;
    gwl::gui::testkit::RecordedControl recorded;
    auto loose = GwlSelection::create();
    auto ui = GwlSelectionUI::create();
    // This selection is in no view, so its delegate is made and installed by hand to give it a
    // menu.
    ui->installUI(loose);
    auto menu = loose->getComponentPopupMenu();
    ASSERT_TRUE(menu);
    auto a = shown.node(40, 30);
    // The member itself lies in a real view; only the selection does not. An action that took the
    // view from the member instead of from the selection would hide or remove it here.
    loose->getSelected().push_back(a);
    // Outside any circuit view nothing is packed or removed.
    const auto chooseAll = [&menu] {
        // The result of choosing is ignored, as only the effects matter. The menu is held by the
        // test, so it can still be used after the selection's pointer has been reset.
        for (const std::string& text : gwl::gui::testkit::menuEntries(menu)) gwl::gui::testkit::chooseEntry(menu, text);
    };
    chooseAll();
    EXPECT_TRUE(recorded.control->removals.empty());
    EXPECT_TRUE(a->isVisible());
    loose.reset();
    chooseAll();
    EXPECT_TRUE(recorded.control->removals.empty());
}

TEST(HoverUI, TheHoverFollowsThePointerAnywhereInTheWindowUntilAClickDropsIt) {
    LookedView shown;
    gwl::gui::testkit::RecordedControl recorded;
    auto pin = shown.node(20, 20);
    auto hover = GwlHover::create();
    shown.view->addComponent(hover, 1.0f, false);
    hover->add(pin, Point2D(5600, 5600));
    hover->setVisible(true);
    // The view sits at the window's corner, so a window point becomes a pane point by adding the
    // view position.
    const Point2D position = shown.view->getViewport()->getViewPosition();
    auto backend = shown.screen.headless();
    backend->movePointerTo(shown.handle(), 300, 200);
    shown.screen.pump().advance(20ms);
    // The marker takes the pin's size, 20 by 20, and is centred under the pointer, hence 300 - 10
    // = 290 and 200 - 10 = 190.
    EXPECT_EQ(hover->getLocation(), Point2D(position.x() + 290, position.y() + 190));
    // Outside the view, over the window's free part.
    backend->movePointerTo(shown.handle(), 900, 650);
    shown.screen.pump().advance(20ms);
    // The pointer is beyond the view's 800 by 600, yet the marker follows to 900 - 10 and 650 -
    // 10. The moves must therefore be heard at the window, not at the view or its pane.
    EXPECT_EQ(hover->getLocation(), Point2D(position.x() + 890, position.y() + 640));
    EXPECT_EQ(pin->getLocation(), hover->getLocation());

    // Press and release at an unchanged pointer position make the click that drops the marker. The
    // pin stays a child of the pane.
    backend->pressButton(MouseEvent::BUTTON_LEFT);
    backend->releaseButton(MouseEvent::BUTTON_LEFT);
    shown.screen.pump().advance(20ms);
    EXPECT_FALSE(shown.pane()->isChild(hover));
    EXPECT_TRUE(shown.pane()->isChild(pin));
    const Point2D dropped = pin->getLocation();
    std::weak_ptr<GwlHover> gone = hover;
    hover.reset();
    // The pane has let go of the hover and the test's own pointer is reset, so a listener still
    // owning it would show up here. The move that follows checks that nothing goes on carrying the
    // pin.
    EXPECT_TRUE(gone.expired());  // nothing else keeps a dropped hover
    backend->movePointerTo(shown.handle(), 100, 100);
    shown.screen.pump().advance(20ms);
    EXPECT_EQ(pin->getLocation(), dropped);
}

}  // namespace SelectionUITest
