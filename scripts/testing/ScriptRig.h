// An instance of the effect in the stand-in host with its script controller, and small helpers
// to run Lua on the controller's state and read what a script left in its globals.
#pragma once

#include <memory>
#include <string>

#include <lua5.2/lua.hpp>

#include "gui/testing/ShellHost.h"
#include "scripts/PluginScriptCtrl.h"

namespace gwl::processing {
class LuaImpl;
}

namespace gwl::scripts::testkit {

/// The plug-ins' controller factory, installed for the life of the test program.
void installFactory();

class ScriptedInstance {
public:
    /// Installs the factory and makes a started instance; its controller is made on first use.
    ScriptedInstance();

    gui::testkit::ShellHost host;
    processing::GridwellPlug& plug() { return host.plug(); }
    /// The controller (made now when there is none).
    std::shared_ptr<PluginScriptCtrl> ctrl();
    /// Runs the text on the controller under its lock.
    void run(const std::string& text) { ctrl()->executeString(text); }
    /// The global's value as Lua's tostring writes it ("nil" for none), read under the lock.
    std::string global(const std::string& name);
    /// A Lua plug-in of this instance (outside its circuit) loaded from `code`; the file goes
    /// again once it is loaded.
    std::shared_ptr<processing::LuaImpl> luaPlugin(const std::string& code);
};

/// The global `name` of L as tostring writes it ("nil" for none); the caller holds L's lock.
std::string globalText(lua_State* L, const std::string& name);

}  // namespace gwl::scripts::testkit
