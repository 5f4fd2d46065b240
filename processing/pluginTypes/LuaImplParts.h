// What the two files of LuaImpl share: its life cycle, loading and callbacks (LuaImpl.cpp) and
// the host functions a script calls (LuaHostFunctions.cpp).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "tarsel/com/TimedLock.h"
#include "tarsel/lua/LuaRegisterFunction.h"
#include "tarsel/lua/LuaState.h"

/// The main lock of a LuaImpl (inside its member functions), taken as every entry into the state.
#define LUA_MAIN_LOCK(name) \
    TARSEL_TIMED_LOCK(name, mainLock, ::tarsel::com::lockTimeouts::thirtySeconds, ::tarsel::com::LockFailure::InHouse)

namespace gwl::processing::luaImplParts {

/// A number on the stack as an integer (truncated; beyond 32 bits, the nearest end).
inline std::int32_t integerAt(lua_State* L, int index) { return tarsel::lua::LuaArgument<std::int32_t>::get(L, index); }

/// The text of the string or number at `index`, without converting the value in place.
inline std::string textAt(lua_State* L, int index) {
    lua_pushvalue(L, index);
    std::size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    std::string result(text ? text : "", text ? length : 0);
    lua_pop(L, 1);
    return result;
}

}  // namespace gwl::processing::luaImplParts
