// The script object of a parameter connection: a connection object (its two ends are knob
// objects) that also reads, adds and removes the operators of the connection's chain and hands out
// the connection's parameters, its own and its operators', as knob objects. Operator positions
// count from 1; a position outside the chain removes nothing. The changes go straight to the model
// object: no circuit-view event is sent.
#pragma once

#include "scripts/objects/LuaGwlConnection.h"
#include "tarsel/lua/LuaTable.h"

namespace gwl::scripts::objects {

class LuaGwlParameterConnectionBase : public LuaGwlConnection {
public:
    virtual tarsel::lua::LuaSequence<std::string> getOperatorNames(lua_State* L) = 0;
    virtual void removeOperatorAt(lua_State* L, std::int32_t position) = 0;
    virtual void addOperator(lua_State* L, const std::string& name) = 0;
    virtual Loki::NullType getParameters(lua_State* L) = 0;

    void registerFunctions(lua_State* L, int index) override;
    void unregisterFunctions(lua_State* L) override;
};

class LuaGwlParameterConnection : public LuaGwlParameterConnectionBase {
public:
    static constexpr const char* metatableName = "lua_parameterconnection";

    tarsel::lua::LuaSequence<std::string> getOperatorNames(lua_State* L) override;
    void removeOperatorAt(lua_State* L, std::int32_t position) override;
    void addOperator(lua_State* L, const std::string& name) override;
    Loki::NullType getParameters(lua_State* L) override;

    static std::shared_ptr<LuaGwlObject> create(lua_State* L, ModelPtr model, MapPtr map, const std::string& typeId);
    /// "gwl.lua.connection.Parameter".
    static bool registerCreator();
};

}  // namespace gwl::scripts::objects
