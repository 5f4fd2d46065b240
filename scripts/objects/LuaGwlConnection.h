// The script object of an audio connection between two pins. Besides the methods every component
// object has, "getObjects" hands the script the connection's two ends as new script objects of
// their own kinds, the source first.
#pragma once

#include "scripts/objects/LuaGwlObject.h"

namespace gwl::scripts::objects {

class LuaGwlConnectionBase : public LuaGwlObject {
public:
    virtual TwoOwnResults getObjects(lua_State* L) = 0;

    void registerFunctions(lua_State* L, int index) override;
    void unregisterFunctions(lua_State* L) override;
};

class LuaGwlConnection : public LuaGwlConnectionBase {
public:
    static constexpr const char* metatableName = "lua_connection";

    TwoOwnResults getObjects(lua_State* L) override;

    /// Pushes a new script object for `end`, a component of this object's view. Throws
    /// std::runtime_error "empty not supported" for a component without a type id and
    /// "<script type id> not supported" for one without a creator.
    void pushConnectedObject(lua_State* L, const ComponentPtr& end);

    static std::shared_ptr<LuaGwlObject> create(lua_State* L, ModelPtr model, MapPtr map, const std::string& typeId);
    /// "gwl.lua.connection.IO".
    static bool registerCreator();
};

}  // namespace gwl::scripts::objects
