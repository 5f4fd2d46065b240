// How values cross between the Lua stack and typed C++ parameters and results.
//
//   type          the slot must be                              read as
//   std::int32_t  a number, or a string Lua converts to one      truncated toward zero; NaN and
//                                                               numbers outside 32 bits give
//                                                               -2147483648
//   float         as the integer                                narrowed to the nearest float
//   bool          true or false, nothing else                   the boolean
//   std::string   a string or a number (its Lua text)           the text up to its first zero byte
//
// Nothing here raises a Lua error or throws, except raiseLuaError; a slot that fails its check
// is reported by a false result and the stack is left as it was. Argument lists are read from the
// top down: the last parameter from the top slot, the one before from the slot below, so surplus
// arguments in front are ignored and a missing one is a mismatch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <tuple>
#include <utility>

#include <lua5.2/lua.hpp>

namespace tarsel::lua {

bool isNumber(lua_State* L, int index);
bool isBool(lua_State* L, int index);
bool isString(lua_State* L, int index);

/// The integer a Lua number stands for (the conversion of the table above).
std::int32_t toInt32(lua_Number value) noexcept;

/// False when the slot fails its check (the destination is untouched); the stack is unchanged.
bool readInt(lua_State* L, int index, std::int32_t& value);
bool readFloat(lua_State* L, int index, float& value);
bool readBool(lua_State* L, int index, bool& value);
bool readString(lua_State* L, int index, std::string& value);

/// The read at the top slot; the value is removed only when it was read.
bool popInt(lua_State* L, std::int32_t& value);
bool popBool(lua_State* L, bool& value);
bool popString(lua_State* L, std::string& value);

void pushInt(lua_State* L, std::int32_t value);
void pushFloat(lua_State* L, float value);
void pushBool(lua_State* L, bool value);
/// Pushes the text up to its first zero byte.
void pushString(lua_State* L, const std::string& value);

/// Pushes `message` and raises it as a Lua error: unwinds to the innermost protected call.
[[noreturn]] void raiseLuaError(lua_State* L, const std::string& message);

/// One reading of a parameter list: each step reads the next slot down; after the first mismatch
/// the later steps read nothing.
struct ArgumentReader {
    lua_State* state;
    bool ok = true;
    int index = -1;

    void read(std::int32_t& value);
    void read(float& value);
    void read(bool& value);
    void read(std::string& value);
};

namespace detail {
template <class Row>
const auto& fieldsOf(const Row& row) {
    if constexpr (requires { *row; })
        return *row;  // a row held by a (shared) pointer
    else
        return row;
}

template <class Tuple, std::size_t... I>
void readBackwards(ArgumentReader& reader, Tuple& values, std::index_sequence<I...>) {
    constexpr std::size_t last = sizeof...(I) - 1;
    (reader.read(std::get<last - I>(values)), ...);
}
}  // namespace detail

/// Reads the parameters from the last to the first, the last from `index`; false at the first
/// mismatch (the parameters before it are untouched). The stack is unchanged.
template <class... T>
bool readArguments(lua_State* L, int index, T&... values) {
    if constexpr (sizeof...(T) == 0) {
        return true;
    } else {
        ArgumentReader reader{L, true, index};
        std::tuple<T&...> refs(values...);
        detail::readBackwards(reader, refs, std::index_sequence_for<T...>{});
        return reader.ok;
    }
}

/// readArguments from the top; only when every parameter was read are that many values removed.
template <class... T>
bool popArguments(lua_State* L, T&... values) {
    if (!readArguments(L, -1, values...)) return false;
    if constexpr (sizeof...(T) > 0) lua_settop(L, -static_cast<int>(sizeof...(T)) - 1);
    return true;
}

/// Pushes a new table {texts[1], texts[2], ...}; no texts give an empty table.
template <class Texts>
void pushTextArray(lua_State* L, const Texts& texts) {
    lua_createtable(L, 0, 0);
    const int table = lua_gettop(L);
    lua_Integer counter = 1;
    for (const auto& text : texts) {
        lua_pushinteger(L, counter++);
        pushString(L, text);
        lua_settable(L, table);
    }
}

/// Pushes a new table of records {{name = text, ...}, ...}, one per row; a row is a range of
/// (name, text) pairs, or a pointer to one.
template <class Rows>
void pushRecordArray(lua_State* L, const Rows& rows) {
    lua_createtable(L, static_cast<int>(std::size(rows)), 0);
    const int table = lua_gettop(L);
    lua_Integer counter = 1;
    for (const auto& row : rows) {
        lua_pushinteger(L, counter++);
        lua_createtable(L, 0, 0);
        for (const auto& field : detail::fieldsOf(row)) {
            pushString(L, field.first);
            pushString(L, field.second);
            lua_settable(L, -3);
        }
        lua_settable(L, table);
    }
}

}  // namespace tarsel::lua
