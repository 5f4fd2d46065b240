/*
 * Converts between Lua tables on the stack and C++ sequences, buffers and string-keyed maps.
 * Reading walks a table with lua_next: a step checks the types of the pair, converts the value and
 * pops it, leaving the key that lua_next needs to go on. Writing pushes a fresh table and sets one
 * pair per element. The element helpers hold what differs between element types, so the loops stay
 * generic.
 */
#include "tarsel/lua/LuaTable.h"

#include <algorithm>
#include <string>

namespace tarsel::lua {

namespace {

// A length from a "__len" metamethod is the script's word: reserve no more than this up front.
constexpr std::int64_t reserveLimit = 1 << 16;

template <class T>
bool isElement(lua_State* L, int index);
template <>
bool isElement<float>(lua_State* L, int index) {
    return lua_isnumber(L, index) != 0;
}
template <>
bool isElement<std::string>(lua_State* L, int index) {
    // Numbers pass too; element then turns 7 into "7" in the stack slot, which leaves the table's
    // own value a number.
    return lua_isstring(L, index) != 0;
}

template <class T>
T element(lua_State* L, int index);
template <>
float element<float>(lua_State* L, int index) {
    return static_cast<float>(lua_tonumber(L, index));
}
template <>
std::string element<std::string>(lua_State* L, int index) {
    // The explicit length keeps zero bytes inside a Lua string.
    std::size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    return std::string(text, length);
}

void pushElement(lua_State* L, float value) { lua_pushnumber(L, value); }
void pushElement(lua_State* L, unsigned char value) { lua_pushnumber(L, value); }
void pushElement(lua_State* L, const std::string& value) { lua_pushlstring(L, value.data(), value.size()); }

/// The text of the key below the value on top of the stack, without converting the key in place
/// (lua_next would lose its way).
std::string keyText(lua_State* L) {
    lua_pushvalue(L, -2);
    std::size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    std::string key(text, length);
    lua_pop(L, 1);
    return key;
}

}  // namespace

std::int64_t luaLength(lua_State* L, int index) {
    lua_len(L, index);
    std::int64_t length = 0;
    // A "__len" result may be anything. Non-numbers, NaN, zero and negatives give 0, 2.7 gives 2,
    // and the upper bound keeps the cast within 64 bits.
    if (lua_type(L, -1) == LUA_TNUMBER) {
        const lua_Number n = lua_tonumber(L, -1);
        if (n > 0 && n < 9.0e18) length = static_cast<std::int64_t>(n);
    }
    lua_pop(L, 1);
    return length;
}

template <class T>
bool LuaSequence<T>::fromLua(lua_State* L, int index) {
    this->reserve(this->size() + static_cast<std::size_t>(std::min(luaLength(L, index), reserveLimit)));
    lua_pushnil(L);
    // The key on top shifts the table down by one: a table passed as -1 is now at -2. Elements are
    // appended in the order met, whatever their keys.
    while (lua_next(L, index - 1) != 0) {
        if (lua_type(L, -2) != LUA_TNUMBER || !isElement<T>(L, -1)) return false;
        this->push_back(element<T>(L, -1));
        lua_pop(L, 1);
    }
    return true;
}

template <class T>
void LuaSequence<T>::toLua(lua_State* L) {
    // The size is only a hint; the cap keeps it within int, and a longer sequence still goes in
    // whole.
    lua_createtable(L, static_cast<int>(std::min<std::size_t>(this->size(), 1 << 24)), 0);
    lua_Number key = 1;
    for (const T& value : *this) {
        lua_pushnumber(L, key++);
        pushElement(L, value);
        lua_settable(L, -3);
    }
}

template <class T>
bool LuaSequenceEx<T>::fromLua(lua_State* L, int index) {
    // Checked before the first write, so a table that is too long leaves the buffer untouched.
    if (luaLength(L, index) > static_cast<std::int64_t>(count)) throw OutOfBoundsEx();
    lua_pushnil(L);
    while (lua_next(L, index - 1) != 0) {
        if (lua_type(L, -2) != LUA_TNUMBER) throw OutOfBoundsEx();
        const lua_Number position = lua_tonumber(L, -2) - 1;
        // Compared as a floating-point number, before any cast to an index. With count 4, key 4
        // gives position 3 and passes; keys 0 and 5 throw.
        if (!(position >= 0) || position >= static_cast<lua_Number>(count)) throw OutOfBoundsEx();
        if (lua_type(L, -1) != LUA_TNUMBER && !lua_isnumber(L, -1)) return false;
        const lua_Number value = lua_tonumber(L, -1);
        if constexpr (std::is_same_v<T, float>) {
            data[static_cast<std::size_t>(position)] = static_cast<float>(value);
        } else {
            // NaN becomes 0 and huge values are clamped, since casting them to an integer would be
            // undefined. The mask then wraps to a byte: 300 gives 44, -1 gives 255.
            const double whole = std::max(-9.0e18, std::min(9.0e18, value == value ? value : 0.0));
            data[static_cast<std::size_t>(position)] = static_cast<T>(static_cast<std::int64_t>(whole) & 0xFF);
        }
        lua_pop(L, 1);
    }
    return true;
}

template <class T>
void LuaSequenceEx<T>::toLua(lua_State* L) {
    lua_createtable(L, static_cast<int>(std::min<std::size_t>(count, 1 << 24)), 0);
    for (std::size_t i = 0; i < count; ++i) {
        lua_pushnumber(L, static_cast<lua_Number>(i + 1));
        pushElement(L, data[i]);
        lua_settable(L, -3);
    }
}

template <class K, class V>
bool LuaMap<K, V>::fromLua(lua_State* L, int index) {
    lua_pushnil(L);
    while (lua_next(L, index - 1) != 0) {
        // Number keys pass as well. Keys 1 and "1" share one entry, and the one met later wins.
        if (!lua_isstring(L, -2)) return false;
        if constexpr (std::is_same_v<V, std::string>) {
            if (!lua_isstring(L, -1)) return false;
            std::string key = keyText(L);
            (*this)[std::move(key)] = element<std::string>(L, -1);
        } else {
            if (!lua_isnumber(L, -1)) return false;
            std::string key = keyText(L);
            (*this)[std::move(key)] = element<float>(L, -1);
        }
        lua_pop(L, 1);
    }
    return true;
}

template <class K, class V>
void LuaMap<K, V>::toLua(lua_State* L) {
    lua_createtable(L, 0, 0);
    for (const auto& [key, value] : *this) {
        // Keys go out as strings, so a key read as the number 1 returns as "1".
        pushElement(L, key);
        pushElement(L, value);
        lua_settable(L, -3);
    }
}

// The template bodies are visible only here, so another element type needs its own line, and
// helpers to match.
template class LuaSequence<float>;
template class LuaSequence<std::string>;
template class LuaSequenceEx<float>;
template class LuaSequenceEx<unsigned char>;
template class LuaMap<std::string, std::string>;
template class LuaMap<std::string, float>;

}  // namespace tarsel::lua
