// ctest-label: subsystem-17
// unity-build: off (Xlib's names would meet the toolkit's under other files' using-directives)
// The windows Gridwell opens go with it: gridwellEffect.so, loaded as a DAW loads it on a display,
// opens its editor, whose start-up script opens the scene browser, the setup and the about window,
// two list windows (one shown, one never) and a hosted plug-in's own editor (Debian's
// dpf-plugins-vst, left out without it). The host then closes the editor and the instance back
// to back (or the instance alone) and unloads the plug-in, twenty times: no window is left on the
// screen and nothing aborts. A process that exits with one such window open (without closing
// anything) exits cleanly.
// Skips without Xvfb or the plug-in.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gui/testing/DisplayVariable.h"
#include "gui/testing/OwnPluginFolder.h"
#include "gui/testing/RealTime.h"
#include "platform/host/HostedEffect.h"
#include "tarsel/glint/components/testing/XvfbServer.h"

#include <X11/Xlib.h>

namespace {

namespace fs = std::filesystem;
using gwl::gui::testkit::timed;
using gwl::gui::testkit::waitUntil;
using namespace std::chrono_literals;

constexpr const char* exitVariable = "GRIDWELL_EXIT_WITH_WINDOW";

struct WindowKind {
    const char* name;
    const char* open;  // script lines that open it
};

const char* const dpfPlugin = "/usr/lib/vst/3BandEQ-vst.so";

const WindowKind windowKinds[] = {
    {"scene browser", "gwl.openSceneBrowser('')"},
    {"setup window", "gwl.openSetup()"},
    {"about window", "gwl.openAbout()"},
    {"list window never shown", "keptList = gwl.view:createListWindow()"},
    {"list window shown", "shownList = gwl.view:createListWindow() shownList:setTitle('a list') shownList:open()"},
    {"hosted plug-in editor",
     "local eq = gwl.view:add(\"vst2x.Plugin('/usr/lib/vst/3BandEQ-vst.so')\") eq:openCloseEditor()"},
};

/// The kinds that can be opened here (a hosted editor needs Debian's dpf-plugins-vst).
std::vector<const WindowKind*> availableKinds() {
    std::vector<const WindowKind*> kinds;
    for (const WindowKind& kind : windowKinds)
        if (std::string(kind.name) != "hosted plug-in editor" || fs::exists(dpfPlugin)) kinds.push_back(&kind);
    return kinds;
}

/// How many of `kinds` put a window on the screen.
int shownKinds(const std::vector<const WindowKind*>& kinds) {
    int shown = 0;
    for (const WindowKind* kind : kinds)
        if (std::string(kind->name).find("never") == std::string::npos) ++shown;
    return shown;
}

std::string scriptOpening(const std::vector<const WindowKind*>& kinds) {
    std::string script = "if gwlWindowsOpened then return end\ngwlWindowsOpened = true\n";
    for (const WindowKind* kind : kinds) script += std::string(kind->open) + "\n";
    return script;
}

/// The mapped top-level windows on the display other than `except`.
int shownTopLevels(Display* x, ::Window except) {
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    XSync(x, False);
    if (!XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count)) return -1;
    int shown = 0;
    for (unsigned int i = 0; i < count; ++i) {
        if (children[i] == except) continue;
        XWindowAttributes attributes;
        if (XGetWindowAttributes(x, children[i], &attributes) && attributes.map_state == IsViewable) ++shown;
    }
    if (children) XFree(children);
    return shown;
}

::Window makeHostWindow(Display* x) {
    const ::Window host = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 800, 600, 0, 0, 0);
    XMapWindow(x, host);
    XSync(x, False);
    return host;
}

void* handleOf(::Window window) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(window)); }

TEST(WindowsAtUnloadOnXvfb, EffCloseWithOrWithoutEditorCloseLeavesNoWindowTwentyTimes) {
    if (std::getenv(exitVariable)) GTEST_SKIP() << "a process that exits";
    gwl::gui::testkit::OwnPluginFolder folder("gw-windows-at-unload");
    if (!folder.available()) GTEST_SKIP() << "gridwellEffect.so is not built";
    tarsel::glint::components::testing::XvfbServer server;
    if (!server.available()) GTEST_SKIP() << server.reason();
    const std::vector<const WindowKind*> all = availableKinds();
    folder.writeStartupScript(scriptOpening(all));
    Display* x = server.display();
    const ::Window host = makeHostWindow(x);
    gwl::gui::testkit::DisplayVariable display(server.name());
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        {
            std::string error;
            auto effect = gridwell::host::HostedEffect::load(folder.plugin().string(), error);
            ASSERT_TRUE(effect) << error;
            effect->start(44100.0f, 512);
            ASSERT_EQ(effect->dispatch(effEditOpen, 0, 0, handleOf(host)), 1);
            // The script's windows are up: the browser, the setup, the about box, a list and the
            // hosted plug-in's editor.
            // (A plug-in's GL editor takes its time on a busy machine.)
            ASSERT_TRUE(waitUntil([&] { return shownTopLevels(x, host) >= shownKinds(all); }, 15s))
                << shownTopLevels(x, host) << " windows shown";
            // Every other round without effEditClose, as a host does that deletes the plug-in.
            if (round % 2 == 0) effect->dispatch(effEditClose);
        }  // effClose, at once, and the unload
        // The hosted editor's window is up before its open has returned: on a busy machine the GUI
        // thread may still be in that open (its GL set-up) when the host closes. The host does not
        // wait for it (effClose returns after a short while); the instance, and its windows with
        // it, ends once the GUI thread is free.
        EXPECT_TRUE(waitUntil([&] { return shownTopLevels(x, host) == 0; }, 15s))
            << shownTopLevels(x, host) << " windows left on the screen";
    }
}

// One kind of window open when the process exits, nothing closed: run by the test below.
TEST(WindowsAtUnloadOnXvfb, OneExitWithAWindowOpen) {
    const char* kindName = std::getenv(exitVariable);
    if (!kindName) GTEST_SKIP() << "run by WindowsAtUnloadOnXvfb.AProcessExitsCleanlyWithEachKindOfWindowOpen";
    const char* pluginPath = std::getenv("GRIDWELL_EXIT_PLUGIN");
    ASSERT_NE(pluginPath, nullptr);
    Display* x = XOpenDisplay(nullptr);
    ASSERT_NE(x, nullptr);
    const ::Window host = makeHostWindow(x);
    std::string error;
    auto effect = gridwell::host::HostedEffect::load(pluginPath, error);
    ASSERT_TRUE(effect) << error;
    effect->start(44100.0f, 512);
    ASSERT_EQ(effect->dispatch(effEditOpen, 0, 0, handleOf(host)), 1);
    ASSERT_TRUE(waitUntil(
        [&] { return shownTopLevels(x, host) >= 1 || std::string(kindName).find("never") != std::string::npos; }, 5s));
    std::this_thread::sleep_for(200ms);
    // The host exits as it is: neither the editor nor the instance is closed, the plug-in stays
    // loaded until the process ends.
    (void)effect.release();
}

TEST(WindowsAtUnloadOnXvfb, AProcessExitsCleanlyWithEachKindOfWindowOpen) {
    if (std::getenv(exitVariable)) GTEST_SKIP() << "a process that exits";
    gwl::gui::testkit::OwnPluginFolder folder("gw-windows-at-exit");
    if (!folder.available()) GTEST_SKIP() << "gridwellEffect.so is not built";
    tarsel::glint::components::testing::XvfbServer server;
    if (!server.available()) GTEST_SKIP() << server.reason();
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    for (const WindowKind* kind : availableKinds()) {
        SCOPED_TRACE(kind->name);
        folder.writeStartupScript(scriptOpening({kind}));
        const fs::path log = folder.scratch() / "exit.log";
        const std::string command = "env DISPLAY=" + server.name() + " " + exitVariable + "='" + kind->name +
                                    "' GRIDWELL_EXIT_PLUGIN='" + folder.plugin().string() + "' '" + self +
                                    "' --gtest_filter=WindowsAtUnloadOnXvfb.OneExitWithAWindowOpen > '" + log.string() +
                                    "' 2>&1";
        const int status = std::system(command.c_str());
        std::ifstream in(log);
        std::stringstream said;
        said << in.rdbuf();
        EXPECT_EQ(status, 0) << said.str();
        EXPECT_EQ(said.str().find("terminate called"), std::string::npos) << said.str();
    }
}

}  // namespace
