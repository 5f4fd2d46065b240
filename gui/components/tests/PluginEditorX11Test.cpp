// ctest-label: subsystem-17
// A real plug-in's editor (Debian's dpf-plugins-vst) in its editor window on a private Xvfb: it
// opens inside the window's X window, the window takes the editor's size, and closing the window
// takes the editor out again. Skips without Xvfb or without the package.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "gui/components/GwlPluginEditor.h"
#include "gui/components/GwlPluginEditorCtrl.h"
#include "gui/testing/DisplayVariable.h"
#include "gui/testing/XvfbWindows.h"
#include "processing/ModelFactory.h"
#include "processing/ModelTypeRegistry.h"
#include "processing/Plugin.h"
#include "processing/PluginAdapter.h"
#include "processing/testing/HostingTestKit.h"
#include "tarsel/glint/components/testing/WindowRig.h"
#include "tarsel/glint/components/testing/XvfbServer.h"
#include "tarsel/glint/components/windowImpl/AWindowImpl.h"
#include "tarsel/glint/components/windowImpl/X11Backend.h"

namespace {

using namespace std::chrono_literals;
using gwl::gui::components::GwlPluginEditor;
using gwl::gui::components::GwlPluginEditorCtrl;
using tarsel::glint::components::testing::WindowRig;

const char* const dpfPlugin = "/usr/lib/vst/3BandEQ-vst.so";

TEST(PluginEditorOnXvfb, ARealPluginsEditorOpensInsideItsWindow) {
    if (!std::filesystem::exists(dpfPlugin)) GTEST_SKIP() << "dpf-plugins-vst is not installed";
    WindowRig rig(WindowRig::Screen::Xvfb);
    if (!rig.unavailable().empty()) GTEST_SKIP() << rig.unavailable();
    // The plug-in opens its own connection to the display it finds in DISPLAY: the test's server.
    gwl::gui::testkit::DisplayVariable display(rig.server()->name());

    gwl::processing::registerModelFactoryTypes();
    auto host = std::make_shared<processing::testkit::TestHost>();
    // Appended piece by piece: GCC 12 sees a false out-of-bounds copy in the chained form.
    std::string type = "gwl.processing.vst2x.Plugin('";
    type += dpfPlugin;
    type += "')";
    auto node = gwl::processing::ModelFactory::instance().createPlugin<gwl::processing::Plugin>(type, host);
    ASSERT_TRUE(node);
    ASSERT_TRUE(node->hasEditor());
    auto adapter = gwl::processing::makeModelObject<gwl::processing::PluginAdapter>();
    adapter->setProcessAdapter(node);

    auto window = GwlPluginEditor::create(nullptr, true);
    window->setWindowBounds(tarsel::glint::Rectangle(50, 50, 100, 80));
    auto ctrl = GwlPluginEditorCtrl::create();
    ctrl->setPlugin(adapter);
    window->setController(ctrl);
    window->open();
    ASSERT_TRUE(rig.pumpUntil([&] { return ctrl->isEditorOpen(); }, 10s, 10ms));
    const std::uintptr_t handle = window->getSystemHandle();
    ASSERT_NE(handle, 0u);
    // The plug-in made its view inside our X window, and the window took the editor's size.
    EXPECT_TRUE(rig.pumpUntil(
        [&] { return gwl::gui::testkit::xvfb::childWindowCount(*rig.server(), reinterpret_cast<void*>(handle)) > 0; },
        10s, 10ms));
    EXPECT_TRUE(rig.pumpUntil([&] { return window->getWindowBounds().width > 100; }, 5s, 10ms))
        << "the window keeps " << window->getWindowBounds().width;
    rig.pumpUntil([] { return false; }, 300ms, 10ms);  // the editor runs on its idle calls a while

    window->close();
    EXPECT_FALSE(ctrl->isEditorOpen());
    rig.pumpUntil([] { return false; }, 300ms, 10ms);
    EXPECT_FALSE(window->isWindowOpen());
    EXPECT_EQ(rig.x11()->errorCount(), 0);
}

}  // namespace
