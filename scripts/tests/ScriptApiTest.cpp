// ctest-label: subsystem-24
// The table "gwl" and the script functions of this build: registration into the controller's
// state and a Lua plug-in's, version texts, exec and deferred texts, the editor's state, the saved
// state as text, database queries and the persistent pairs.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <unistd.h>

#include "gui/GwlControl.h"
#include "gui/testing/RecordedDialogs.h"
#include "processing/GridwellPlug.h"
#include "processing/pluginTypes/LuaImpl.h"
#include "scripts/PluginScriptCtrl.h"
#include "scripts/ScriptApi.h"
#include "scripts/testing/ScriptRig.h"
#include "tarsel/com/testing/TestFiles.h"
#include "tarsel/glint/components/windowImpl/ManualGuiPump.h"

namespace {

using gwl::scripts::LuaCallContext;
using gwl::scripts::PluginScriptCtrl;
using gwl::scripts::testkit::globalText;
using gwl::scripts::testkit::ScriptedInstance;
using namespace std::chrono_literals;
namespace api = gwl::scripts::api;

/// The names in "gwl" that hold functions, and the other fields, of L's global table.
struct GwlFields {
    std::vector<std::string> functions;
    std::vector<std::string> others;
};

GwlFields fieldsOf(lua_State* L) {
    GwlFields fields;
    lua_getglobal(L, "gwl");
    if (lua_istable(L, -1)) {
        lua_pushnil(L);
        while (lua_next(L, -2) != 0) {
            const std::string key = lua_tostring(L, -2);
            (lua_isfunction(L, -1) ? fields.functions : fields.others).push_back(key);
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
    std::sort(fields.functions.begin(), fields.functions.end());
    return fields;
}

std::vector<std::string> sortedNames(std::size_t count) {
    std::vector<std::string> names(api::names, api::names + count);
    std::sort(names.begin(), names.end());
    return names;
}

/// A context for a state of the test's own, locked by nothing.
LuaCallContext unlockedContextOf(const std::shared_ptr<lua_State>& state) {
    return LuaCallContext{state, [] { return std::shared_ptr<void>(); }, nullptr, state};
}

TEST(ScriptApi, TheControllersStateHoldsTheReducedSet) {
    ScriptedInstance instance;
    auto ctrl = instance.ctrl();
    const auto lock = ctrl->getLock();
    const GwlFields fields = fieldsOf(ctrl->getLuaState().get());
    EXPECT_EQ(fields.functions, sortedNames(24));
    EXPECT_EQ(fields.others, std::vector<std::string>{"view"});
}

TEST(ScriptApi, AFullControllerRegistersAll31) {
    ScriptedInstance instance;
    PluginScriptCtrl full(false);
    full.init(&instance.plug());
    const GwlFields fields = fieldsOf(full.getLuaState().get());
    EXPECT_EQ(fields.functions, sortedNames(31));
    full.executeString("open = gwl.isEditorOpen()\nok, message = pcall(gwl.verbose, 1)\ngwl.verbose(true)");
    EXPECT_EQ(globalText(full.getLuaState().get(), "open"), "false");
    EXPECT_EQ(globalText(full.getLuaState().get(), "message"), "function arguments mismatch");
    EXPECT_TRUE(full.isVerbose());
    EXPECT_EQ(full.getLastCallName(), "verbose");
}

TEST(ScriptApi, TheNamesAreRegisteredInTheirOrder) {
    // The order a script sees them stored in: a table whose new fields are recorded as they come.
    const std::vector<std::string> expected = {"wait",
                                               "getLastSceneBrowserSelection",
                                               "serializePlugin",
                                               "deserializePlugin",
                                               "messageBox",
                                               "showSelectDirectory",
                                               "showSelectFileDlg",
                                               "getGraphDelay",
                                               "openSceneBrowser",
                                               "openSetup",
                                               "openAbout",
                                               "openUrl",
                                               "getVersionString",
                                               "getVersionInteger",
                                               "queryDB",
                                               "addTimer",
                                               "setPersistData",
                                               "getPersistData",
                                               "showInputTextDlg",
                                               "runOnUIThread",
                                               "exec",
                                               "showSaveFileDlg",
                                               "showYesNoDlg",
                                               "getBuildHash",
                                               "openPlugin",
                                               "closePlugin",
                                               "openEditor",
                                               "closeEditor",
                                               "isEditorOpen",
                                               "verbose",
                                               "setEditorExitOnClose"};
    PluginScriptCtrl ctrl(true);
    for (const bool reduced : {true, false}) {
        SCOPED_TRACE(reduced ? "reduced" : "full");
        auto state = gwl::scripts::createLuaState(true);
        lua_State* L = state.get();
        ASSERT_EQ(luaL_dostring(L,
                                "order = {}\n"
                                "gwl = setmetatable({}, { __newindex = function(t, k, v)\n"
                                "  order[#order + 1] = k; rawset(t, k, v)\n"
                                "end })"),
                  LUA_OK);
        ctrl.registerApi(unlockedContextOf(state), reduced, false);
        lua_settop(L, 0);
        ASSERT_EQ(luaL_dostring(L, "seen = table.concat(order, ',')"), LUA_OK);
        const std::size_t count = reduced ? api::reducedCount : api::fullCount;
        std::string joined;
        for (std::size_t i = 0; i < count; ++i) joined += (i ? "," : "") + expected[i];
        EXPECT_EQ(globalText(L, "seen"), joined);
        EXPECT_EQ(std::vector<std::string>(api::names, api::names + count),
                  std::vector<std::string>(expected.begin(), expected.begin() + static_cast<long>(count)));
    }
}

TEST(ScriptApi, RegistrationKeepsATableReplacesAnythingElseAndLeavesTheOldValue) {
    PluginScriptCtrl ctrl(true);
    struct Case {
        const char* before;
        const char* leftOnStack;  // tostring of the value registerApi leaves
        bool keepsField;
    };
    for (const Case& c : {Case{"gwl = { mine = 'kept' }", "table", true}, Case{"gwl = 7", "7", false},
                          Case{"gwl = nil", "nil", false}}) {
        SCOPED_TRACE(c.before);
        auto state = gwl::scripts::createLuaState(true);
        lua_State* L = state.get();
        ASSERT_EQ(luaL_dostring(L, c.before), LUA_OK);
        lua_getglobal(L, "gwl");
        const void* table = lua_topointer(L, -1);
        lua_pop(L, 1);
        ctrl.registerApi(unlockedContextOf(state), true, false);
        ASSERT_EQ(lua_gettop(L), 1);
        const std::string left = luaL_tolstring(L, 1, nullptr);
        lua_pop(L, 1);
        EXPECT_EQ(left.substr(0, std::string(c.leftOnStack).size()), c.leftOnStack);
        lua_settop(L, 0);
        EXPECT_EQ(fieldsOf(L).functions, sortedNames(24));
        if (c.keepsField) {
            lua_getglobal(L, "gwl");
            EXPECT_EQ(lua_topointer(L, -1), table);  // the same table
            lua_pop(L, 1);
            EXPECT_EQ(fieldsOf(L).others, std::vector<std::string>{"mine"});
        }
    }
}

TEST(ScriptApi, ASecondRegistrationIsTheOneCalled) {
    PluginScriptCtrl first(true), second(true);
    auto state = gwl::scripts::createLuaState(true);
    lua_State* L = state.get();
    first.registerApi(unlockedContextOf(state), true, false);
    second.registerApi(unlockedContextOf(state), true, false);
    lua_settop(L, 0);
    EXPECT_EQ(fieldsOf(L).functions.size(), 24u);
    ASSERT_EQ(luaL_dostring(L, "v = gwl.getVersionString()"), LUA_OK);
    EXPECT_EQ(globalText(L, "v"), "1.0.54");
    EXPECT_EQ(second.getLastCallName(), "getVersionString");
    EXPECT_EQ(first.getLastCallName(), "");
}

TEST(ScriptApi, AClosedStateGetsNothing) {
    PluginScriptCtrl ctrl(true);
    const std::size_t before = gwl::scripts::boundStateCount<&api::getVersionString>();
    const std::size_t beforeExec = gwl::scripts::boundStateCount<&api::exec>();
    std::weak_ptr<lua_State> gone = gwl::scripts::createLuaState(true);
    ASSERT_TRUE(gone.expired());
    ctrl.registerApi(LuaCallContext{gone, nullptr, nullptr, {}}, true, true);  // nothing to touch
    EXPECT_EQ(gwl::scripts::boundStateCount<&api::getVersionString>(), before);
    EXPECT_EQ(gwl::scripts::boundStateCount<&api::exec>(), beforeExec);
}

TEST(ScriptApi, VersionsAndBuildText) {
    ScriptedInstance one, two;
    one.run(
        "v = gwl.getVersionString()\nn = gwl.getVersionInteger()\nkind = type(n)\n"
        "h = gwl.getBuildHash()\nsame = gwl.getBuildHash(1, 2, 3) == h");
    EXPECT_EQ(one.global("v"), "1.0.54");
    EXPECT_EQ(one.global("n"), "154");
    EXPECT_EQ(one.global("kind"), "number");
    EXPECT_TRUE(std::regex_match(one.global("h"), std::regex("([0-9a-f]{7}):\\1"))) << one.global("h");
    EXPECT_EQ(one.global("same"), "true");
    // Each instance's calls reach its own controller.
    EXPECT_EQ(one.ctrl()->getLastCallName(), "getVersionInteger");
    two.run("v = gwl.getVersionString()");
    EXPECT_EQ(two.ctrl()->getLastCallName(), "getVersionString");
    EXPECT_EQ(one.ctrl()->getLastCallName(), "getVersionInteger");
}

TEST(ScriptApi, ExecRunsInTheCallersStateAndFailsAsALuaError) {
    ScriptedInstance instance;
    instance.run(
        "gwl.exec('x = 5')\n"
        "seen = x\n"
        "gwl.exec(\"gwl.exec('nested = true')\")\n"
        "okSyntax, syntax = pcall(gwl.exec, 'y = ')\n"
        "okError, failure = pcall(gwl.exec, 'partial = 1 error(\"stop\", 0)')\n"
        "okMismatch, mismatch = pcall(gwl.exec)\n"
        "okBinary, binary = pcall(gwl.exec, string.dump(function() compiled = true end))\n"
        "after = 'ran'");
    EXPECT_EQ(instance.global("seen"), "5");
    EXPECT_EQ(instance.global("nested"), "true");
    EXPECT_EQ(instance.global("okSyntax"), "false");
    EXPECT_EQ(instance.global("syntax").rfind("[string \"y = \"]:1:", 0), 0u) << instance.global("syntax");
    EXPECT_EQ(instance.global("okError"), "false");
    EXPECT_EQ(instance.global("failure"), "stop");
    EXPECT_EQ(instance.global("partial"), "1");
    EXPECT_EQ(instance.global("mismatch"), "function arguments mismatch");
    // Precompiled chunks, which Lua does not check, are refused.
    EXPECT_EQ(instance.global("okBinary"), "false");
    EXPECT_NE(instance.global("binary").find("binary chunk"), std::string::npos) << instance.global("binary");
    EXPECT_EQ(instance.global("compiled"), "nil");
    EXPECT_EQ(instance.global("after"), "ran");
    // Uncaught, it ends the run with the inner text.
    try {
        instance.run("gwl.exec('error(\"inner\", 0)')");
        ADD_FAILURE() << "no exception";
    } catch (const tarsel::lua::ExecutionFailed& e) {
        EXPECT_STREQ(e.what(), "inner");
    }
}

TEST(ScriptApi, RunOnUIThreadRunsLaterOnTheGuiThreadAndDropsFailures) {
    tarsel::glint::components::ManualGuiPump pump;
    std::weak_ptr<lua_State> closed;
    {
        ScriptedInstance instance;
        instance.run(
            "gwl.runOnUIThread('error(\"dropped\")')\n"
            "gwl.runOnUIThread('broken = ')\n"
            "gwl.runOnUIThread('deferred = (deferred or 0) + 1')\n"
            "atCall = deferred");
        EXPECT_EQ(instance.global("atCall"), "nil");
        pump.advance(5ms);
        EXPECT_EQ(instance.global("deferred"), "nil");
        pump.advance(20ms);
        EXPECT_EQ(instance.global("deferred"), "1");
        instance.run("gwl.runOnUIThread('deferred = deferred + 1')");
        pump.advance(20ms);
        EXPECT_EQ(instance.global("deferred"), "2");
        // A text posted by a state that has gone when it is due runs nowhere.
        instance.run("gwl.runOnUIThread('deferred = 100')");
        closed = instance.ctrl()->getLuaState();
    }
    EXPECT_TRUE(closed.expired());
    pump.advance(20ms);
}

TEST(ScriptApi, ADeferredTextOfAStateThatHasGoneRunsNowhere) {
    tarsel::glint::components::ManualGuiPump pump;
    PluginScriptCtrl ctrl(true);
    for (const bool closeFirst : {false, true}) {
        SCOPED_TRACE(closeFirst ? "closed before it is due" : "open when it is due");
        auto state = gwl::scripts::createLuaState(true);
        int locks = 0;
        const LuaCallContext context{state,
                                     [&locks] {
                                         ++locks;
                                         return std::shared_ptr<void>();
                                     },
                                     nullptr, state};
        ctrl.registerApi(context, true, false);
        lua_settop(state.get(), 0);
        ASSERT_EQ(luaL_dostring(state.get(), "gwl.runOnUIThread('ran = true')"), LUA_OK);
        std::weak_ptr<lua_State> weak = state;
        if (closeFirst) state.reset();
        pump.advance(20ms);
        if (closeFirst) {
            EXPECT_TRUE(weak.expired());
            EXPECT_EQ(locks, 0);  // not even its lock was asked for
        } else {
            EXPECT_EQ(locks, 1);
            EXPECT_EQ(globalText(state.get(), "ran"), "true");
        }
    }
}

TEST(ScriptApi, EditorStateAndGraphDelayWhileTheEditorIsClosed) {
    ScriptedInstance instance;
    instance.run("ok, message = pcall(gwl.getGraphDelay)");
    EXPECT_EQ(instance.global("ok"), "false");
    EXPECT_EQ(instance.global("message"), "IModelController == NULL");
}

TEST(ScriptApi, TheSavedStateAsTextAndBack) {
    ScriptedInstance instance;
    gwl::gui::testkit::RecordedDialogs dialogs;
    instance.run(
        "gwl.setPersistData('k', {'saved'})\n"
        "text = gwl.serializePlugin()\n"
        "size = #text\n"
        "gwl.setPersistData('k', {'changed'})\n"
        "gwl.deserializePlugin(text)\n"
        "restored = gwl.getPersistData('k')[1]\n"
        "gwl.deserializePlugin('')\n"
        "afterEmpty = gwl.getPersistData('k')[1]");
    EXPECT_GT(std::stoi(instance.global("size")), 100);
    EXPECT_EQ(instance.global("restored"), "saved");
    EXPECT_EQ(instance.global("afterEmpty"), "saved");
    EXPECT_TRUE(dialogs.recorder->shown.empty());

    ::testing::internal::CaptureStderr();
    instance.run("gwl.deserializePlugin('not a saved state')\nwentOn = gwl.getPersistData('k')[1]");
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(instance.global("wentOn"), "saved");
    // Told where nobody has to answer: standard error (and the editor's status).
    EXPECT_TRUE(dialogs.recorder->shown.empty());
    EXPECT_NE(said.find("Gridwell: serialization failed:"), std::string::npos) << said;
}

TEST(ScriptApi, QueriesOfThePluginDatabase) {
    ScriptedInstance instance;
    instance.run(
        "rows = gwl.queryDB('SELECT 1 AS Num, NULL AS Label')\n"
        "count, num, label = #rows, rows[1].num, rows[1].label\n"
        "two = gwl.queryDB('SELECT 1 AS a; SELECT 2 AS a')\n"
        "twoCount, second = #two, two[2].a\n"
        "stored = gwl.queryDB('CREATE TEMP TABLE t(v); INSERT INTO t VALUES (\\'one\\'); "
        "UPDATE t SET v = \\'two\\'; SELECT v FROM t')[1].v\n"
        "updated = #gwl.queryDB('UPDATE currentscan SET scanstamp = scanstamp WHERE 0')\n"
        "empty = #gwl.queryDB('')\n"
        "okNumber, byNumber = pcall(gwl.queryDB, 42)\n"
        "ok, failure = pcall(gwl.queryDB, 'SELECT * FROM nowhere')\n"
        "okTable, mismatch = pcall(gwl.queryDB, {})\n"
        "same = gwl.queryDB('SELECT 1 AS Same, 2 AS SAME')[1].same");
    EXPECT_EQ(instance.global("count"), "1");
    EXPECT_EQ(instance.global("num"), "1");
    EXPECT_EQ(instance.global("label"), "NULL");
    EXPECT_EQ(instance.global("twoCount"), "2");
    EXPECT_EQ(instance.global("second"), "2");
    EXPECT_EQ(instance.global("stored"), "two");
    EXPECT_EQ(instance.global("updated"), "0");
    EXPECT_EQ(instance.global("empty"), "0");
    EXPECT_EQ(instance.global("ok"), "false");
    EXPECT_EQ(instance.global("failure").rfind("SQLite3 query failed: ", 0), 0u) << instance.global("failure");
    EXPECT_EQ(instance.global("mismatch"), "function arguments mismatch");
    EXPECT_EQ(instance.global("same"), "1");  // of two columns of one lower-cased name, the first
    // A number goes to the database as its text.
    EXPECT_NE(instance.global("byNumber").find("near \"42\""), std::string::npos) << instance.global("byNumber");
}

TEST(ScriptApi, AQueryThatChangesTheDatabaseIsStored) {
    ScriptedInstance instance;
    {
        // A table of this process's own: test programs may run at once on one database.
        const auto ctrl = instance.ctrl();
        const auto lock = ctrl->getLock();
        lua_pushstring(ctrl->getLuaState().get(), ("scriptstored" + std::to_string(::getpid())).c_str());
        lua_setglobal(ctrl->getLuaState().get(), "name");
    }
    instance.run(
        "gwl.queryDB('DROP TABLE IF EXISTS ' .. name .. '; CREATE TABLE ' .. name .. '(v); '\n"
        "            .. 'INSERT INTO ' .. name .. ' VALUES (\\'one\\')')\n"
        "changed = #gwl.queryDB('UPDATE ' .. name .. ' SET v = \\'two\\'')\n"
        "after = gwl.queryDB('SELECT v FROM ' .. name)[1].v\n"
        "gwl.queryDB('DROP TABLE ' .. name)\n"
        "ok, gone = pcall(gwl.queryDB, 'SELECT v FROM ' .. name)");
    EXPECT_EQ(instance.global("changed"), "0");
    EXPECT_EQ(instance.global("after"), "two");
    EXPECT_EQ(instance.global("ok"), "false");
    EXPECT_EQ(instance.global("gone").rfind("SQLite3 query failed: ", 0), 0u) << instance.global("gone");
}

TEST(ScriptApi, PersistentDataFromScripts) {
    ScriptedInstance instance;
    instance.run(
        "gwl.setPersistData('k', {'a', 'b', 3, true})\n"
        "list = table.concat(gwl.getPersistData('k'), ',')\n"
        "n = #gwl.getPersistData('k')\n"
        "gwl.setPersistData(12, {'x'})\n"
        "numbered = gwl.getPersistData('12')[1]\n"
        "never = type(gwl.getPersistData('never'))\n"
        "gwl.setPersistData('e', {'y'})\n"
        "gwl.setPersistData('e', {})\n"
        "emptied = #gwl.getPersistData('e')\n"
        "ok, message = pcall(gwl.setPersistData, 'k', 5)\n"
        "afterMismatch = #gwl.getPersistData('k')\n"
        "okKey, keyMessage = pcall(gwl.setPersistData, {}, {})");
    EXPECT_EQ(instance.global("list"), "a,b,3,");
    EXPECT_EQ(instance.global("n"), "4");
    EXPECT_EQ(instance.global("numbered"), "x");
    EXPECT_EQ(instance.global("never"), "table");
    EXPECT_EQ(instance.global("emptied"), "0");
    EXPECT_EQ(instance.global("message"), "arguments mismatch");
    EXPECT_EQ(instance.global("afterMismatch"), "0");
    EXPECT_EQ(instance.global("keyMessage"), "arguments mismatch");
}

TEST(ScriptApi, WindowAndTimerFunctionsCheckTheirArgumentsAndNeedNoOpenEditor) {
    ScriptedInstance instance;
    instance.run(
        "ok, message = pcall(gwl.messageBox, 'hello')\nokWait, waitMessage = pcall(gwl.wait, 10)\n"
        "_, word = pcall(gwl.wait, 'word')\n"
        "_, one = pcall(gwl.showInputTextDlg, 'only one')\n"
        "_, two = pcall(gwl.showInputTextDlg, 'title', 'text')\n"
        "_, timer = pcall(gwl.addTimer, 'tick', 100)\n"
        "_, flag = pcall(gwl.showYesNoDlg, {})\n"
        "_, ignored = pcall(gwl.getLastSceneBrowserSelection, {}, 1)");
    // A dialog while the editor is closed shows nothing and fails nothing.
    EXPECT_EQ(instance.global("ok"), "true");
    EXPECT_EQ(instance.global("message"), "nil");
    EXPECT_EQ(instance.global("waitMessage"), "nil");
    // Their arguments are checked first, by the kinds they will have.
    EXPECT_EQ(instance.global("word"), "function arguments mismatch");
    EXPECT_EQ(instance.global("one"), "function arguments mismatch");
    EXPECT_EQ(instance.global("two"), "");
    EXPECT_EQ(instance.global("timer"), "function arguments mismatch");
    EXPECT_EQ(instance.global("flag"), "function arguments mismatch");
    EXPECT_EQ(instance.global("ignored"), gwl::gui::lastSceneBrowserSelection()) << "its arguments are ignored";
}

TEST(ScriptApi, ALuaPluginGetsTheReducedSetBoundToItsHostsControllerAndPlug) {
    ScriptedInstance instance;
    const tarsel::com::testing::TempFolder folder("gw-script-api");
    const auto script = folder / "gridwell-api-plugin.lua";
    std::ofstream(script) << "gpConfig = { type = 'gwl_lua_plugin', name = 'api' }\n"
                             "version = gwl.getVersionString()\n"
                             "hash = gwl.getBuildHash()\n"
                             "hasPlug = gwl.plug ~= nil\n"
                             "count = 0\n"
                             "for _ in pairs(gwl) do count = count + 1 end\n"
                             "gwl.setPersistData('fromPlugin', {'yes'})\n"
                             "okLoad, loadMessage = pcall(gwl.deserializePlugin, gwl.serializePlugin())\n";
    auto impl = gwl::processing::LuaImpl::create(instance.plug().getHostInfoAdapter(), nullptr, script.string());
    std::filesystem::remove(script);
    {
        std::lock_guard lock(impl->getMainLock());
        lua_State* L = impl->getLuaState();
        ASSERT_NE(L, nullptr);
        EXPECT_EQ(globalText(L, "version"), "1.0.54");
        EXPECT_EQ(globalText(L, "hasPlug"), "true");
        EXPECT_EQ(globalText(L, "count"), "25");  // 24 functions and "plug"
        EXPECT_EQ(globalText(L, "hash"), api::buildText());
        // It cannot replace the circuit its own node lives in.
        EXPECT_EQ(globalText(L, "loadMessage"),
                  "deserializePlugin: a Lua plug-in cannot replace the circuit it runs in");
        EXPECT_EQ(lua_gettop(L), 0);
    }
    EXPECT_EQ(instance.ctrl()->getLastCallName(), "deserializePlugin");  // logged on the host's controller
    EXPECT_EQ(instance.ctrl()->getPersistValues("fromPlugin"), std::vector<std::string>{"yes"});
    // Its state's calls go when the state closes.
    const std::size_t bound = gwl::scripts::boundStateCount<&api::getVersionString>();
    impl->close();
    EXPECT_EQ(gwl::scripts::boundStateCount<&api::getVersionString>(), bound - 1);
}

}  // namespace
