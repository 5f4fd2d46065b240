// The library functions of a script's state whose work a script can make unbounded without
// running a single Lua instruction, in forms that keep to the state's deadline: the pattern
// functions (string.find, match, gmatch, gsub: a pattern such as ("a*"):rep(11) .. "b" backtracks
// for seconds on a short text), string.rep, upper, lower and reverse, table.concat, sort (a
// quicksort that a comparison, or a crafted table, can make quadratic), insert and remove. They
// behave as Lua 5.2's own (same results and messages) and look at the clock every so many steps
// (checkDeadline, LuaState.h), so a script running out of time inside one of them is stopped
// with the watchdog's error there.
#pragma once

#include <lua5.2/lua.hpp>

namespace tarsel::lua {

/// Puts the guarded functions into the string and table libraries of L (also reached through
/// the strings' metatable, which shares the string table).
void installGuardedLibrary(lua_State* L);

}  // namespace tarsel::lua
