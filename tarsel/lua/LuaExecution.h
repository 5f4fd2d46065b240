// Running Lua text and files on a state, and the one way their failures reach C++: a Lua error
// that no pcall of the script caught becomes ExecutionFailed carrying exactly Lua's text.
//
// None of these take a lock: whoever runs code on a state keeps other threads out of it.
#pragma once

#include <string>

#include <lua5.2/lua.hpp>

#include "tarsel/lua/LuaException.h"

namespace tarsel::lua {

/// What a script function reports when the values it was given do not fit its parameters.
inline constexpr const char* argumentMismatchText = "function arguments mismatch";

/// The text of the error value on top of L's stack: a string or a number as Lua writes it (cut at
/// its first zero byte), and for a value without a text form (error() or error({})) a fixed
/// description of its type. Leaves the stack as it is.
std::string luaErrorText(lua_State* L);

/// lua_pcallk of the function below `arguments` values on top of the stack, without a message
/// handler. On success `results` values are left in their place; on failure the error value is
/// removed and ExecutionFailed is thrown with its text.
void callLuaProtected(lua_State* L, int arguments, int results);

/// Loads `text` as one chunk (named after the text by Lua's rule) and runs it without arguments,
/// dropping what it returns. A syntax error throws ExecutionFailed before anything runs.
void executeLuaString(lua_State* L, const std::string& text);

/// The same for the file at `path` (handed to Lua unchanged; a file Lua cannot open or read is a
/// load failure with Lua's message).
void executeLuaFile(lua_State* L, const std::string& path);

/// Throws ExecutionFailed "function arguments mismatch".
[[noreturn]] void throwArgumentMismatch();

}  // namespace tarsel::lua
