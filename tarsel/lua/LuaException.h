// The failures of running Lua code from the program: the base with a message, the failure of a
// chunk or a call (its message is Lua's error text), and the marker of a global that is to be
// called but is no function.
#pragma once

#include <exception>
#include <string>
#include <utility>

namespace tarsel::lua {

struct LuaException : std::exception {
    explicit LuaException(std::string text) : message(std::move(text)) {}
    const char* what() const noexcept override { return message.c_str(); }
    std::string message;
};

/// Compiling or running Lua code failed; the message is Lua's error text.
struct ExecutionFailed : LuaException {
    using LuaException::LuaException;
};

/// A Lua global that was to be called is not a function.
struct NoFunction {};

}  // namespace tarsel::lua
