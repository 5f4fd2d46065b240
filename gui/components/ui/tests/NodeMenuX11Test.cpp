// ctest-label: subsystem-20
// The editor without skins on a private Xvfb, nested in an X window at the screen's corner: a real
// right click (XTest) on an input switch's node opens its menu at the pointer, and choosing
// "add input" gives a new pin that follows the pointer until the next click. Skips without Xvfb or
// XTest.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>

#include "gui/GwlComponentFactory.h"
#include "gui/GwlControl.h"
#include "gui/components/GridwellEditor.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlIO.h"
#include "gui/components/GwlProcessorNode.h"
#include "gui/components/GwlSelection.h"
#include "gui/testing/EditorRig.h"
#include "gui/testing/PointerJourney.h"
#include "tarsel/glint/components/MenuItem.h"
#include "tarsel/glint/components/PopupMenu.h"
#include "tarsel/glint/components/Window.h"

namespace {

using namespace std::chrono_literals;
using gwl::gui::components::GwlHover;
using gwl::gui::components::GwlIO;
using gwl::gui::components::GwlProcessorNode;
using gwl::gui::testkit::EditorRig;
using gwl::gui::testkit::PointerJourney;
using tarsel::glint::Point2D;
using tarsel::glint::components::MenuItem;

// Each stage relies on the state left by the one before it, so the preconditions are ASSERTs that
// end the test, while plain observations are EXPECTs that let it go on.
TEST(NodeMenuOnXvfb, ARightClickOpensTheNodesMenuAndAddInputGivesAPinThatFollowsThePointer) {
    // No skins: the style folder holds the background only.
    EditorRig editorRig(EditorRig::Screen::Xvfb);
    // GTEST_SKIP returns from the test body, so nothing below runs without a screen.
    if (!editorRig.unavailable().empty()) GTEST_SKIP() << editorRig.unavailable();
    auto& rig = editorRig.screen;
    PointerJourney pointer(rig);
    ASSERT_EQ(editorRig.open(), 1);
    auto& editor = editorRig.editor();
    ASSERT_TRUE(editor.isOpen());
    // The predicate is never true, so this pumps events for the full 300 ms and its result means
    // nothing.
    rig.pumpUntil([] { return false; }, 300ms, 10ms);

    const auto view = editor.getCurrentView();
    auto& factory = gwl::gui::components::GwlComponentFactory::instance(view);
    auto node = std::dynamic_pointer_cast<GwlProcessorNode>(factory.getProcessorCreator("internal.InputSwitch")(view));
    ASSERT_TRUE(node);
    gwl::gui::GwlControl::instance(view)->addProcessor(view, node);
    view->getSelection()->clearSelection();
    rig.pumpUntil([] { return false; }, 200ms, 10ms);

    // Taken only after the pumping above, in screen coordinates, because both the pointer and the
    // popup window's bounds are compared in them.
    const Point2D centre = node->pointToScreen(Point2D(node->getWidth() / 2, node->getHeight() / 2));
    pointer.moveTo(centre);
    pointer.press(PointerJourney::Button::Right);
    pointer.release(PointerJourney::Button::Right);
    auto menu = node->getComponentPopupMenu();
    ASSERT_TRUE(menu);
    // The click travels through the X server, so the menu may appear some turns of the loop later;
    // 3 s is only the upper limit.
    EXPECT_TRUE(rig.pumpUntil([&] { return menu->isPopupVisible(); }, 3s, 10ms));
    ASSERT_TRUE(menu->getPopupWindow());
    const auto bounds = menu->getPopupWindow()->getWindowBounds();
    // A window sits on whole pixels, but half of an odd width ends in .5, hence the tolerance of
    // one pixel.
    EXPECT_NEAR(bounds.x, centre.x(), 1.0);
    EXPECT_NEAR(bounds.y, centre.y(), 1.0);

    std::shared_ptr<MenuItem> addInput;
    // The children are held weakly: an expired one, or one that is not a MenuItem, casts to null
    // and is skipped.
    for (const auto& child : menu->getComponents())
        if (auto item = std::dynamic_pointer_cast<MenuItem>(child.lock()))
            if (item->getText() == "add input") addInput = item;
    ASSERT_TRUE(addInput);
    // Counted before the click, so that exactly one more input proves the choice worked and back()
    // is the new pin.
    const std::size_t inputs = node->getInputs().size();
    pointer.click(PointerJourney::centreOf(addInput));
    ASSERT_TRUE(rig.pumpUntil([&] { return node->getInputs().size() == inputs + 1; }, 3s, 10ms));
    std::shared_ptr<GwlIO> pin = node->getInputs().back();
    // A GwlHover on the content pane serves as the sign that the pin is still being carried:
    // expected after the menu choice, gone after the drop.
    const auto hoverOnPane = [&] {
        for (const auto& child : view->getContentPane()->getComponents())
            if (std::dynamic_pointer_cast<GwlHover>(child.lock())) return true;
        return false;
    };
    EXPECT_TRUE(hoverOnPane());

    // Computed afresh at each call, since the pin moves between calls.
    const auto pinCentre = [&] { return pin->pointToScreen(Point2D(pin->getWidth() / 2, pin->getHeight() / 2)); };
    const Point2D target(420, 330);
    rig.movePointer(target);
    EXPECT_TRUE(rig.pumpUntil(
        [&] {
            // Both axes must be less than a pixel off: a centre at 420.5 passes, one at 421 does
            // not.
            const Point2D c = pinCentre();
            return std::abs(c.x() - target.x()) < 1.0 && std::abs(c.y() - target.y()) < 1.0;
        },
        3s, 10ms))
        << "the pin follows the pointer";
    rig.pressLeft();
    rig.releaseLeft();
    EXPECT_TRUE(rig.pumpUntil([&] { return !hoverOnPane(); }, 3s, 10ms));
    // Read once the hover has gone and before the pointer moves again.
    const Point2D dropped = pinCentre();
    rig.movePointer(Point2D(200, 150));
    // That nothing happens cannot be awaited by a condition, so a pin still following gets 200 ms
    // to give itself away.
    rig.pumpUntil([] { return false; }, 200ms, 10ms);
    EXPECT_EQ(pinCentre(), dropped) << "the dropped pin stays";
}

}  // namespace
