#include "tarsel/lua/LuaState.h"

#include <cstdio>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "tarsel/lua/ALuaObject.h"
#include "tarsel/lua/GuardedLibrary.h"

namespace tarsel::lua {

namespace {

using Clock = std::chrono::steady_clock;

/// Everything the program keeps per state; the allocation function's user data.
struct Runtime {
    explicit Runtime(std::size_t limit, bool watched) : pool(limit), watched(watched) {}
    LuaMemoryPool pool;
    lua_State* main = nullptr;
    bool watched;
    Clock::time_point deadline = Clock::time_point::max();
    std::chrono::nanoseconds budget{0};
    bool expired = false;
    bool realTime = false;
    /// The collector was stopped by a refused allocation in a real-time deadline.
    bool collectorHeld = false;
    /// Set from any thread by requestStop; read by the script's own thread at each look.
    std::atomic<bool> stopRequested{false};
};

Runtime& runtimeOf(lua_State* L) {
    void* ud = nullptr;
    lua_getallocf(L, &ud);
    return *static_cast<Runtime*>(ud);
}

void* allocate(void* ud, void* ptr, std::size_t osize, std::size_t nsize);

/// The runtime of a state made by newLuaState; null for any other state.
Runtime* runtimeIfGuarded(lua_State* L) {
    void* ud = nullptr;
    if (lua_getallocf(L, &ud) != allocate) return nullptr;
    return static_cast<Runtime*>(ud);
}

/// The longest text that load compiles in an audio callback.
constexpr std::size_t maxRealTimeChunkBytes = std::size_t{64} * 1024;
/// Blocks from this size on are weighed against the time left (smaller ones cost little).
constexpr std::size_t weighedBytes = std::size_t{64} * 1024;
/// What a script may still allocate once its deadline has passed: an error message.
constexpr std::size_t bytesAfterExpiry = 256;
/// Time that the work on one byte of a new block may take: a copy, a conversion or a rehash costs
/// about a nanosecond a byte, and the collector's steps that the allocation pays for (two bytes
/// of its work per byte allocated) as much again; twice that for safety.
constexpr std::chrono::nanoseconds workPerByte{4};

void holdCollector(Runtime& runtime) {
    if (runtime.collectorHeld || !runtime.main || !lua_gc(runtime.main, LUA_GCISRUNNING, 0)) return;
    lua_gc(runtime.main, LUA_GCSTOP, 0);
    runtime.collectorHeld = true;
}

/// In the last quarter of a real-time deadline no step of the collector starts: one step can walk
/// a whole large table, which no clock interrupts. The collector goes on after the callback.
void nearTheDeadline(Runtime& runtime, Clock::time_point now) {
    if (runtime.realTime && runtime.deadline - now < runtime.budget / 4) holdCollector(runtime);
}

/// Whether a block of `bytes` may be allocated under the current deadline.
bool admit(Runtime& runtime, std::size_t bytes) {
    if (runtime.expired) return bytes <= bytesAfterExpiry;
    if (bytes < weighedBytes) return true;
    const Clock::time_point now = Clock::now();
    nearTheDeadline(runtime, now);
    if (now >= runtime.deadline) {
        runtime.expired = true;
        return false;
    }
    return runtime.deadline - now > workPerByte * static_cast<std::int64_t>(bytes);
}

void* allocate(void* ud, void* ptr, std::size_t osize, std::size_t nsize) {
    auto* runtime = static_cast<Runtime*>(ud);
    // With no block, `osize` names the kind of object, not a size.
    const bool grows = nsize > 0 && (ptr == nullptr || nsize > osize);
    void* block = nullptr;
    if (!grows || runtime->deadline == Clock::time_point::max() || admit(*runtime, nsize))
        block = LuaMemoryPool::luaAlloc(&runtime->pool, ptr, osize, nsize);
    // Lua answers a failed allocation with a full collection, which nothing can stop; in an audio
    // callback the collector waits instead until the callback ends.
    if (!block && grows && runtime->realTime) holdCollector(*runtime);
    return block;
}

int panic(lua_State* L) { throw LuaPanic("unprotected Lua error: " + errorText(L, -1)); }

void watchdog(lua_State* L, lua_Debug*);

[[noreturn]] void stopScript(lua_State* L, Runtime& runtime) {
    runtime.expired = true;
    // A step of the collector (the error message allocates) can take long with a large heap;
    // after the deadline of an audio callback it waits until the callback has ended.
    if (runtime.realTime) holdCollector(runtime);
    // Every further instruction fails too, so that a pcall inside the script cannot go on.
    lua_sethook(L, watchdog, LUA_MASKCOUNT, 1);
    if (runtime.stopRequested.load(std::memory_order_relaxed)) luaL_error(L, "script stopped: its owner closes");
    const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(runtime.budget).count();
    luaL_error(L, "script stopped: it ran longer than %d ms", static_cast<int>(ms));
    throw LuaPanic("luaL_error returned");  // not reached: Lua raises
}

bool deadlinePassed(Runtime& runtime) {
    if (runtime.expired || runtime.stopRequested.load(std::memory_order_relaxed)) return true;
    if (runtime.deadline == Clock::time_point::max()) return false;
    const Clock::time_point now = Clock::now();
    nearTheDeadline(runtime, now);
    return now >= runtime.deadline;
}

void watchdog(lua_State* L, lua_Debug*) {
    Runtime& runtime = runtimeOf(L);
    if (deadlinePassed(runtime)) stopScript(L, runtime);
}

/// Raises the message made of `format` without a position: the function is not available at all.
template <class... Arguments>
int raiseUnavailable(lua_State* L, const char* format, Arguments... arguments) {
    lua_pushfstring(L, format, arguments...);
    return lua_error(L);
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

/// Calls upvalue 1 with the arguments, outside real time only (upvalue 2: its name; upvalue 3:
/// true when its first result is a function that reads, which is given the same guard).
int notInRealTime(lua_State* L) {
    if (runtimeOf(L).realTime)
        return raiseUnavailable(L, "%s is not available in audio callbacks", lua_tostring(L, lua_upvalueindex(2)));
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    if (lua_toboolean(L, lua_upvalueindex(3)) && lua_isfunction(L, 1)) {
        lua_pushvalue(L, 1);
        lua_pushvalue(L, lua_upvalueindex(2));
        lua_pushboolean(L, 0);
        lua_pushcclosure(L, notInRealTime, 3);
        lua_replace(L, 1);
    }
    return lua_gettop(L);
}

/// Replaces the function `name` of the table at `table` by its guarded form.
void guardField(lua_State* L, int table, const char* name, const char* shownAs, bool readerResult = false) {
    table = lua_absindex(L, table);
    lua_getfield(L, table, name);
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    lua_pushstring(L, shownAs);
    lua_pushboolean(L, readerResult);
    lua_pushcclosure(L, notInRealTime, 3);
    lua_setfield(L, table, name);
}

/// require, which reads a file only for a module that is not loaded yet (upvalue 1: require,
/// upvalue 2: package.loaded).
int guardedRequire(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    lua_getfield(L, lua_upvalueindex(2), name);
    const bool loaded = lua_toboolean(L, -1);
    lua_pop(L, 1);
    if (!loaded && runtimeOf(L).realTime)
        return raiseUnavailable(L, "require of '%s' is not available in audio callbacks", name);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

/// setmetatable without finalizers: Lua runs a "__gc" function with hooks off (upvalue 1: the
/// original).
int setMetatableWithoutFinalizer(lua_State* L) {
    if (lua_istable(L, 2)) {
        lua_pushliteral(L, "__gc");
        lua_rawget(L, 2);
        const bool finalizer = !lua_isnil(L, -1);
        lua_pop(L, 1);
        if (finalizer) return raiseUnavailable(L, "__gc metamethods are not available to plug-in scripts");
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

/// collectgarbage with the collector's work bounded where it has to be (upvalue 1: the
/// original): no generational mode (each of its collections walks the whole heap), a step
/// multiplier of at most 1000 (a larger one makes one step a whole cycle), and in real time one
/// step for "collect" and "step".
int boundedCollectGarbage(lua_State* L) {
    const char* option = luaL_optstring(L, 1, "collect");
    if (std::strcmp(option, "generational") == 0)
        return raiseUnavailable(L, "collectgarbage(\"generational\") is not available to plug-in scripts");
    if (std::strcmp(option, "setstepmul") == 0 && luaL_optinteger(L, 2, 0) > 1000) {
        lua_settop(L, 2);
        lua_pushinteger(L, 1000);
        lua_replace(L, 2);
    }
    const bool collect = std::strcmp(option, "collect") == 0;
    if (runtimeOf(L).realTime && (collect || std::strcmp(option, "step") == 0)) {
        const int cycleEnded = lua_gc(L, LUA_GCSTEP, 0);
        if (collect)
            lua_pushinteger(L, 0);
        else
            lua_pushboolean(L, cycleEnded);
        return 1;
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

void wrapGlobal(lua_State* L, const char* name, lua_CFunction wrapper) {
    lua_getglobal(L, name);
    lua_pushcclosure(L, wrapper, 1);
    lua_setglobal(L, name);
}

/// The io library: standard input reads as empty, the files' metatable is not reachable from
/// a file (its methods sit in a table of their own), and nothing of it runs in real time.
void restrictIo(lua_State* L) {
    lua_getglobal(L, "io");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    const int io = lua_gettop(L);
    // The host's standard input is no script's to wait on.
    lua_getfield(L, io, "input");
    lua_pushliteral(L, "/dev/null");
    lua_call(L, 1, 1);
    lua_setfield(L, io, "stdin");

    luaL_getmetatable(L, LUA_FILEHANDLE);
    if (lua_istable(L, -1)) {
        const int meta = lua_gettop(L);
        lua_newtable(L);
        const int methods = lua_gettop(L);
        for (const char* name : {"close", "flush", "lines", "read", "seek", "setvbuf", "write"}) {
            lua_getfield(L, meta, name);
            lua_setfield(L, methods, name);
            lua_pushnil(L);
            lua_setfield(L, meta, name);
            std::string shown = std::string("file:") + name;
            guardField(L, methods, name, shown.c_str(), std::strcmp(name, "lines") == 0);
        }
        lua_pushvalue(L, methods);
        lua_setfield(L, meta, "__index");
        lua_pushliteral(L, "FILE*");
        lua_setfield(L, meta, "__metatable");
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    for (const char* name : {"close", "flush", "input", "lines", "open", "output", "read", "tmpfile", "write"}) {
        std::string shown = std::string("io.") + name;
        guardField(L, io, name, shown.c_str(), std::strcmp(name, "lines") == 0);
    }
    lua_pop(L, 1);
}

/// load and loadfile with their mode argument forced to "t" (upvalue 1: the original function,
/// upvalue 2: the position of the mode argument).
int textOnly(lua_State* L) {
    const int modeAt = static_cast<int>(lua_tointeger(L, lua_upvalueindex(2)));
    // Compiling runs no instructions: in an audio callback only short chunks are compiled.
    if (modeAt == 3 && lua_type(L, 1) == LUA_TSTRING && lua_rawlen(L, 1) > maxRealTimeChunkBytes &&
        runtimeOf(L).realTime)
        return raiseUnavailable(L, "load of a chunk over %d bytes is not available in audio callbacks",
                                static_cast<int>(maxRealTimeChunkBytes));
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

void openLibraries(lua_State* L, bool watched) {
    luaL_openlibs(L);
    for (const char* function : {"exit", "execute"}) refuse(L, "os", function);
    refuse(L, "io", "popen");
    for (const char* function : {"sethook", "debug", "getregistry", "getmetatable", "setmetatable", "setupvalue",
                                 "upvaluejoin", "setuservalue"})
        refuse(L, "debug", function);
    refuse(L, "package", "loadlib");
    restrictIo(L);
    lua_getglobal(L, "os");
    for (const char* function : {"remove", "rename", "tmpname"}) {
        std::string shown = std::string("os.") + function;
        guardField(L, -1, function, shown.c_str());
    }
    lua_pop(L, 1);
    wrapGlobal(L, "setmetatable", setMetatableWithoutFinalizer);
    wrapGlobal(L, "collectgarbage", boundedCollectGarbage);
    if (watched) installGuardedLibrary(L);
    wrapTextOnly(L, "load", 3);
    wrapTextOnly(L, "loadfile", 2);
    lua_pushcfunction(L, doFileText);
    lua_setglobal(L, "dofile");
    lua_pushglobaltable(L);
    for (const char* function : {"print", "dofile", "loadfile"}) guardField(L, -1, function, function);
    lua_pop(L, 1);
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "searchers");
    if (lua_istable(L, -1)) {
        lua_pushvalue(L, -2);
        lua_pushcclosure(L, searchLuaText, 1);
        lua_rawseti(L, -2, 2);
        // Only the preload table and Lua source: the C searchers load native libraries.
        for (int searcher : {4, 3}) {
            lua_pushnil(L);
            lua_rawseti(L, -2, searcher);
        }
    }
    lua_pop(L, 1);
    lua_pushliteral(L, "");
    lua_setfield(L, -2, "cpath");
    lua_getfield(L, -1, "loaded");
    lua_getglobal(L, "require");
    lua_insert(L, -2);
    lua_pushcclosure(L, guardedRequire, 2);
    lua_setglobal(L, "require");
    lua_pop(L, 1);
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
    try {
        unregisterLuaStateMutex(L);
    } catch (...) {
        std::fputs("lua: forgetting a closed state's mutex failed\n", stderr);
    }
    delete runtime;
}

}  // namespace

std::shared_ptr<lua_State> newLuaState(std::size_t memoryLimit, Watchdog watchdogMode) {
    auto* runtime = new Runtime(memoryLimit, watchdogMode == Watchdog::on);
    lua_State* L = lua_newstate(allocate, runtime);
    if (!L) {
        delete runtime;
        throw ExecutionFailed("not enough memory");
    }
    runtime->main = L;
    std::shared_ptr<lua_State> state(L, [runtime](lua_State* s) { closeState(s, runtime); });
    lua_atpanic(L, panic);
    if (runtime->watched) lua_sethook(L, watchdog, LUA_MASKCOUNT, watchdogInterval);
    runProtected(L, [runtime](lua_State* s) { openLibraries(s, runtime->watched); });
    return state;
}

LuaMemoryPool& memoryPoolOf(lua_State* L) { return runtimeOf(L).pool; }

ScriptDeadline::ScriptDeadline(lua_State* L, std::chrono::nanoseconds budget, Kind kind)
    : state(runtimeIfGuarded(L) ? L : nullptr) {
    if (!state) return;  // a state without a watchdog has no deadline to keep
    Runtime& runtime = runtimeOf(L);
    previous = runtime.deadline;
    previousBudget = runtime.budget;
    previousExpired = runtime.expired;
    previousRealTime = runtime.realTime;
    runtime.realTime = previousRealTime || kind == realTime;
    if (!runtime.watched) return;
    // The collector's debt from outside the callback (a main chunk that built a large heap) is
    // not paid on the audio thread: there it works in step with what the callback allocates.
    if (runtime.realTime && !previousRealTime && lua_gc(L, LUA_GCISRUNNING, 0)) lua_gc(L, LUA_GCRESTART, 0);
    const Clock::time_point deadline = Clock::now() + budget;
    // A nested deadline that keeps the earlier one leaves the watchdog alone: setting the hook
    // anew would restart its count, and a script that enters itself again and again (a listener
    // that sets off its own event) would never be looked at.
    ownsDeadline = deadline < runtime.deadline;
    if (!ownsDeadline) return;
    runtime.deadline = deadline;
    runtime.budget = budget;
    if (!previousExpired) lua_sethook(L, watchdog, LUA_MASKCOUNT, watchdogInterval);
}

ScriptDeadline::~ScriptDeadline() {
    if (!state) return;
    Runtime& runtime = runtimeOf(state);
    runtime.realTime = previousRealTime;
    if (!previousRealTime && runtime.collectorHeld) {
        runtime.collectorHeld = false;
        lua_gc(state, LUA_GCRESTART, 0);
    }
    // A kept deadline and its expiry belong to the outer one.
    if (!runtime.watched || !ownsDeadline) return;
    runtime.deadline = previous;
    runtime.budget = previousBudget;
    runtime.expired = previousExpired;
    lua_sethook(state, watchdog, LUA_MASKCOUNT, previousExpired ? 1 : watchdogInterval);
}

bool ScriptDeadline::expired() const { return state && runtimeOf(state).expired; }

void checkDeadline(lua_State* L) {
    if (!runtimeIfGuarded(L)) return;
    Runtime& runtime = runtimeOf(L);
    if (deadlinePassed(runtime)) stopScript(L, runtime);
}

void requestStop(lua_State* L) noexcept {
    // The allocator and its user data never change after the state was made, so reading them
    // here races with nothing the script's thread does.
    if (Runtime* runtime = runtimeIfGuarded(L)) runtime->stopRequested.store(true, std::memory_order_relaxed);
}

bool inRealTime(lua_State* L) {
    // States made elsewhere have another allocator and never run in real time.
    const Runtime* runtime = runtimeIfGuarded(L);
    return runtime && runtime->realTime;
}

std::chrono::nanoseconds timeLeft(lua_State* L) {
    const Runtime* runtime = runtimeIfGuarded(L);
    if (runtime && runtime->stopRequested.load(std::memory_order_relaxed)) return std::chrono::nanoseconds(0);
    if (!runtime || !runtime->watched || runtime->deadline == Clock::time_point::max())
        return std::chrono::nanoseconds::max();
    if (runtime->expired) return std::chrono::nanoseconds(0);
    return std::max(std::chrono::nanoseconds(0), std::chrono::nanoseconds(runtime->deadline - Clock::now()));
}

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
