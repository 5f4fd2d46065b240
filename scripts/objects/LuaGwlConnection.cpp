#include "scripts/objects/LuaGwlConnection.h"

#include <stdexcept>

#include "gui/components/GwlConnection.h"
#include "scripts/objects/LuaGwlObjectFactory.h"

namespace gwl::scripts::objects {

namespace {

using ConnectionMethods =
    MethodList<ObjectMethod<LuaGwlConnectionBase, "getObjects", &LuaGwlConnectionBase::getObjects>>;

}  // namespace

void LuaGwlConnectionBase::registerFunctions(lua_State* L, int index) {
    LuaGwlObject::registerFunctions(L, index);
    ConnectionMethods::registerIn(L, index, this);
}

void LuaGwlConnectionBase::unregisterFunctions(lua_State* L) {
    ConnectionMethods::unregister(getUID());
    LuaGwlObject::unregisterFunctions(L);
}

TwoOwnResults LuaGwlConnection::getObjects(lua_State* L) {
    return guardedCall(L, "", "unknown error", [&] {
        const auto connection = std::dynamic_pointer_cast<gui::components::GwlConnection>(getViewObject());
        if (!connection) throw std::runtime_error("get: view object == NULL");
        pushConnectedObject(L, connection->getSource());
        pushConnectedObject(L, connection->getTarget());
        return TwoOwnResults();
    });
}

void LuaGwlConnection::pushConnectedObject(lua_State* L, const ComponentPtr& end) {
    pushScriptObjectOf(L, end, getViewModelMap());
}

std::shared_ptr<LuaGwlObject> LuaGwlConnection::create(lua_State* L, ModelPtr model, MapPtr map,
                                                       const std::string& typeId) {
    return makeScriptObject<LuaGwlConnection>(L, model, map, typeId, metatableName);
}

bool LuaGwlConnection::registerCreator() {
    return LuaGwlObjectFactory::instance().registerCreator("gwl.lua.connection.IO",
                                                           creatorOf<LuaGwlConnection>("gwl.lua.connection.IO"));
}

}  // namespace gwl::scripts::objects
