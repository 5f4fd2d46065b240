/*
 * Starts an instance in the test host and reaches its script controller to read Lua globals as
 * text or to load a Lua plug-in beside the circuit.
 */
#include "scripts/testing/ScriptRig.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "processing/GridwellPlug.h"
#include "processing/pluginTypes/LuaImpl.h"
#include "tarsel/com/testing/TestFiles.h"

namespace gwl::scripts::testkit {

void installFactory() { installScriptCtrlFactory(); }

ScriptedInstance::ScriptedInstance() {
    installFactory();
    host.start(48000.0f, 256);
}

std::shared_ptr<PluginScriptCtrl> ScriptedInstance::ctrl() {
    auto made = std::dynamic_pointer_cast<PluginScriptCtrl>(plug().getScriptCtrl());
    if (!made) throw std::logic_error("the instance has no script controller");
    return made;
}

std::string ScriptedInstance::global(const std::string& name) {
    const std::shared_ptr<PluginScriptCtrl> controller = ctrl();
    const std::shared_ptr<void> lock = controller->getLock();
    return globalText(controller->getLuaState().get(), name);
}

std::shared_ptr<processing::LuaImpl> ScriptedInstance::luaPlugin(const std::string& code) {
    const tarsel::com::testing::TempFolder folder("gw-script-plugin");
    const auto script = folder / "gridwell-script-plugin.lua";
    // The unnamed stream closes at the end of this statement, so the code is on disk before create
    // reads it. The folder goes when the function returns.
    std::ofstream(script) << code;
    return processing::LuaImpl::create(plug().getHostInfoAdapter(), nullptr, script.string());
}

// Calls tostring under lua_pcall, so a failing __tostring gives "nil" instead of a Lua error. The
// text is copied by length, which keeps embedded zeros, before lua_settop restores the caller's
// stack.
std::string globalText(lua_State* L, const std::string& name) {
    const int top = lua_gettop(L);
    lua_getglobal(L, "tostring");
    lua_getglobal(L, name.c_str());
    std::string text = "nil";
    if (lua_pcall(L, 1, 1, 0) == LUA_OK) {
        std::size_t length = 0;
        const char* chars = lua_tolstring(L, -1, &length);
        if (chars) text.assign(chars, length);
    }
    lua_settop(L, top);
    return text;
}

}  // namespace gwl::scripts::testkit
