// ctest-label: subsystem-24
// Running text and files on a state: load failures, Lua errors of every kind of error value, the
// argument mismatch, and a state that stays usable after many failures.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include <lua5.2/lua.hpp>

#include "tarsel/lua/LuaConversion.h"
#include "tarsel/lua/LuaExecution.h"

namespace {

using tarsel::lua::executeLuaFile;
using tarsel::lua::executeLuaString;
using tarsel::lua::ExecutionFailed;
using tarsel::lua::LuaException;

// The deleter lua_close ties the Lua state to the last shared_ptr, and every test makes a state of
// its own, so globals such as `ran` cannot leak from one test into another.
std::shared_ptr<lua_State> makeExecutionState() {
    std::shared_ptr<lua_State> state(luaL_newstate(), lua_close);
    luaL_openlibs(state.get());
    return state;
}

/// The message of the ExecutionFailed that running `text` throws ("" when nothing is thrown).
std::string failureOf(lua_State* L, const std::string& text) {
    try {
        executeLuaString(L, text);
    } catch (const ExecutionFailed& failure) {
        // The text is copied into the returned string before the exception, which owns it, is
        // destroyed.
        return failure.what();
    }
    return "";
}

double globalNumber(lua_State* L, const char* name) {
    lua_getglobal(L, name);
    // -1 stands for "no number here", which includes a global that was never set; lua_isnumber
    // also accepts a string that converts to a number. The pop below keeps the stack as it was, so
    // callers can still check lua_gettop afterwards.
    const double value = lua_isnumber(L, -1) ? lua_tonumberx(L, -1, nullptr) : -1;
    lua_pop(L, 1);
    return value;
}

/// A C function that reads one integer argument and raises the mismatch through the C++ road a
/// script function takes: an exception turned into a Lua error before control goes back to Lua.
int wantsInteger(lua_State* L) {
    // lua_error leaves the function by a long jump that runs no C++ destructors. Raising inside
    // the handler would skip the end of the caught exception, so the handler only pushes the
    // message, which Lua copies, and sets this flag; the raise follows once the handler is done.
    bool failed = false;
    try {
        std::int32_t value = 0;
        if (!tarsel::lua::popInt(L, value)) tarsel::lua::throwArgumentMismatch();
    } catch (const ExecutionFailed& failure) {
        failed = true;
        lua_pushstring(L, failure.what());
    }
    if (failed) lua_error(L);
    return 0;
}

TEST(LuaExecution, ASyntaxErrorFailsWithLuasMessageAndRunsNothing) {
    auto state = makeExecutionState();
    // The chunk is compiled as a whole before any of it runs, so the error on its second line also
    // keeps `ran = 1` from happening and globalNumber gives -1. Lua names a string chunk by its
    // first line, with "..." for the rest.
    const std::string text = failureOf(state.get(), "ran = 1\nlocal = = 2");
    EXPECT_EQ(text, "[string \"ran = 1...\"]:2: <name> expected near '='");
    EXPECT_EQ(globalNumber(state.get(), "ran"), -1);
    EXPECT_EQ(lua_gettop(state.get()), 0);
}

TEST(LuaExecution, AMissingFileFailsWithLuasMessageAndRunsNothing) {
    auto state = makeExecutionState();
    try {
        executeLuaFile(state.get(), "/nonexistent/folder/init.lua");
        FAIL() << "no failure";
    } catch (const ExecutionFailed& failure) {
        EXPECT_EQ(std::string(failure.what()), "cannot open /nonexistent/folder/init.lua: No such file or directory");
    }
    EXPECT_EQ(lua_gettop(state.get()), 0);
}

TEST(LuaExecution, AFileRunsWithItsPathAsTheChunkName) {
    auto state = makeExecutionState();
    const std::string path = ::testing::TempDir() + "lua-execution-test.lua";
    {
        FILE* file = std::fopen(path.c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fputs("ran = 7\nerror('stop')\n", file);
        // Closing flushes the text, so the load below reads the complete file.
        std::fclose(file);
    }
    try {
        executeLuaFile(state.get(), path);
        FAIL() << "no failure";
    } catch (const ExecutionFailed& failure) {
        EXPECT_EQ(std::string(failure.what()), path + ":2: stop");
    }
    EXPECT_EQ(globalNumber(state.get(), "ran"), 7);  // what ran before the error stays done
    std::remove(path.c_str());
}

TEST(LuaExecution, ErrorValuesBecomeTheirText) {
    struct Case {
        const char* chunk;
        const char* message;
    };
    // At its default level, error() puts the position before a string or a number, so 42 becomes
    // "...:1: 42"; level 0 leaves it out. Other values carry no text and are described by their
    // type. The message is read as a C string, so a zero byte ends it: "cut". A chunk that only
    // returns values fails with nothing.
    const Case cases[] = {
        {"error('plain words')", "[string \"error('plain words')\"]:1: plain words"},
        {"error('no position', 0)", "no position"},
        {"error('beyond the stack', 42)", "beyond the stack"},  // a level with no function: no position
        {"error(42)", "[string \"error(42)\"]:1: 42"},
        {"error(42, 0)", "42"},
        {"error(1.5, 0)", "1.5"},
        {"error({})", "(error object is a table value)"},
        {"error()", "(error object is a nil value)"},
        {"error(true)", "(error object is a boolean value)"},
        {"error('cut\\0off', 0)", "cut"},
        {"return 1, 'two', {}", ""},
        {"local t = nil; t.x = 1", "[string \"local t = nil; t.x = 1\"]:1: attempt to index local 't' (a nil value)"},
    };
    // All cases share one state, so a value left behind by one would show in the stack check.
    auto state = makeExecutionState();
    for (const Case& c : cases) {
        EXPECT_EQ(failureOf(state.get(), c.chunk), c.message) << c.chunk;
        EXPECT_EQ(lua_gettop(state.get()), 0) << c.chunk;  // results and error values are gone
    }
}

TEST(LuaExecution, ProtectedCallLeavesTheResultsAskedFor) {
    auto state = makeExecutionState();
    lua_State* L = state.get();
    // The chunk goes on the stack first and its argument above it; the call consumes both. It
    // returns 5, 'b' and 'c', but two results are asked for, so 'c' is dropped.
    ASSERT_EQ(luaL_loadstring(L, "return ..., 'b', 'c'"), LUA_OK);
    lua_pushinteger(L, 5);
    tarsel::lua::callLuaProtected(L, 1, 2);
    ASSERT_EQ(lua_gettop(L), 2);
    EXPECT_EQ(lua_tointegerx(L, 1, nullptr), 5);
    EXPECT_STREQ(lua_tolstring(L, 2, nullptr), "b");
}

TEST(LuaExecution, AMismatchEndsTheRunUnlessPcallCatchesIt) {
    auto state = makeExecutionState();
    lua_State* L = state.get();
    lua_register(L, "wantsInteger", wantsInteger);
    EXPECT_EQ(failureOf(L, "wantsInteger('word')"), "function arguments mismatch");
    // Under pcall the same error becomes `false` plus the message, and the chunk goes on to `after
    // = 1`. The assert would fail the run if either value differed, so the empty result proves
    // both.
    EXPECT_EQ(failureOf(L,
                        "ok, message = pcall(wantsInteger, 'word'); after = 1\n"
                        "assert(ok == false and message == 'function arguments mismatch')"),
              "");
    EXPECT_EQ(globalNumber(L, "after"), 1);
}

TEST(LuaExecution, FiveHundredMismatchesLeaveTheStateWorking) {
    auto state = makeExecutionState();
    lua_State* L = state.get();
    lua_register(L, "wantsInteger", wantsInteger);
    // A single value left behind per failure would make the stack height 500 at the check below.
    for (int i = 0; i < 500; ++i) ASSERT_EQ(failureOf(L, "wantsInteger({})"), "function arguments mismatch");
    EXPECT_EQ(lua_gettop(L), 0);
    // The argument 3 takes the path of wantsInteger that raises nothing, and 1 + 2 + ... + 10
    // gives 55.
    EXPECT_EQ(failureOf(L, "wantsInteger(3); total = 0; for i = 1, 10 do total = total + i end"), "");
    EXPECT_EQ(globalNumber(L, "total"), 55);
    EXPECT_EQ(failureOf(L, "error('its own reason', 0)"), "its own reason");
}

TEST(LuaExecution, LuaExceptionCatchesExecutionFailed) {
    const auto throwMismatch = [] { tarsel::lua::throwArgumentMismatch(); };
    try {
        throwMismatch();
        FAIL() << "no exception";
    } catch (const LuaException& failure) {
        EXPECT_STREQ(failure.what(), "function arguments mismatch");
        // Caught by reference to the base, the object keeps its thrown type, so the cast succeeds.
        EXPECT_NE(dynamic_cast<const ExecutionFailed*>(&failure), nullptr);
    }
    const ExecutionFailed original("text");
    ExecutionFailed copy = original;
    EXPECT_STREQ(copy.what(), "text");
    EXPECT_NE(copy.what(), original.what());  // a copy owns its own text
    try {
        throw ExecutionFailed("as std::exception");
    } catch (const std::exception& failure) {
        EXPECT_STREQ(failure.what(), "as std::exception");
    }
}

}  // namespace
