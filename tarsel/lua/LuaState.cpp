#include "tarsel/lua/LuaState.h"

#include <cstdio>
#include <string>

namespace tarsel::lua {

namespace {

using Clock = std::chrono::steady_clock;

/// Everything the program keeps per state; the allocation function's user data.
struct Runtime {
    explicit Runtime(std::size_t limit) : pool(limit) {}
    LuaMemoryPool pool;
    Clock::time_point deadline = Clock::time_point::max();
    std::chrono::nanoseconds budget{0};
    bool expired = false;
};

Runtime& runtimeOf(lua_State* L) {
    void* ud = nullptr;
    lua_getallocf(L, &ud);
    return *static_cast<Runtime*>(ud);
}

void* allocate(void* ud, void* ptr, std::size_t osize, std::size_t nsize) {
    return LuaMemoryPool::luaAlloc(&static_cast<Runtime*>(ud)->pool, ptr, osize, nsize);
}

int panic(lua_State* L) { throw LuaPanic("unprotected Lua error: " + errorText(L, -1)); }

void watchdog(lua_State* L, lua_Debug*) {
    Runtime& runtime = runtimeOf(L);
    if (!runtime.expired) {
        if (runtime.deadline == Clock::time_point::max() || Clock::now() < runtime.deadline) return;
        runtime.expired = true;
    }
    // Every further instruction fails too, so that a pcall inside the script cannot go on.
    lua_sethook(L, watchdog, LUA_MASKCOUNT, 1);
    const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(runtime.budget).count();
    luaL_error(L, "script stopped: it ran longer than %d ms", static_cast<int>(ms));
}

int refused(lua_State* L) {
    lua_pushfstring(L, "%s is not available to plug-in scripts", lua_tostring(L, lua_upvalueindex(1)));
    return lua_error(L);
}

void refuse(lua_State* L, const char* library, const char* function) {
    lua_getglobal(L, library);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    lua_pushfstring(L, "%s.%s", library, function);
    lua_pushcclosure(L, refused, 1);
    lua_setfield(L, -2, function);
    lua_pop(L, 1);
}

/// load and loadfile with their mode argument forced to "t" (upvalue 1: the original function,
/// upvalue 2: the position of the mode argument).
int textOnly(lua_State* L) {
    const int modeAt = static_cast<int>(lua_tointeger(L, lua_upvalueindex(2)));
    int top = lua_gettop(L);
    if (top < modeAt) lua_settop(L, top = modeAt);
    lua_pushliteral(L, "t");
    lua_replace(L, modeAt);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, top, LUA_MULTRET);
    return lua_gettop(L);
}

void wrapTextOnly(lua_State* L, const char* name, int modeAt) {
    lua_getglobal(L, name);
    lua_pushinteger(L, modeAt);
    lua_pushcclosure(L, textOnly, 2);
    lua_setglobal(L, name);
}

int doFileText(lua_State* L) {
    const char* name = luaL_optstring(L, 1, nullptr);
    lua_settop(L, 1);
    if (luaL_loadfilex(L, name, "t") != LUA_OK) return lua_error(L);
    lua_call(L, 0, LUA_MULTRET);
    return lua_gettop(L) - 1;
}

/// The searcher of Lua modules along package.path, loading source text only (upvalue 1: package).
int searchLuaText(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    lua_getfield(L, lua_upvalueindex(1), "searchpath");
    lua_pushvalue(L, 1);
    lua_getfield(L, lua_upvalueindex(1), "path");
    if (!lua_isstring(L, -1)) return luaL_error(L, "'package.path' must be a string");
    lua_call(L, 2, 2);
    if (lua_isnil(L, -2)) return 1;  // the search's message
    lua_pop(L, 1);
    const char* file = lua_tostring(L, -1);
    if (luaL_loadfilex(L, file, "t") != LUA_OK)
        return luaL_error(L, "error loading module '%s' from file '%s':\n\t%s", name, file, lua_tostring(L, -1));
    lua_pushstring(L, file);
    return 2;
}

void openLibraries(lua_State* L) {
    luaL_openlibs(L);
    refuse(L, "os", "exit");
    refuse(L, "debug", "sethook");
    wrapTextOnly(L, "load", 3);
    wrapTextOnly(L, "loadfile", 2);
    lua_pushcfunction(L, doFileText);
    lua_setglobal(L, "dofile");
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "searchers");
    if (lua_istable(L, -1)) {
        lua_pushvalue(L, -2);
        lua_pushcclosure(L, searchLuaText, 1);
        lua_rawseti(L, -2, 2);
    }
    lua_pop(L, 2);
}

void closeState(lua_State* L, Runtime* runtime) noexcept {
    try {
        // Finalizers of the script run now; they get one second together.
        runtime->deadline = Clock::now() + std::chrono::seconds(1);
        runtime->budget = std::chrono::seconds(1);
        lua_close(L);
    } catch (...) {
        std::fputs("lua: closing a script's state failed\n", stderr);
    }
    delete runtime;
}

}  // namespace

std::shared_ptr<lua_State> newLuaState(std::size_t memoryLimit) {
    auto* runtime = new Runtime(memoryLimit);
    lua_State* L = lua_newstate(allocate, runtime);
    if (!L) {
        delete runtime;
        throw ExecutionFailed("not enough memory");
    }
    std::shared_ptr<lua_State> state(L, [runtime](lua_State* s) { closeState(s, runtime); });
    lua_atpanic(L, panic);
    lua_sethook(L, watchdog, LUA_MASKCOUNT, watchdogInterval);
    runProtected(L, [](lua_State* s) { openLibraries(s); });
    return state;
}

LuaMemoryPool& memoryPoolOf(lua_State* L) { return runtimeOf(L).pool; }

ScriptDeadline::ScriptDeadline(lua_State* L, std::chrono::nanoseconds budget) : state(L) {
    Runtime& runtime = runtimeOf(L);
    previous = runtime.deadline;
    previousBudget = runtime.budget;
    previousExpired = runtime.expired;
    const Clock::time_point deadline = Clock::now() + budget;
    if (deadline < runtime.deadline) {
        runtime.deadline = deadline;
        runtime.budget = budget;
    }
    if (!previousExpired) lua_sethook(L, watchdog, LUA_MASKCOUNT, watchdogInterval);
}

ScriptDeadline::~ScriptDeadline() {
    Runtime& runtime = runtimeOf(state);
    runtime.deadline = previous;
    runtime.budget = previousBudget;
    runtime.expired = previousExpired;
    lua_sethook(state, watchdog, LUA_MASKCOUNT, previousExpired ? 1 : watchdogInterval);
}

bool ScriptDeadline::expired() const { return runtimeOf(state).expired; }

std::string errorText(lua_State* L, int index) {
    switch (lua_type(L, index)) {
        case LUA_TSTRING: {
            std::size_t length = 0;
            const char* text = lua_tolstring(L, index, &length);
            return std::string(text, length);
        }
        case LUA_TNUMBER: {
            char text[64];
            std::snprintf(text, sizeof text, LUA_NUMBER_FMT, lua_tonumber(L, index));
            return text;
        }
        case LUA_TNIL: return "nil";
        default: return std::string("(error object is a ") + lua_typename(L, lua_type(L, index)) + " value)";
    }
}

namespace detail {

namespace {

int trampoline(lua_State* L) {
    auto* call = static_cast<ProtectedCall*>(lua_touserdata(L, 1));
    lua_remove(L, 1);
    try {
        call->invoke(call->function, L);
    } catch (void*) {
        throw;  // a Lua error unwinding to the protected call
    } catch (...) {
        call->failure = std::current_exception();
    }
    return 0;
}

}  // namespace

void runProtectedCall(lua_State* L, ProtectedCall& call) {
    const int top = lua_gettop(L);
    if (!lua_checkstack(L, 2)) throw ExecutionFailed("stack overflow");
    lua_pushcfunction(L, trampoline);
    lua_pushlightuserdata(L, &call);
    const int status = lua_pcall(L, 1, 0, 0);
    if (status != LUA_OK) {
        std::string text = errorText(L, -1);
        lua_settop(L, top);
        throw ExecutionFailed(text);
    }
    lua_settop(L, top);
    if (call.failure) std::rethrow_exception(call.failure);
}

}  // namespace detail

}  // namespace tarsel::lua
