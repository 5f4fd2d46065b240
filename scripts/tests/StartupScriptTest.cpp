// ctest-label: subsystem-24
// The editor's start-up script on the instance's real script controller: it runs 50 ms after each
// open in the same Lua state (a global of the last run is still there), finds its modules in the
// plug-in's script folder first, and a script that does not compile is shown once in the "Error"
// box; the script functions see the open editor.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "com/Settings.h"
#include "gui/components/GridwellEditor.h"
#include "gui/testing/EditorRig.h"
#include "processing/GridwellPlug.h"
#include "scripts/PluginScriptCtrl.h"
#include "scripts/testing/ScriptRig.h"
#include "tarsel/com/testing/TestFiles.h"

namespace {

using gwl::gui::testkit::EditorRig;
using gwl::scripts::PluginScriptCtrl;
using gwl::scripts::testkit::globalText;
using namespace std::chrono_literals;

/// The rig's editor with the instance's own controller instead of the rig's fake.
std::shared_ptr<PluginScriptCtrl> useRealController(EditorRig& rig) {
    gwl::scripts::testkit::installFactory();
    auto ctrl = std::dynamic_pointer_cast<PluginScriptCtrl>(rig.host.plug().getScriptCtrl());
    rig.editor().setScriptCtrlSource([ctrl] { return std::static_pointer_cast<gwl::processing::IScriptCtrl>(ctrl); });
    return ctrl;
}

std::string global(const std::shared_ptr<PluginScriptCtrl>& ctrl, const std::string& name) {
    const auto lock = ctrl->getLock();
    return globalText(ctrl->getLuaState().get(), name);
}

TEST(StartupScript, RunsAfterEachOpenInTheSameStateWithItsModulesFirst) {
    EditorRig rig;
    auto ctrl = useRealController(rig);
    const auto folder = std::filesystem::path(rig.startupScriptPath()).parent_path();
    rig.writeStartupScript(
        "runs = (runs or 0) + 1\n"
        "answer = require('gwlstartupmodule').answer\n"
        "delay = gwl.getGraphDelay()\n");
    std::ofstream(folder / "gwlstartupmodule.lua") << "return { answer = 'from the script folder' }\n";
    rig.open();
    rig.screen.pump().advance(45ms);
    EXPECT_EQ(global(ctrl, "runs"), "nil");
    rig.screen.pump().advance(20ms);
    EXPECT_EQ(global(ctrl, "runs"), "1");
    EXPECT_EQ(global(ctrl, "answer"), "from the script folder");
    EXPECT_EQ(global(ctrl, "delay"), "0");  // the open editor's circuit has no delay
    rig.close();
    rig.open();
    rig.screen.pump().advance(100ms);
    EXPECT_EQ(global(ctrl, "runs"), "2");
    EXPECT_TRUE(rig.dialogTexts().empty());
    rig.close();
    std::filesystem::remove(folder / "gwlstartupmodule.lua");
    rig.writeStartupScript("");
}

TEST(StartupScript, APluginFolderNamedWithAQuoteAndABackslashStillComesFirst) {
    EditorRig rig;
    auto ctrl = useRealController(rig);
    namespace fs = std::filesystem;
    const tarsel::com::testing::TempFolder odd("gridwell 'odd\\ \"folder\"]] ");
    const fs::path folder = odd.path;
    fs::create_directories(folder / "scripts");
    fs::copy(rig.circuit.folder() / "styles", folder / "styles", fs::copy_options::recursive);
    std::ofstream(folder / "scripts" / "gridwell-init.lua")
        << "first = package.path:sub(1, #expected)\nanswer = require('gwlquotedmodule').answer\n";
    std::ofstream(folder / "scripts" / "gwlquotedmodule.lua") << "return { answer = 'from the odd folder' }\n";
    const std::string expected = folder.string() + "/scripts/?.lua";
    {
        const auto lock = ctrl->getLock();
        lua_pushstring(ctrl->getLuaState().get(), expected.c_str());
        lua_setglobal(ctrl->getLuaState().get(), "expected");
    }
    com::Settings::instance().init(folder.string());
    rig.open();
    rig.screen.pump().advance(100ms);
    rig.close();
    com::Settings::instance().init(rig.circuit.folder().string());
    EXPECT_EQ(global(ctrl, "first"), expected);
    EXPECT_EQ(global(ctrl, "answer"), "from the odd folder");
}

TEST(StartupScript, ASyntaxErrorIsShownOnceAndNothingRuns) {
    EditorRig rig;
    auto ctrl = useRealController(rig);
    rig.writeStartupScript("ran = true\nthis is not lua\n");
    const std::string path = rig.startupScriptPath();
    rig.open();
    rig.screen.pump().advance(100ms);
    const auto texts = rig.dialogTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].rfind("Error|executing " + path + " failed: " + path + ":2:", 0), 0u) << texts[0];
    EXPECT_EQ(global(ctrl, "ran"), "nil");
    rig.close();
    rig.writeStartupScript("");
}

TEST(StartupScript, AFullControllerSeesTheEditorOpenAndClosed) {
    EditorRig rig;
    gwl::scripts::testkit::installFactory();
    PluginScriptCtrl full(false);
    full.init(&rig.host.plug());
    rig.open();
    full.executeString("open = gwl.isEditorOpen()");
    rig.close();
    full.executeString("closed = gwl.isEditorOpen()\nok, message = pcall(gwl.getGraphDelay)");
    const auto lock = full.getLock();
    EXPECT_EQ(globalText(full.getLuaState().get(), "open"), "true");
    EXPECT_EQ(globalText(full.getLuaState().get(), "closed"), "false");
    EXPECT_EQ(globalText(full.getLuaState().get(), "message"), "IModelController == NULL");
}

// The exit flag of the editor's stand-alone window: nothing and no error before the editor has
// made that window, then set and cleared on the window itself; a script on another thread has it
// set on the GUI thread's next turn, without waiting for that thread.
TEST(StartupScript, TheExitFlagReachesTheStandaloneWindowOnceThereIsOne) {
    EditorRig rig;
    gwl::scripts::testkit::installFactory();
    PluginScriptCtrl full(false);
    full.init(&rig.host.plug());
    full.executeString("gwl.setEditorExitOnClose(true)");
    EXPECT_EQ(rig.editor().getStandaloneWindow(), nullptr);

    rig.editor().openStandaloneWindow();
    rig.screen.pump().advance(60ms);
    const auto window = rig.editor().getStandaloneWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->isExitOnClose()) << "a flag set before the window existed is not kept";
    full.executeString("gwl.setEditorExitOnClose(true)");
    EXPECT_TRUE(window->isExitOnClose());
    full.executeString("gwl.setEditorExitOnClose(false)");
    EXPECT_FALSE(window->isExitOnClose());

    std::thread script([&] { full.executeString("gwl.setEditorExitOnClose(true)"); });
    script.join();
    EXPECT_FALSE(window->isExitOnClose()) << "set on the GUI thread, not on the script's";
    rig.screen.pump().advance(20ms);
    EXPECT_TRUE(window->isExitOnClose());
    full.executeString("gwl.setEditorExitOnClose(false)");
    rig.close();
}

}  // namespace
