// Values that cross between Lua and the program as tables: an owned sequence (LuaSequence), a view
// on a buffer the caller owns such as an audio channel (LuaSequenceEx), and an owned ordered map
// (LuaMap). `fromLua` reads the table at a negative (top-relative) index; `toLua` pushes one new
// table. Both may raise Lua errors (memory, metamethods): call them where Lua errors are caught.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <lua5.2/lua.hpp>

namespace tarsel::lua {

class ILuaTable {
public:
    /// Fills this value from the table at `index` (negative); false on a key or value of the
    /// wrong type, the value then partly filled and the offending key and value left on the stack.
    virtual bool fromLua(lua_State* L, int index) = 0;
    /// Pushes a new table made from this value.
    virtual void toLua(lua_State* L) = 0;
    virtual ~ILuaTable() = default;
};

/// A table that does not fit a LuaSequenceEx: too long, or a key that is no position of it.
struct OutOfBoundsEx {};

/// An owned sequence: the values of a table with number keys, in traversal order.
template <class T>
class LuaSequence : public ILuaTable, public std::vector<T> {
public:
    bool fromLua(lua_State* L, int index) override;
    void toLua(lua_State* L) override;
};

/// A view on `count` elements that the caller owns: table contents are written straight into
/// the buffer, and `toLua` reads from it.
template <class T>
class LuaSequenceEx : public ILuaTable {
public:
    LuaSequenceEx(std::size_t count, T* data) : count(count), data(data) {}
    /// Writes value v of key k at position k - 1; positions no key names keep their contents.
    /// Throws OutOfBoundsEx for a table longer than the view or a key outside 1 to count.
    bool fromLua(lua_State* L, int index) override;
    void toLua(lua_State* L) override;
    std::size_t size() const { return count; }

private:
    std::size_t count;
    T* data;
};

/// An owned map in ascending byte-wise key order; number keys are taken in their Lua text form.
template <class K, class V>
class LuaMap : public ILuaTable, public std::map<K, V> {
public:
    bool fromLua(lua_State* L, int index) override;
    void toLua(lua_State* L) override;
};

/// The length (#) of the value at `index`, 0 when it is no number; may call "__len".
std::int64_t luaLength(lua_State* L, int index);

}  // namespace tarsel::lua
