// ctest-label: subsystem-17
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
#include "gui/testing/EditorRig.h"
#include "gui/testing/XvfbWindows.h"
#include "tarsel/glint/components/AContainer.h"
#include "tarsel/glint/components/windowImpl/AWindowImpl.h"

namespace {

using namespace std::chrono_literals;
using gwl::gui::testkit::EditorRig;
using tarsel::glint::Point2D;
using NestedEditorEntry = gwl::gui::components::GwlConcreteIO<gwl::gui::components::ioTypes::Entry>;

std::shared_ptr<NestedEditorEntry> nestedEntryOf(const std::shared_ptr<gwl::gui::components::GwlCircuidView>& view) {
    for (const auto& child : view->getContentPane()->getComponents())
        if (auto entry = std::dynamic_pointer_cast<NestedEditorEntry>(child.lock())) return entry;
    return nullptr;
}

TEST(EditorOnXvfb, TheEditorNestsInAForeignWindowTakesADragAndOutlivesItsParent) {
    // The host's window: a plain X window of another connection at the screen's corner.
    EditorRig rig(EditorRig::Screen::Xvfb);
    if (!rig.unavailable().empty()) GTEST_SKIP() << rig.unavailable();
    auto& screen = rig.screen;

    ASSERT_EQ(rig.open(), 1);
    auto& editor = rig.editor();
    ASSERT_TRUE(editor.isOpen());
    EXPECT_TRUE(screen.pumpUntil(
        [&] { return gwl::gui::testkit::xvfb::childWindowCount(*screen.server(), rig.hostWindow) == 1; }, 5s, 10ms));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(editor.getMainWindow()->getWindowImpl()->getNativeHandle()) != 0, true);

    // The entry's centre lies at (417, 37) of the window; its corona 30 further right.
    auto entry = nestedEntryOf(editor.getCurrentView());
    ASSERT_NE(entry, nullptr);
    const Point2D before = entry->getLocation();
    screen.movePointer(Point2D(417, 37));
    screen.pumpUntil([] { return false; }, 200ms, 10ms);
    screen.movePointer(Point2D(447, 37));
    screen.pumpUntil([] { return false; }, 100ms, 10ms);
    screen.pressLeft();
    screen.pumpUntil([] { return false; }, 100ms, 10ms);
    screen.movePointer(Point2D(467, 47));
    screen.pumpUntil([] { return false; }, 100ms, 10ms);
    screen.movePointer(Point2D(487, 77));
    screen.pumpUntil([] { return false; }, 100ms, 10ms);
    screen.releaseLeft();
    EXPECT_TRUE(
        screen.pumpUntil([&] { return entry->getLocation() == Point2D(before.x() + 40, before.y() + 40); }, 3s, 10ms))
        << "the entry lies at " << entry->getX() << ", " << entry->getY();

    // The host destroys its window first, then closes the editor.
    rig.destroyHostWindow();
    screen.pumpUntil([] { return false; }, 300ms, 10ms);
    rig.close();
    screen.pumpUntil([] { return false; }, 200ms, 10ms);
    EXPECT_FALSE(editor.isOpen());
    EXPECT_FALSE(editor.getKeptViewState().empty());
    EXPECT_TRUE(rig.dialogTexts().empty());
}

}  // namespace
