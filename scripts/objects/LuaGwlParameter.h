// The script object of a parameter: a knob of the circuit, or one of the parameters of a processor
// or a parameter connection. A script sets and reads the value (in the parameter's own range; the
// parameter clamps, ignores writes while locked or when it is an output) and adds listeners: Lua
// texts run at each change of the value, compiled anew each time, their failures dropped.
//
// Where a listener runs: a change on the audio thread runs no Lua there and never waits for the
// script lock; it only sets the object's refresh mark (made beforehand, when the first listener was
// added), and the GUI thread runs the object's listeners once at the mark's next tick, however
// many changes came before. A change on any other thread runs them at once, inside the change,
// under the state's script lock (a script's own "setValue" sees its listeners run before it
// returns). A lock not had in time is logged there, never thrown into the code that changed the
// value. Listeners end with the object: once Lua collects its table they run no more.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "scripts/objects/LuaGwlObject.h"

namespace tarsel::glint {
class RefreshMark;
}

namespace gwl::scripts::objects {

class LuaGwlParameterBase : public LuaGwlObject {
public:
    virtual void setValue(lua_State* L, float value) = 0;
    virtual float getValue(lua_State* L) = 0;
    virtual void addListener(lua_State* L, const std::string& text) = 0;

    void registerFunctions(lua_State* L, int index) override;
    void unregisterFunctions(lua_State* L) override;
};

class LuaGwlParameter : public LuaGwlParameterBase {
public:
    static constexpr const char* metatableName = "lua_gwlparameter";
    static constexpr const char* knobTypeId = "gwl.lua.parameter.StdKnob";

    using tarsel::lua::ALuaObject::getName;

    LuaGwlParameter();
    ~LuaGwlParameter() override;

    void setValue(lua_State* L, float value) override;
    float getValue(lua_State* L) override;
    void addListener(lua_State* L, const std::string& text) override;
    /// The knob's name; for a parameter without a knob, the parameter's own name.
    std::string getName(lua_State* L) override;
    /// The component's name, a blank and the value ("Volume 0.5").
    std::string toString(lua_State* L) override;

    static std::shared_ptr<LuaGwlObject> create(lua_State* L, ModelPtr model, MapPtr map, const std::string& typeId);
    /// "gwl.lua.parameter.StdKnob".
    static bool registerCreator();

    /// Pushes a new table {knob 1, ..., knob n} with a knob object for every parameter of the
    /// owner's model object, each with "__related" set to the owner's identity.
    static void pushParameters(lua_State* L, const LuaGwlObject& owner);

    /// Runs one listener text in the entry's state; never throws.
    static void runListener(const ScriptStateEntry& entry, const std::string& text) noexcept;

private:
    /// The GUI thread: runs every listener text once.
    void runListeners() noexcept;

    std::mutex listenerMutex;
    std::vector<std::string> listenerTexts;            // guarded by listenerMutex
    std::unique_ptr<tarsel::glint::RefreshMark> mark;  // made with the first listener, on a script thread
};

}  // namespace gwl::scripts::objects
