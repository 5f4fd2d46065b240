#include "tarsel/lua/LuaConversion.h"

#include <cstdlib>
#include <limits>

namespace tarsel::lua {

namespace {

/// Whether a slot holds a value of the running function: a negative index past the bottom of its
/// stack would read the caller's slots (a missing argument must be a mismatch, not whatever lies
/// below). Positive indices past the top read as "none"; pseudo-indices are always there.
bool present(lua_State* L, int index) { return index > 0 || index <= LUA_REGISTRYINDEX || -index <= lua_gettop(L); }

}  // namespace

bool isNumber(lua_State* L, int index) { return present(L, index) && lua_isnumber(L, index) != 0; }
bool isBool(lua_State* L, int index) { return present(L, index) && lua_type(L, index) == LUA_TBOOLEAN; }
bool isString(lua_State* L, int index) { return present(L, index) && lua_isstring(L, index) != 0; }

std::int32_t toInt32(lua_Number value) noexcept {
    constexpr std::int32_t outside = std::numeric_limits<std::int32_t>::min();
    // Written so that NaN fails the test: every comparison with it is false.
    if (!(value > -2147483649.0 && value < 2147483648.0)) return outside;
    return static_cast<std::int32_t>(value);  // truncates toward zero, in range
}

bool readInt(lua_State* L, int index, std::int32_t& value) {
    if (!isNumber(L, index)) return false;
    value = toInt32(lua_tonumberx(L, index, nullptr));
    return true;
}

bool readFloat(lua_State* L, int index, float& value) {
    if (!isNumber(L, index)) return false;
    value = static_cast<float>(lua_tonumberx(L, index, nullptr));
    return true;
}

bool readBool(lua_State* L, int index, bool& value) {
    if (!isBool(L, index)) return false;
    value = lua_toboolean(L, index) != 0;
    return true;
}

bool readString(lua_State* L, int index, std::string& value) {
    if (!isString(L, index)) return false;
    if (lua_type(L, index) == LUA_TNUMBER) {
        // lua_tolstring would turn the number into a string where it stands: read a copy.
        lua_pushvalue(L, index);
        value = lua_tolstring(L, -1, nullptr);
        lua_pop(L, 1);
    } else {
        value = lua_tolstring(L, index, nullptr);
    }
    return true;
}

namespace {

template <class T, class Read>
bool popWith(lua_State* L, T& value, Read read) {
    if (!read(L, -1, value)) return false;
    lua_settop(L, -2);
    return true;
}

}  // namespace

bool popInt(lua_State* L, std::int32_t& value) { return popWith(L, value, readInt); }
bool popBool(lua_State* L, bool& value) { return popWith(L, value, readBool); }
bool popString(lua_State* L, std::string& value) { return popWith(L, value, readString); }

void pushInt(lua_State* L, std::int32_t value) { lua_pushnumber(L, static_cast<lua_Number>(value)); }
void pushFloat(lua_State* L, float value) { lua_pushnumber(L, static_cast<lua_Number>(value)); }
void pushBool(lua_State* L, bool value) { lua_pushboolean(L, value ? 1 : 0); }
void pushString(lua_State* L, const std::string& value) { lua_pushstring(L, value.c_str()); }

void raiseLuaError(lua_State* L, const std::string& message) {
    lua_pushstring(L, message.c_str());
    lua_error(L);
    // lua_error does not return; the compiler does not know.
    std::abort();
}

namespace {

template <class T, class Read>
void readStep(ArgumentReader& reader, T& value, Read read) {
    if (!reader.ok) return;
    const int slot = reader.index--;
    if (!read(reader.state, slot, value)) reader.ok = false;
}

}  // namespace

void ArgumentReader::read(std::int32_t& value) { readStep(*this, value, readInt); }
void ArgumentReader::read(float& value) { readStep(*this, value, readFloat); }
void ArgumentReader::read(bool& value) { readStep(*this, value, readBool); }
void ArgumentReader::read(std::string& value) { readStep(*this, value, readString); }

}  // namespace tarsel::lua
