// The script object of a pin: an input or output of a processor node, or the circuit's entry or
// exit. It answers the methods every component object has, nothing more.
#pragma once

#include "scripts/objects/LuaGwlObject.h"

namespace gwl::scripts::objects {

class LuaGwlIOBase : public LuaGwlObject {
public:
    void registerFunctions(lua_State* L, int index) override;
    void unregisterFunctions(lua_State* L) override;
};

class LuaGwlIO : public LuaGwlIOBase {
public:
    static constexpr const char* metatableName = "lua_io";

    /// A pin object for the model object, its table pushed.
    static std::shared_ptr<LuaGwlObject> create(lua_State* L, ModelPtr model, MapPtr map, const std::string& typeId);
    /// "gwl.lua.io.Input", "gwl.lua.io.Output", "gwl.lua.io.Entry", "gwl.lua.io.Exit", in this
    /// order; stops at the first id that is taken and is true only when all four were added.
    static bool registerCreators();
};

}  // namespace gwl::scripts::objects
