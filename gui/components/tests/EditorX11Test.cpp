// ctest-label: subsystem-17
// unity-build: off (Xlib's Window would meet the toolkit's under other files' using-directives)
// The editor on a private Xvfb, nested in an X window of another program as a Linux host gives
// it: the editor's window becomes that window's child, a drag of the entry's corona with the real
// pointer (XTest) moves the entry, and the host destroying its window before closing the editor
// takes nothing down. Skips without Xvfb or XTest.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>

#include "gui/components/GridwellEditor.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlIO.h"
#include "gui/testing/CircuitViewRig.h"
#include "gui/testing/ShellHost.h"
#include "platform/vst2/AudioEffect.h"
#include "tarsel/glint/components/AContainer.h"
#include "tarsel/glint/components/testing/WindowRig.h"
#include "tarsel/glint/components/testing/XvfbServer.h"
#include "tarsel/glint/components/windowImpl/AWindowImpl.h"
#include "tarsel/glint/components/windowImpl/X11Backend.h"

#include <X11/Xlib.h>

namespace {

using namespace std::chrono_literals;
using gwl::gui::components::GridwellEditor;
using tarsel::glint::Point2D;
using tarsel::glint::components::testing::WindowRig;
using EntryPin = gwl::gui::components::GwlConcreteIO<gwl::gui::components::ioTypes::Entry>;

/// The X windows the server has directly under `window`.
unsigned int xChildrenOf(Display* display, std::uintptr_t window) {
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    XSync(display, False);
    if (!XQueryTree(display, static_cast<::Window>(window), &root, &parent, &children, &count)) return 0;
    if (children) XFree(children);
    return count;
}

std::shared_ptr<EntryPin> entryOf(const std::shared_ptr<gwl::gui::components::GwlCircuidView>& view) {
    for (const auto& child : view->getContentPane()->getComponents())
        if (auto entry = std::dynamic_pointer_cast<EntryPin>(child.lock())) return entry;
    return nullptr;
}

TEST(EditorOnXvfb, TheEditorNestsInAForeignWindowTakesADragAndOutlivesItsParent) {
    WindowRig rig(WindowRig::Screen::Xvfb);
    if (!rig.unavailable().empty()) GTEST_SKIP() << rig.unavailable();
    Display* x = rig.server()->display();
    gwl::gui::testkit::ShellHost host;
    host.start();
    gwl::gui::testkit::CircuitViewRig circuit;

    // The host's window: a plain X window of another connection at the screen's corner.
    const ::Window foreign = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 800, 600, 0, 0, 0);
    XMapWindow(x, foreign);
    XSync(x, False);

    ASSERT_EQ(host.dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(static_cast<std::uintptr_t>(foreign))), 1);
    auto& editor = dynamic_cast<GridwellEditor&>(*AudioEffect::of(host.effect())->getEditor());
    ASSERT_TRUE(editor.isOpen());
    EXPECT_TRUE(rig.pumpUntil([&] { return xChildrenOf(x, foreign) == 1; }, 5s, 10ms));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(editor.getMainWindow()->getWindowImpl()->getNativeHandle()) != 0, true);

    // The entry's centre lies at (417, 37) of the window; its corona 30 further right.
    auto entry = entryOf(editor.getCurrentView());
    ASSERT_NE(entry, nullptr);
    const Point2D before = entry->getLocation();
    rig.movePointer(Point2D(417, 37));
    rig.pumpUntil([] { return false; }, 200ms, 10ms);
    rig.movePointer(Point2D(447, 37));
    rig.pumpUntil([] { return false; }, 100ms, 10ms);
    rig.pressLeft();
    rig.pumpUntil([] { return false; }, 100ms, 10ms);
    rig.movePointer(Point2D(467, 47));
    rig.pumpUntil([] { return false; }, 100ms, 10ms);
    rig.movePointer(Point2D(487, 77));
    rig.pumpUntil([] { return false; }, 100ms, 10ms);
    rig.releaseLeft();
    EXPECT_TRUE(
        rig.pumpUntil([&] { return entry->getLocation() == Point2D(before.x() + 40, before.y() + 40); }, 3s, 10ms))
        << "the entry lies at " << entry->getX() << ", " << entry->getY();

    // The host destroys its window first, then closes the editor.
    XDestroyWindow(x, foreign);
    XSync(x, False);
    rig.pumpUntil([] { return false; }, 300ms, 10ms);
    host.dispatch(effEditClose);
    rig.pumpUntil([] { return false; }, 200ms, 10ms);
    EXPECT_FALSE(editor.isOpen());
    EXPECT_FALSE(editor.getKeptViewState().empty());
    EXPECT_TRUE(circuit.dialogs().shown.empty());
}

}  // namespace
