// ctest-label: subsystem-20
// unity-build: off (Xlib's Window would meet the toolkit's under other files' using-directives)
// The editor without skins on a private Xvfb, nested in an X window at the screen's corner: a real
// right click (XTest) on an input switch's node opens its menu at the pointer, and choosing
// "add input" gives a new pin that follows the pointer until the next click. Skips without Xvfb or
// XTest.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>

#include "gui/GwlComponentFactory.h"
#include "gui/GwlControl.h"
#include "gui/components/GridwellEditor.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlIO.h"
#include "gui/components/GwlProcessorNode.h"
#include "gui/components/GwlSelection.h"
#include "gui/testing/ShellHost.h"
#include "gui/testing/SkinRig.h"
#include "platform/vst2/AudioEffect.h"
#include "tarsel/glint/components/MenuItem.h"
#include "tarsel/glint/components/PopupMenu.h"
#include "tarsel/glint/components/Window.h"
#include "tarsel/glint/components/testing/WindowRig.h"
#include "tarsel/glint/components/testing/XvfbServer.h"

#include <X11/Xlib.h>
// Xlib's macro would stand for the skin rig's choice of no skins.
#undef None

namespace {

using namespace std::chrono_literals;
using gwl::gui::components::GridwellEditor;
using gwl::gui::components::GwlHover;
using gwl::gui::components::GwlIO;
using gwl::gui::components::GwlProcessorNode;
using tarsel::glint::Point2D;
using tarsel::glint::components::MenuItem;
using tarsel::glint::components::testing::WindowRig;

constexpr unsigned int rightButton = 3;

TEST(NodeMenuOnXvfb, ARightClickOpensTheNodesMenuAndAddInputGivesAPinThatFollowsThePointer) {
    WindowRig rig(WindowRig::Screen::Xvfb);
    if (!rig.unavailable().empty()) GTEST_SKIP() << rig.unavailable();
    Display* x = rig.server()->display();
    gwl::gui::testkit::ShellHost host;
    host.start();
    gwl::gui::testkit::SkinRig skins(gwl::gui::testkit::SkinRig::Skins::None);

    const ::Window foreign = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 800, 600, 0, 0, 0);
    XMapWindow(x, foreign);
    XSync(x, False);
    ASSERT_EQ(host.dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(static_cast<std::uintptr_t>(foreign))), 1);
    auto& editor = dynamic_cast<GridwellEditor&>(*AudioEffect::of(host.effect())->getEditor());
    ASSERT_TRUE(editor.isOpen());
    rig.pumpUntil([] { return false; }, 300ms, 10ms);

    const auto view = editor.getCurrentView();
    auto& factory = gwl::gui::components::GwlComponentFactory::instance(view);
    auto node = std::dynamic_pointer_cast<GwlProcessorNode>(factory.getProcessorCreator("internal.InputSwitch")(view));
    ASSERT_TRUE(node);
    gwl::gui::GwlControl::instance(view)->addProcessor(view, node);
    view->getSelection()->clearSelection();
    rig.pumpUntil([] { return false; }, 200ms, 10ms);

    const Point2D centre = node->pointToScreen(Point2D(node->getWidth() / 2, node->getHeight() / 2));
    rig.movePointer(centre);
    rig.pumpUntil([] { return false; }, 100ms, 10ms);
    ASSERT_TRUE(rig.server()->button(rightButton, true));
    rig.server()->button(rightButton, false);
    auto menu = node->getComponentPopupMenu();
    ASSERT_TRUE(menu);
    EXPECT_TRUE(rig.pumpUntil([&] { return menu->isPopupVisible(); }, 3s, 10ms));
    ASSERT_TRUE(menu->getPopupWindow());
    const auto bounds = menu->getPopupWindow()->getWindowBounds();
    EXPECT_NEAR(bounds.x, centre.x(), 1.0);
    EXPECT_NEAR(bounds.y, centre.y(), 1.0);

    std::shared_ptr<MenuItem> addInput;
    for (const auto& child : menu->getComponents())
        if (auto item = std::dynamic_pointer_cast<MenuItem>(child.lock()))
            if (item->getText() == "add input") addInput = item;
    ASSERT_TRUE(addInput);
    const std::size_t inputs = node->getInputs().size();
    rig.movePointer(addInput->pointToScreen(Point2D(addInput->getWidth() / 2, addInput->getHeight() / 2)));
    rig.pumpUntil([] { return false; }, 100ms, 10ms);
    rig.pressLeft();
    rig.releaseLeft();
    ASSERT_TRUE(rig.pumpUntil([&] { return node->getInputs().size() == inputs + 1; }, 3s, 10ms));
    std::shared_ptr<GwlIO> pin = node->getInputs().back();
    const auto hoverOnPane = [&] {
        for (const auto& child : view->getContentPane()->getComponents())
            if (std::dynamic_pointer_cast<GwlHover>(child.lock())) return true;
        return false;
    };
    EXPECT_TRUE(hoverOnPane());

    const auto pinCentre = [&] { return pin->pointToScreen(Point2D(pin->getWidth() / 2, pin->getHeight() / 2)); };
    const Point2D target(420, 330);
    rig.movePointer(target);
    EXPECT_TRUE(rig.pumpUntil(
        [&] {
            const Point2D c = pinCentre();
            return std::abs(c.x() - target.x()) < 1.0 && std::abs(c.y() - target.y()) < 1.0;
        },
        3s, 10ms))
        << "the pin follows the pointer";
    rig.pressLeft();
    rig.releaseLeft();
    EXPECT_TRUE(rig.pumpUntil([&] { return !hoverOnPane(); }, 3s, 10ms));
    const Point2D dropped = pinCentre();
    rig.movePointer(Point2D(200, 150));
    rig.pumpUntil([] { return false; }, 200ms, 10ms);
    EXPECT_EQ(pinCentre(), dropped) << "the dropped pin stays";

    host.dispatch(effEditClose);
    rig.pumpUntil([] { return false; }, 200ms, 10ms);
    XDestroyWindow(x, foreign);
    XSync(x, False);
}

}  // namespace
