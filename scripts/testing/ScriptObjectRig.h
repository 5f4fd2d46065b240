// The circuit that the tests of the script objects share: an effect instance with a circuit view in
// a headless window (the test's thread is the GUI thread), two Volume nodes with the knobs the
// controller gives them, an audio connection from the first one's output to the second one's
// input, a parameter connection between their first knobs, and one free knob, all paired in the
// instance's view-model map. Beside it a Lua state with the table "gwl", run under a script lock
// of its own (bound as the state's entry, as a script controller binds its state), whose globals
// `volume1`, `volume2`, `audio`, `link` and `knob` hold script objects of those components.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <lua5.2/lua.hpp>

#include "gui/components/GwlConnection.h"
#include "gui/components/GwlParameter.h"
#include "gui/components/GwlProcessorNode.h"
#include "gui/testing/ShownCircuit.h"
#include "scripts/LuaCallContext.h"
#include "scripts/ScriptLock.h"

namespace gwl::scripts::testkit {

class ScriptObjectRig {
public:
    ScriptObjectRig();
    ~ScriptObjectRig();
    ScriptObjectRig(const ScriptObjectRig&) = delete;
    ScriptObjectRig& operator=(const ScriptObjectRig&) = delete;

    gui::testkit::ShownCircuit circuit;
    std::shared_ptr<gui::components::GwlProcessorNode> volume1, volume2;
    std::shared_ptr<gui::components::GwlComponent> knob1, knob2;  // the volumes' first knobs
    std::shared_ptr<gui::components::GwlComponent> knob;          // the free knob
    std::shared_ptr<gui::components::GwlConnection> audio, link;

    lua_State* L() const { return state.get(); }
    std::shared_ptr<lua_State> luaState() const { return state; }
    ScriptLock& lock() { return scriptLock; }
    const LuaCallContext& context() const { return callContext; }

    /// Runs the text under the script lock; throws ExecutionFailed with Lua's message.
    void run(const std::string& text);
    /// The message of the Lua error the text raises, "" when it runs through.
    std::string errorOf(const std::string& text);
    /// The global as Lua's tostring writes it.
    std::string global(const std::string& name);
    /// Sets the global to a new script object of the component (under the lock).
    void wrap(const std::string& name, const std::shared_ptr<gui::components::GwlComponent>& component);
    /// A full collection under the lock.
    void collect();
    /// Closes the state (every script object in it goes) and makes a new one with the same globals,
    /// as a script reload does.
    void reload();
    /// The error boxes shown so far.
    std::vector<std::string> errorBoxes();

    std::shared_ptr<processing::IViewModelMap> map() { return circuit.rig.map(); }

private:
    void makeState();

    ScriptLock scriptLock;
    std::shared_ptr<lua_State> state;
    LuaCallContext callContext;
};

}  // namespace gwl::scripts::testkit
