#include "tarsel/lua/LuaExecution.h"

namespace tarsel::lua {

std::string luaErrorText(lua_State* L) {
    const int type = lua_type(L, -1);
    if (type == LUA_TSTRING) return lua_tolstring(L, -1, nullptr);
    if (type == LUA_TNUMBER) {
        // lua_tolstring turns a number into a string where it stands: convert a copy.
        lua_pushvalue(L, -1);
        std::string text = lua_tolstring(L, -1, nullptr);
        lua_pop(L, 1);
        return text;
    }
    // No text form (error(), error({}), error(true), a function, userdata): say what it was.
    return std::string("(error object is a ") + lua_typename(L, type) + " value)";
}

namespace {

[[noreturn]] void throwErrorOnTop(lua_State* L) {
    std::string text = luaErrorText(L);
    lua_pop(L, 1);
    throw ExecutionFailed(std::move(text));
}

}  // namespace

void callLuaProtected(lua_State* L, int arguments, int results) {
    if (lua_pcallk(L, arguments, results, 0, 0, nullptr) != LUA_OK) throwErrorOnTop(L);
}

void executeLuaString(lua_State* L, const std::string& text) {
    if (luaL_loadstring(L, text.c_str()) != LUA_OK) throwErrorOnTop(L);
    callLuaProtected(L, 0, 0);
}

void executeLuaFile(lua_State* L, const std::string& path) {
    if (luaL_loadfilex(L, path.c_str(), nullptr) != LUA_OK) throwErrorOnTop(L);
    callLuaProtected(L, 0, 0);
}

void throwArgumentMismatch() { throw ExecutionFailed(argumentMismatchText); }

}  // namespace tarsel::lua
