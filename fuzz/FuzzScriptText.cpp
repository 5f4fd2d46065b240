// Script text is outside input: any text, compiled and run as a plug-in script's main chunk and
// then as its audio callback, must end by its deadline (or fail with a Lua error) without a crash,
// an exception escaping or a sanitizer finding. The functions that would touch the machine's files
// are taken out of the state first: the fuzzer writes its own scripts.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "tarsel/lua/LuaException.h"
#include "tarsel/lua/LuaState.h"

namespace {

using namespace std::chrono_literals;
using tarsel::lua::ScriptDeadline;

void takeOutFileFunctions(lua_State* L) {
    tarsel::lua::runProtected(L, [](lua_State* s) {
        luaL_loadstring(s,
                        "io = nil package.loaded.io = nil print = nil "
                        "os.remove = nil os.rename = nil os.tmpname = nil");
        lua_call(s, 0, 0);
    });
}

void runUnder(lua_State* L, std::chrono::milliseconds budget, ScriptDeadline::Kind kind, void (*body)(lua_State*)) {
    ScriptDeadline deadline(L, budget, kind);
    try {
        tarsel::lua::runProtected(L, body);
    } catch (const tarsel::lua::ExecutionFailed&) {
        // A Lua error or the watchdog: the script failed, as scripts may.
    }
}

const std::uint8_t* text = nullptr;
std::size_t textSize = 0;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    text = data;
    textSize = size;
    auto state = tarsel::lua::newLuaState(std::size_t{16} * 1024 * 1024);
    lua_State* L = state.get();
    takeOutFileFunctions(L);
    const auto start = std::chrono::steady_clock::now();
    runUnder(L, 100ms, ScriptDeadline::ordinary, [](lua_State* s) {
        if (luaL_loadbufferx(s, reinterpret_cast<const char*>(text), textSize, "=script", "t") != LUA_OK) lua_error(s);
        lua_call(s, 0, 0);
    });
    runUnder(L, 20ms, ScriptDeadline::realTime, [](lua_State* s) {
        lua_getglobal(s, "lcProcess");
        if (!lua_isfunction(s, -1)) return;
        lua_pushnumber(s, 64);
        lua_call(s, 1, 0);
    });
    // Both deadlines together are 120 ms; instrumented code gets generous room, a stall does not.
    if (std::chrono::steady_clock::now() - start > 2s) {
        std::fputs("a script outlived its deadlines\n", stderr);
        std::abort();
    }
    return 0;
}
