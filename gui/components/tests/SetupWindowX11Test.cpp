// ctest-label: subsystem-23
// The setup window opened as a musician opens it, on the headless screen and on a private Xvfb
// (skipped where there is none) with XTest's pointer: a right click on the circuit of the editor
// nested in the host's window, and "Open Setup Dialog...", open the setup window as a top-level
// window of its own. A press on the width's "+" held with the pointer grows the editor's window
// at once by one step, then step after step, until the button is let go, also where the host
// leaves its own window as it was.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "com/Settings.h"
#include "gui/GwlControl.h"
#include "gui/components/GridwellEditor.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/SetupWindow.h"
#include "gui/testing/EditorRig.h"
#include "gui/testing/PointerJourney.h"
#include "gui/testing/WindowWatchControl.h"
#include "gui/testing/XvfbWindows.h"
#include "tarsel/glint/components/Button.h"
#include "tarsel/glint/components/MenuItem.h"
#include "tarsel/glint/components/PopupMenu.h"
#include "tarsel/glint/components/windowImpl/AWindowImpl.h"
#include "tarsel/glint/components/windowImpl/HeadlessBackend.h"

namespace {

using namespace std::chrono_literals;
using gwl::gui::components::SetupWindow;
using gwl::gui::testkit::EditorRig;
using gwl::gui::testkit::PointerJourney;
using tarsel::glint::Point2D;

/// The watching controller for the life of a test.
struct HeldPlusWatch {
    std::shared_ptr<gwl::gui::testkit::WindowWatchControl> watch = gwl::gui::testkit::WindowWatchControl::install();
    ~HeldPlusWatch() { gwl::gui::GwlControl::install(nullptr); }
};

/// The size of a window as the screen shows it.
tarsel::glint::Rectangle heldPlusShownBounds(EditorRig& rig, void* window) {
    if (rig.screen.headless()) return rig.screen.headless()->screenBounds(window);
    return gwl::gui::testkit::xvfb::shownBounds(*rig.screen.server(), window);
}

class SetupWindowOnEachScreen : public ::testing::TestWithParam<EditorRig::Screen> {};

TEST_P(SetupWindowOnEachScreen, FromTheSceneMenuARealWindowWhoseHeldPlusGrowsTheEditor) {
    EditorRig rig(GetParam());
    if (!rig.unavailable().empty()) GTEST_SKIP() << rig.unavailable();
    HeldPlusWatch installed;
    ASSERT_EQ(rig.open(), 1);
    rig.settle();
    const auto view = rig.editor().getCurrentView();
    void* editorWindow = rig.editor().getMainWindow()->getWindowImpl()->getNativeHandle();
    const tarsel::glint::Rectangle editorAtStart = heldPlusShownBounds(rig, editorWindow);
    ASSERT_EQ(editorAtStart.width, com::Settings::instance().getInt("editorWidth")) << "the editor is shown";

    // The scene menu from a right click on the background; its second entry opens the setup.
    PointerJourney pointer(rig.screen);
    pointer.click(PointerJourney::onShownCanvas(view, Point2D(150, 120)), PointerJourney::Button::Right);
    const auto menu = view->getComponentPopupMenu();
    ASSERT_TRUE(menu);
    ASSERT_TRUE(menu->isPopupVisible());
    const auto item = std::dynamic_pointer_cast<tarsel::glint::components::MenuItem>(menu->getComponent(1));
    ASSERT_TRUE(item);
    ASSERT_EQ(item->getText(), "Open Setup Dialog...");
    pointer.click(PointerJourney::centreOf(item));
    const auto opened = installed.watch->windows<SetupWindow>();
    ASSERT_EQ(opened.size(), 1u);
    const auto setup = opened[0];
    ASSERT_TRUE(setup->isWindowOpen());
    void* setupWindow = setup->getWindowImpl()->getNativeHandle();
    ASSERT_NE(setupWindow, nullptr);
    ASSERT_NE(setupWindow, editorWindow);
    const tarsel::glint::Rectangle shown = heldPlusShownBounds(rig, setupWindow);
    EXPECT_EQ(shown.width, SetupWindow::WIDTH) << "a real window of its own size";
    EXPECT_EQ(shown.height, SetupWindow::HEIGHT);

    // The width's "+", held: one step at the press, then the repeats; none after the release.
    const auto plus = setup->getSizeButton(1);
    ASSERT_EQ(plus->getText(), "+");
    const auto editorWidth = [&] { return heldPlusShownBounds(rig, editorWindow).width; };
    pointer.moveTo(PointerJourney::centreOf(plus));
    pointer.press(PointerJourney::Button::Left);
    EXPECT_TRUE(rig.screen.pumpUntil([&] { return editorWidth() == editorAtStart.width + 5; }, 3s))
        << "the press steps at once (the editor is " << editorWidth() << " wide)";
    EXPECT_TRUE(rig.screen.pumpUntil([&] { return editorWidth() >= editorAtStart.width + 20; }, 5s, 10ms))
        << "and again while held (the editor is " << editorWidth() << " wide)";
    pointer.release(PointerJourney::Button::Left);
    rig.screen.pumpUntil([] { return false; }, 200ms, 10ms);
    const double released = editorWidth();
    rig.screen.pumpUntil([] { return false; }, 500ms, 10ms);
    EXPECT_EQ(editorWidth(), released) << "the release stops the repeats";
    const tarsel::glint::Rectangle known = rig.editor().getMainWindow()->getWindowImpl()->getBounds();
    EXPECT_EQ(known.width, released) << "the editor knows its width";
    EXPECT_EQ(known.height, editorAtStart.height) << "the height stays";
    EXPECT_TRUE(rig.dialogTexts().empty()) << ::testing::PrintToString(rig.dialogTexts());
}

INSTANTIATE_TEST_SUITE_P(HeadlessAndXvfb, SetupWindowOnEachScreen,
                         ::testing::Values(EditorRig::Screen::Headless, EditorRig::Screen::Xvfb),
                         [](const ::testing::TestParamInfo<EditorRig::Screen>& screen) {
                             return screen.param == EditorRig::Screen::Xvfb ? "Xvfb" : "Headless";
                         });

}  // namespace
