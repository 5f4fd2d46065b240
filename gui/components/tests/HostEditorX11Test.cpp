// ctest-label: subsystem-17
// The stand-in host's editor on a display: gridwellEffect.so, loaded as gridwell-host loads it and
// asked for its editor in a window of its own, shows a real top-level X window titled with the
// version, with the editor's window nested in it at the configured size; its picture is the one
// gridwell-host writes without a display, gridwell-host itself writes the same picture on the
// display, and closing the editor takes both X windows away. Skips without Xvfb or the plug-in.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "com/Settings.h"
#include "gui/testing/DisplayVariable.h"
#include "gui/testing/XvfbWindows.h"
#include "platform/host/HostedEffect.h"
#include "platform/vst2/EditorRequests.h"
#include "tarsel/com/testing/TestFiles.h"
#include "tarsel/glint/Geometry.h"
#include "tarsel/glint/components/testing/XvfbServer.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using tarsel::com::testing::fileBytes;
using tarsel::com::testing::TempFolder;
namespace xvfb = gwl::gui::testkit::xvfb;

bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

/// gridwell-host with the given display (none when empty) writes the editor of a new instance into
/// `picture`; its exit code.
int hostWritesEditor(const std::string& display, const fs::path& picture) {
    const std::string binaries = GRIDWELL_BINARY_DIR;
    const std::string environment = display.empty() ? "env -u DISPLAY " : "env DISPLAY=" + display + " ";
    const std::string command = environment + "'" + binaries + "/main/gridwell-host' -s silence -l 0.1 --editor '" +
                                picture.string() + "' '" + binaries + "/main/gridwellEffect.so' > /dev/null 2>&1";
    return std::system(command.c_str());
}

TEST(HostEditorOnXvfb, TheEditorOfItsOwnWindowIsNestedInARealXWindowAndDrawsAsWithoutADisplay) {
    const fs::path plugin = fs::path(GRIDWELL_BINARY_DIR) / "main" / "gridwellEffect.so";
    const fs::path host = fs::path(GRIDWELL_BINARY_DIR) / "main" / "gridwell-host";
    if (!fs::exists(plugin) || !fs::exists(host)) GTEST_SKIP() << "gridwellEffect.so or gridwell-host is not built";
    tarsel::glint::components::testing::XvfbServer server;
    if (!server.available()) GTEST_SKIP() << server.reason();
    TempFolder folder("gw-host-editor-x11");

    // Without a display, as ./run.sh runs on a machine without one.
    ASSERT_EQ(hostWritesEditor("", folder.path / "headless.png"), 0);
    const std::vector<char> headless = fileBytes(folder.path / "headless.png");
    ASSERT_FALSE(headless.empty());
    // gridwell-host on the display writes the same picture.
    ASSERT_EQ(hostWritesEditor(server.name(), folder.path / "display.png"), 0);
    EXPECT_TRUE(fileBytes(folder.path / "display.png") == headless) << "not the picture drawn without a display";

    // The same requests in this process, where the X server can be looked at while it shows.
    gwl::gui::testkit::DisplayVariable display(server.name());  // the plug-in finds it there
    {
        std::string error;
        auto effect = gridwell::host::HostedEffect::load(plugin.string(), error);
        ASSERT_TRUE(effect) << error;
        effect->start(44100.0f, 512);
        ASSERT_EQ(effect->dispatch(effVendorSpecific, vst2::editorRequests::openOwnWindow), 1);

        const std::string title = "Gridwell " + com::Settings::getVersionString();
        void* own = nullptr;
        ASSERT_TRUE(waitFor([&] { return (own = xvfb::topLevelWindowCalled(server, title)) != nullptr; }, 5s))
            << "no window " << title;
        std::vector<void*> nested;
        ASSERT_TRUE(waitFor([&] { return (nested = xvfb::childWindows(server, own)).size() == 1; }, 5s))
            << "the editor's window is not nested in its own window";
        // Both shown (the bounds of a window that is not are empty), the editor's filling its own.
        const tarsel::glint::Rectangle outer = xvfb::shownBounds(server, own);
        const tarsel::glint::Rectangle inner = xvfb::shownBounds(server, nested[0]);
        EXPECT_NE(outer, tarsel::glint::Rectangle()) << "its own window is not shown";
        EXPECT_NE(inner, tarsel::glint::Rectangle()) << "the editor's window is not shown";
        EXPECT_EQ(inner.x, outer.x);
        EXPECT_EQ(inner.y, outer.y);
        EXPECT_EQ(inner.width, outer.width);
        EXPECT_EQ(inner.height, outer.height);
        EXPECT_EQ(inner.width, 800) << "the default editor size";
        EXPECT_EQ(inner.height, 600);

        const std::string picture = (folder.path / "in-process.png").string();
        ASSERT_EQ(effect->dispatch(effVendorSpecific, vst2::editorRequests::writePicture, 0,
                                   const_cast<char*>(picture.c_str())),
                  1);
        EXPECT_TRUE(fileBytes(picture) == headless);

        effect->dispatch(effEditClose);
        EXPECT_TRUE(waitFor([&] { return xvfb::topLevelWindowCalled(server, title) == nullptr; }, 5s))
            << "the editor's window stays";
    }
}

}  // namespace
