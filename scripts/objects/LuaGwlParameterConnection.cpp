/*
 * Gives scripts access to the operator chain of a parameter connection. The operator methods fetch
 * the model connection anew on each call and work on it directly, while getParameters leaves the
 * listing to LuaGwlParameter. The bodies run inside guardedCall, so a model object of the wrong
 * type surfaces there as an exception.
 */
#include "scripts/objects/LuaGwlParameterConnection.h"

#include <stdexcept>

#include "processing/ParameterConnection.h"
#include "scripts/objects/LuaGwlObjectFactory.h"
#include "scripts/objects/LuaGwlParameter.h"

namespace gwl::scripts::objects {

namespace {

using OperatorMethods = MethodList<
    ObjectMethod<LuaGwlParameterConnectionBase, "getOperatorNames", &LuaGwlParameterConnectionBase::getOperatorNames>,
    ObjectMethod<LuaGwlParameterConnectionBase, "removeOperatorAt", &LuaGwlParameterConnectionBase::removeOperatorAt>,
    ObjectMethod<LuaGwlParameterConnectionBase, "addOperator", &LuaGwlParameterConnectionBase::addOperator>,
    ObjectMethod<LuaGwlParameterConnectionBase, "getParameters", &LuaGwlParameterConnectionBase::getParameters>>;

constexpr const char* operatorsUnknownText = "unkown error";

// Unlike the parameter object's cast, which yields an empty pointer, a mismatch throws here.
// Callers can therefore use the result without a test, but should call this inside guardedCall.
std::shared_ptr<processing::ParameterConnection> modelConnectionOf(const LuaGwlObject& object) {
    auto connection = std::dynamic_pointer_cast<processing::ParameterConnection>(object.getModelObject());
    if (!connection) throw std::logic_error("unexpected error while accessing model object.");
    return connection;
}

}  // namespace

void LuaGwlParameterConnectionBase::registerFunctions(lua_State* L, int index) {
    LuaGwlConnection::registerFunctions(L, index);
    OperatorMethods::registerIn(L, index, this);
}

// Mirrors registerFunctions in reverse: this class's methods go first, found by the object's
// identity, then those of the base.
void LuaGwlParameterConnectionBase::unregisterFunctions(lua_State* L) {
    OperatorMethods::unregister(getUID());
    LuaGwlConnection::unregisterFunctions(L);
}

// Names are listed in chain order, so the n-th name belongs to the position n that
// removeOperatorAt accepts, until the chain changes.
tarsel::lua::LuaSequence<std::string> LuaGwlParameterConnection::getOperatorNames(lua_State* L) {
    return guardedCall(L, "", operatorsUnknownText, [&] {
        const auto connection = modelConnectionOf(*this);
        tarsel::lua::LuaSequence<std::string> names;
        const std::uint32_t count = connection->getNumOperators();
        names.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i) names.push_back(connection->getOperatorName(i));
        return names;
    });
}

void LuaGwlParameterConnection::removeOperatorAt(lua_State* L, std::int32_t position) {
    guardedCall(L, "", operatorsUnknownText, [&] {
        const auto connection = modelConnectionOf(*this);
        // In 64 bits: no position, however large or small, wraps into the chain.
        const std::int64_t index = static_cast<std::int64_t>(position) - 1;
        // With three operators, position 3 becomes index 2 and is removed, while 4 becomes 3 and 0
        // becomes -1, which both return. The smallest 32-bit position gives -2147483649, which
        // only the wider type can hold. The check also makes the unsigned cast below exact.
        if (index < 0 || index >= static_cast<std::int64_t>(connection->getNumOperators())) return;
        connection->removeOperatorAt(static_cast<std::uint32_t>(index));
    });
}

void LuaGwlParameterConnection::addOperator(lua_State* L, const std::string& name) {
    guardedCall(L, "", operatorsUnknownText, [&] { modelConnectionOf(*this)->addOperator(name); });
}

Loki::NullType LuaGwlParameterConnection::getParameters(lua_State* L) {
    return guardedCall(L, "", operatorsUnknownText, [&] {
        // The table is already on the Lua stack when the lambda returns; NullType carries no value
        // of its own. Each knob's "__related" names this connection.
        LuaGwlParameter::pushParameters(L, *this);
        return Loki::NullType();
    });
}

std::shared_ptr<LuaGwlObject> LuaGwlParameterConnection::create(lua_State* L, ModelPtr model, MapPtr map,
                                                                const std::string& typeId) {
    return makeScriptObject<LuaGwlParameterConnection>(L, model, map, typeId, metatableName);
}

bool LuaGwlParameterConnection::registerCreator() {
    // The id appears twice, as the map key and as the type id bound into the creator. Both must
    // stay equal, or objects would be created under another id than the one they are looked up by.
    return LuaGwlObjectFactory::instance().registerCreator(
        "gwl.lua.connection.Parameter", creatorOf<LuaGwlParameterConnection>("gwl.lua.connection.Parameter"));
}

}  // namespace gwl::scripts::objects
