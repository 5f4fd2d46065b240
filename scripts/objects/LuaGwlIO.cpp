#include "scripts/objects/LuaGwlIO.h"

#include "scripts/objects/LuaGwlObjectFactory.h"

namespace gwl::scripts::objects {

void LuaGwlIOBase::registerFunctions(lua_State* L, int index) {
    LuaGwlObject::registerFunctions(L, index);
    requireTableOnTop(L);
}

void LuaGwlIOBase::unregisterFunctions(lua_State* L) { LuaGwlObject::unregisterFunctions(L); }

std::shared_ptr<LuaGwlObject> LuaGwlIO::create(lua_State* L, ModelPtr model, MapPtr map, const std::string& typeId) {
    return makeScriptObject<LuaGwlIO>(L, model, map, typeId, metatableName);
}

bool LuaGwlIO::registerCreators() {
    for (const char* id : {"gwl.lua.io.Input", "gwl.lua.io.Output", "gwl.lua.io.Entry", "gwl.lua.io.Exit"})
        if (!LuaGwlObjectFactory::instance().registerCreator(id, creatorOf<LuaGwlIO>(id))) return false;
    return true;
}

}  // namespace gwl::scripts::objects
