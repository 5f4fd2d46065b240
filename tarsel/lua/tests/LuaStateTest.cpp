// ctest-label: subsystem-8
// States for scripts the program does not control: nothing a script does aborts the process,
// runs forever, exhausts memory or loads unchecked byte code; and the table values.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tarsel/com/testing/TestFiles.h"
#include "tarsel/lua/LuaState.h"
#include "tarsel/lua/LuaTable.h"

namespace {

using namespace std::chrono_literals;

// Compiles and runs the code inside one protected call and returns the error message, or "" when
// it ran to its end.
std::string run(lua_State* L, const std::string& code) {
    try {
        tarsel::lua::runProtected(L, [&](lua_State* s) {
            // A failed load leaves its message on top of the stack, and lua_error raises just that
            // value, so syntax errors reach the handler by the same road as runtime errors.
            if (luaL_loadstring(s, code.c_str()) != LUA_OK) lua_error(s);
            lua_call(s, 0, 0);
        });
        return "";
    } catch (const tarsel::lua::ExecutionFailed& e) {
        return e.message;
    }
}

TEST(LuaState, EndlessLoopsAreStoppedAtTheDeadlineEvenUnderPcall) {
    auto state = tarsel::lua::newLuaState();
    // Beyond the plain loop, these try to outlive a single raised error: the second catches it and
    // loops again, the third nests pcall in pcall, and the last spins in a coroutine, which has a
    // lua_State of its own.
    const std::vector<std::string> loops = {
        "while true do end",
        "while true do pcall(function() while true do end end) end",
        "local function f() return pcall(f) end while true do f() end",
        "coroutine.wrap(function() while true do end end)()",
    };
    for (const std::string& code : loops) {
        const auto start = std::chrono::steady_clock::now();
        // A new deadline for each loop, counted from here; it ends with the loop body, so the run
        // after the last loop has none.
        tarsel::lua::ScriptDeadline deadline(state.get(), 50ms);
        const std::string error = run(state.get(), code);
        EXPECT_NE(error.find("script stopped: it ran longer than 50 ms"), std::string::npos) << code << ": " << error;
        EXPECT_TRUE(deadline.expired());
        // The bound is far above 50 ms to leave room for a slow machine, yet still shows that the
        // loop was cut off.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 2s) << code;
    }
    // Afterwards the state works again.
    EXPECT_EQ(run(state.get(), "x = 0 for i = 1, 100000 do x = x + i end"), "");
}

TEST(LuaState, NestedDeadlinesKeepTheEarlierOne) {
    auto state = tarsel::lua::newLuaState();
    tarsel::lua::ScriptDeadline outer(state.get(), 30ms);
    const auto start = std::chrono::steady_clock::now();
    {
        // If the inner 10 s replaced the outer 30 ms, the loop would run on for 10 s and miss the
        // 2 s bound below.
        tarsel::lua::ScriptDeadline inner(state.get(), 10s);
        EXPECT_NE(run(state.get(), "while true do end"), "");
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

TEST(LuaState, WhatWouldEndTheHostIsRefused) {
    auto state = tarsel::lua::newLuaState();
    EXPECT_EQ(run(state.get(), "os.exit(1)"), "os.exit is not available to plug-in scripts");
    EXPECT_EQ(run(state.get(), "debug.sethook()"), "debug.sethook is not available to plug-in scripts");
    // Precompiled chunks are not checked by Lua: they are refused everywhere.
    EXPECT_NE(run(state.get(), "assert(load(string.dump(function() end)))").find("attempt to load a binary chunk"),
              std::string::npos);
    // Asking for binary mode outright with 'b' does not lift the refusal.
    EXPECT_NE(run(state.get(), "assert(load(string.dump(function() end), 'x', 'b'))").find("binary chunk"),
              std::string::npos);
    const tarsel::com::testing::TempFolder folder("gw-lua-binary");
    const auto file = folder / "gridwell-binary-chunk.luac";
    {
        std::string code;
        tarsel::lua::runProtected(state.get(), [&](lua_State* s) {
            luaL_loadstring(s, "return string.dump(function() return 1 end)");
            lua_call(s, 0, 1);
            // Lua's string pointer is good only while the value is held by the state, so the text
            // is copied out here.
            code = lua_tostring(s, -1);
        });
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the script opens it.
        std::ofstream(file, std::ios::binary) << code;
    }
    const std::string path = file.string();
    EXPECT_NE(run(state.get(), "assert(loadfile('" + path + "'))").find("binary chunk"), std::string::npos);
    EXPECT_NE(run(state.get(), "dofile('" + path + "')").find("binary chunk"), std::string::npos);
    // require puts the module name in place of the "?", which leads it to the chunk written above.
    EXPECT_NE(run(state.get(),
                  "package.path = '" + file.parent_path().string() + "/?.luac'; require('gridwell-binary-chunk')")
                  .find("binary chunk"),
              std::string::npos);
    // Source text still loads.
    EXPECT_EQ(run(state.get(), "assert(load('return 1')() == 1)"), "");
    // The mode and the environment must still reach the real load: x has to land in env, not among
    // the globals.
    EXPECT_EQ(run(state.get(),
                  "local env = {} assert(load('x = 1', 'c', 'bt', env)) ; load('x = 1', 'c', 'bt', env)() "
                  "assert(env.x == 1 and x == nil)"),
              "");
}

TEST(LuaState, MemoryIsLimitedPerState) {
    auto state = tarsel::lua::newLuaState(std::size_t{8} * 1024 * 1024);
    // One request of 64 MiB against a limit of 8 MiB; the next line reaches the same limit through
    // many small tables instead.
    EXPECT_EQ(run(state.get(), "local s = string.rep('x', 64 * 1024 * 1024)"), "not enough memory");
    EXPECT_EQ(run(state.get(), "local t = {} for i = 1, 1e8 do t[i] = {} end"), "not enough memory");
    // What the script let go is reused.
    EXPECT_EQ(run(state.get(), "collectgarbage() local t = {} for i = 1, 1000 do t[i] = {i} end"), "");
    EXPECT_LE(tarsel::lua::memoryPoolOf(state.get()).bytesInUse(), 8u * 1024u * 1024u);
}

TEST(LuaState, AllocationsAfterWarmUpStayInThePool) {
    auto state = tarsel::lua::newLuaState();
    const std::string block = "local t = {} for k = 1, 512 do t[k] = k * 0.5 end local s = tostring(#t) .. 'x'";
    // The first 50 runs let the pool grow to what the block needs, garbage between collections
    // included; the 500 after them must not raise the count.
    for (int i = 0; i < 50; ++i) ASSERT_EQ(run(state.get(), block), "");
    const auto before = tarsel::lua::memoryPoolOf(state.get()).systemAllocations();
    for (int i = 0; i < 500; ++i) ASSERT_EQ(run(state.get(), block), "");
    EXPECT_EQ(tarsel::lua::memoryPoolOf(state.get()).systemAllocations(), before);
}

TEST(LuaState, UnprotectedErrorsThrowInsteadOfAborting) {
    auto state = tarsel::lua::newLuaState();
    lua_State* L = state.get();
    lua_pushnil(L);
    EXPECT_THROW(lua_call(L, 0, 0), tarsel::lua::LuaPanic);  // calling nil outside a protected call
    // Clears what the failed call left, since the check for an empty stack below would count it.
    lua_settop(L, 0);
    // Exceptions of the program pass through a protected call unchanged.
    EXPECT_THROW(tarsel::lua::runProtected(L, [](lua_State*) { throw std::out_of_range("mine"); }), std::out_of_range);
    // The C++ exception crossed the protected call, and the stack is still back at its old height.
    EXPECT_EQ(lua_gettop(L), 0);
    lua_pushnil(L);
    lua_pushnumber(L, 2.5);
    EXPECT_EQ(tarsel::lua::errorText(L, 1), "nil");
    EXPECT_EQ(tarsel::lua::errorText(L, 2), "2.5");
    lua_settop(L, 0);
}

// ---- table values ----

struct TableCase {
    std::string table;
    bool accepted;
    // What the sequence holds afterwards, also on refusal: {1, 'x'} is refused but keeps the 1
    // read before the bad element.
    std::vector<float> values;
};

TEST(LuaTable, SequenceFromLua) {
    auto state = tarsel::lua::newLuaState();
    // {a = 1} is refused although it has no sequence elements, while the empty table is accepted.
    // The string '2.5' counts as a number because Lua can convert it.
    const std::vector<TableCase> cases = {
        {"{1, 2, 3}", true, {1, 2, 3}},  {"{1, 'x'}", false, {1}}, {"{a = 1}", false, {}}, {"{}", true, {}},
        {"{1, '2.5'}", true, {1, 2.5f}},
    };
    for (const TableCase& c : cases) {
        tarsel::lua::LuaSequence<float> values;
        bool accepted = false;
        tarsel::lua::runProtected(state.get(), [&](lua_State* s) {
            luaL_loadstring(s, ("return " + c.table).c_str());
            lua_call(s, 0, 1);
            accepted = values.fromLua(s, -1);
        });
        EXPECT_EQ(accepted, c.accepted) << c.table;
        EXPECT_EQ(std::vector<float>(values.begin(), values.end()), c.values) << c.table;
    }
}

TEST(LuaTable, SequenceViewWritesInPlaceWithinItsBounds) {
    auto state = tarsel::lua::newLuaState();
    struct Case {
        std::string table;
        bool throws;
        std::vector<float> buffer;
    };
    // Keys count from 1, so [2] writes the second slot: {9, 7, 9, 9}. Keys outside 1 to 4, and
    // keys that are not numbers, throw. A shorter table is fine and leaves the remaining slots
    // alone.
    const std::vector<Case> cases = {
        {"{1, 2, 3, 4, 5}", true, {9, 9, 9, 9}},  // longer than the view: nothing written
        {"{[2] = 7}", false, {9, 7, 9, 9}},      {"{[0] = 7}", true, {9, 9, 9, 9}}, {"{[-1] = 7}", true, {9, 9, 9, 9}},
        {"{[5] = 7}", true, {9, 9, 9, 9}},       {"{a = 7}", true, {9, 9, 9, 9}},   {"{1, 2}", false, {1, 2, 9, 9}},
    };
    for (const Case& c : cases) {
        // The buffer starts as all 9, a value no table uses, so every slot that was written shows.
        std::vector<float> buffer(4, 9.0f);
        tarsel::lua::LuaSequenceEx<float> view(4, buffer.data());
        bool threw = false;
        tarsel::lua::runProtected(state.get(), [&](lua_State* s) {
            luaL_loadstring(s, ("return " + c.table).c_str());
            lua_call(s, 0, 1);
            try {
                view.fromLua(s, -1);
            } catch (const tarsel::lua::OutOfBoundsEx&) {
                threw = true;
            }
        });
        EXPECT_EQ(threw, c.throws) << c.table;
        EXPECT_EQ(buffer, c.buffer) << c.table;
    }
    std::vector<unsigned char> bytes(2, 0);
    tarsel::lua::LuaSequenceEx<unsigned char> byteView(2, bytes.data());
    tarsel::lua::runProtected(state.get(), [&](lua_State* s) {
        // Values outside a byte wrap around modulo 256: 263 becomes 7 and -1 becomes 255.
        luaL_loadstring(s, "return {256 + 7, -1}");
        lua_call(s, 0, 1);
        EXPECT_TRUE(byteView.fromLua(s, -1));
    });
    EXPECT_EQ(bytes, (std::vector<unsigned char>{7, 255}));
}

TEST(LuaTable, MapsOrderTheirKeysAndRoundTrip) {
    auto state = tarsel::lua::newLuaState();
    tarsel::lua::LuaMap<std::string, float> numbers;
    tarsel::lua::LuaMap<std::string, float> refused;
    tarsel::lua::LuaMap<std::string, std::string> texts;
    tarsel::lua::runProtected(state.get(), [&](lua_State* s) {
        // The three results lie at -3, -2 and -1. Each lua_settop(s, 3) below cuts the stack back
        // to them, so these indices stay right whatever the read before left on top.
        luaL_loadstring(s, "return {a = 1, [3] = 2}, {a = {}}, {x = 'y', z = 4}");
        lua_call(s, 0, 3);
        EXPECT_TRUE(numbers.fromLua(s, -3));
        lua_settop(s, 3);
        // A nested table cannot be read as a float, so the map refuses it.
        EXPECT_FALSE(refused.fromLua(s, -2));
        lua_settop(s, 3);
        EXPECT_TRUE(texts.fromLua(s, -1));
        lua_settop(s, 0);
        // toLua pushes exactly one new table, also for an empty value.
        tarsel::lua::LuaSequence<float> empty;
        empty.toLua(s);
        texts.toLua(s);
        EXPECT_EQ(lua_gettop(s), 2);
        // lua_setglobal pops the top value, so `t` takes the texts, pushed last, and `e` the empty
        // sequence.
        lua_setglobal(s, "t");
        lua_setglobal(s, "e");
        // The number 4 was read into a map of strings, so it comes back as the string '4'.
        luaL_loadstring(s, "assert(next(e) == nil and t.x == 'y' and t.z == '4')");
        lua_call(s, 0, 0);
    });
    ASSERT_EQ(numbers.size(), 2u);
    // The number key 3 became the text "3", which sorts before "a" because digits precede letters.
    EXPECT_EQ(numbers.begin()->first, "3");
    EXPECT_EQ(numbers.begin()->second, 2.0f);
    EXPECT_EQ(numbers.rbegin()->first, "a");
}

}  // namespace
