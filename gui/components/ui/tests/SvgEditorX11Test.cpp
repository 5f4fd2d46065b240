// ctest-label: subsystem-21
// unity-build: off (Xlib's Window would meet the toolkit's under other files' using-directives)
// The editor with our skins on a private Xvfb, nested in an X window at the screen's corner: the
// real pointer (XTest) over the entry's core fades its corona in on screen, and a drag from the
// entry's core to the exit's core wires the two in the model. Skips without Xvfb or XTest.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>

#include "gui/ControllerMap.h"
#include "gui/components/GridwellEditor.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlConnection.h"
#include "gui/components/GwlIO.h"
#include "gui/components/ui/AGwlDualUI.h"
#include "gui/components/ui/GwlSvgIOUI.h"
#include "gui/testing/ShellHost.h"
#include "gui/testing/SkinRig.h"
#include "platform/vst2/AudioEffect.h"
#include "processing/ModelObject.h"
#include "tarsel/glint/components/AContainer.h"
#include "tarsel/glint/components/testing/WindowRig.h"
#include "tarsel/glint/components/testing/XvfbServer.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using namespace std::chrono_literals;
using gwl::gui::components::GridwellEditor;
using gwl::gui::components::GwlCircuidView;
using tarsel::glint::Point2D;
using tarsel::glint::components::testing::WindowRig;
using EntryPin = gwl::gui::components::GwlConcreteIO<gwl::gui::components::ioTypes::Entry>;
using ExitPin = gwl::gui::components::GwlConcreteIO<gwl::gui::components::ioTypes::Exit>;

template <class T>
std::shared_ptr<T> firstOf(const std::shared_ptr<GwlCircuidView>& view) {
    for (const auto& child : view->getContentPane()->getComponents())
        if (auto found = std::dynamic_pointer_cast<T>(child.lock())) return found;
    return nullptr;
}

/// The colour (0xRRGGBB) the screen shows at a point.
std::uint32_t screenPixel(Display* display, const Point2D& at) {
    XSync(display, False);
    XImage* image = XGetImage(display, DefaultRootWindow(display), static_cast<int>(at.x()), static_cast<int>(at.y()),
                              1, 1, AllPlanes, ZPixmap);
    if (!image) return 0xffffffffu;
    const auto value = static_cast<std::uint32_t>(XGetPixel(image, 0, 0)) & 0xffffffu;
    XDestroyImage(image);
    return value;
}

/// The point of a component on the screen (the editor lies at the screen's corner).
Point2D onScreen(const std::shared_ptr<tarsel::glint::components::AComponent>& component, const Point2D& local) {
    return component->pointToScreen(local);
}

TEST(SkinnedEditorOnXvfb, ThePointerFadesACoronaInAndADragWiresEntryAndExit) {
    WindowRig rig(WindowRig::Screen::Xvfb);
    if (!rig.unavailable().empty()) GTEST_SKIP() << rig.unavailable();
    Display* x = rig.server()->display();
    gwl::gui::testkit::ShellHost host;
    host.start();
    gwl::gui::testkit::SkinRig skins;

    const ::Window foreign = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 800, 600, 0, 0, 0);
    XMapWindow(x, foreign);
    XSync(x, False);
    ASSERT_EQ(host.dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(static_cast<std::uintptr_t>(foreign))), 1);
    auto& editor = dynamic_cast<GridwellEditor&>(*AudioEffect::of(host.effect())->getEditor());
    ASSERT_TRUE(editor.isOpen());
    rig.pumpUntil([] { return false; }, 300ms, 10ms);

    const auto view = editor.getCurrentView();
    auto entry = firstOf<EntryPin>(view);
    auto exit = firstOf<ExitPin>(view);
    ASSERT_TRUE(entry && exit);
    const auto dual = std::dynamic_pointer_cast<gwl::gui::components::ui::AGwlDualUI>(entry->getUI());
    ASSERT_TRUE(dual);
    ASSERT_TRUE(std::dynamic_pointer_cast<gwl::gui::components::ui::GwlSvgIOUI>(dual->getCurrentUI()))
        << "the entry is drawn from our skin";

    // Our entry: 48 × 48, the core of radius 17 around the centre, the corona out to 23.
    const Point2D centre = onScreen(entry, entry->getLocalCenter());
    const Point2D onRing(centre.x() + 20, centre.y());
    rig.movePointer(Point2D(centre.x() + 200, centre.y() + 200));
    rig.pumpUntil([] { return false; }, 200ms, 10ms);
    const std::uint32_t before = screenPixel(x, onRing);
    rig.movePointer(centre);
    rig.pumpUntil([] { return false; }, 400ms, 10ms);
    const std::uint32_t faded = screenPixel(x, onRing);
    EXPECT_NE(faded, before) << std::hex << before;
    EXPECT_GT((faded >> 16) & 0xff, (before >> 16) & 0xff)
        << std::hex << before << " " << faded << ": the yellow corona shows";

    // A drag from the entry's core to the exit's core.
    const Point2D target = onScreen(exit, exit->getLocalCenter());
    rig.pressLeft();
    rig.pumpUntil([] { return false; }, 100ms, 10ms);
    for (int step = 1; step <= 4; ++step) {
        rig.movePointer(Point2D(centre.x() + (target.x() - centre.x()) * step / 4,
                                centre.y() + (target.y() - centre.y()) * step / 4));
        rig.pumpUntil([] { return false; }, 80ms, 10ms);
    }
    rig.releaseLeft();
    std::shared_ptr<gwl::gui::components::GwlConnection> wire;
    EXPECT_TRUE(rig.pumpUntil(
        [&] { return static_cast<bool>(wire = firstOf<gwl::gui::components::GwlConnection>(view)); }, 3s, 10ms));
    ASSERT_TRUE(wire);
    EXPECT_TRUE(gwl::gui::getModelObject<gwl::processing::ModelObject>(view, wire)) << "the wire is in the model";

    host.dispatch(effEditClose);
    rig.pumpUntil([] { return false; }, 200ms, 10ms);
    XDestroyWindow(x, foreign);
    XSync(x, False);
}

}  // namespace
