// ctest-label: subsystem-8
// The deadline holds inside library calls: each library function a script can make run long
// without running instructions stops at the deadline (the caller is back within 1 ms of it), the
// guarded functions answer as Lua's own, and what blocks or loads native code is refused.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tarsel/lua/LuaState.h"
#include "tarsel/lua/testing/DeadlineTiming.h"

namespace {

using namespace std::chrono_literals;
using tarsel::lua::ScriptDeadline;

/// Runs `code` and returns its results as "type:text" items, or "error:" and the message.
std::string evaluate(lua_State* L, const std::string& code) {
    // Filled inside the lambda but read after it. When the chunk fails, the text gathered so far
    // is dropped and only the error text is returned.
    std::string out;
    try {
        // Compiling and calling share one protected call, so a syntax error and a runtime error
        // leave by the same route, as ExecutionFailed.
        tarsel::lua::runProtected(L, [&](lua_State* s) {
            // On failure luaL_loadstring leaves its message on top of the stack, which is where
            // lua_error takes the value it raises.
            if (luaL_loadstring(s, code.c_str()) != LUA_OK) lua_error(s);
            lua_call(s, 0, LUA_MULTRET);
            // LUA_MULTRET keeps every result, and the count is read from the stack top. This
            // relies on the frame holding nothing but the results; a value left below them would
            // be printed as one more result.
            for (int i = 1; i <= lua_gettop(s); ++i) {
                // The type has to be taken before the text: lua_tolstring turns a number on the
                // stack into a string in place, so in the other order 7 would come out as
                // "string:7" instead of "number:7".
                out += luaL_typename(s, i);
                out += ':';
                // lua_isstring is true for numbers too. Values that are neither text, number nor
                // boolean add their type name alone, so a table gives "table: " and no address
                // that would differ between two states.
                if (lua_isstring(s, i)) {
                    std::size_t length = 0;
                    const char* text = lua_tolstring(s, i, &length);
                    // The length is passed on so that a result with a zero byte inside is compared
                    // whole, not up to that byte.
                    out.append(text, length);
                } else if (lua_isboolean(s, i)) {
                    out += lua_toboolean(s, i) ? "true" : "false";
                }
                // The space closes each item, so expected texts end in one: two results 1 and nil
                // read "number:1 nil: ". A chunk without results gives an empty string, which the
                // setup checks below rely on.
                out += ' ';
            }
        });
    } catch (const tarsel::lua::ExecutionFailed& e) {
        return "error:" + e.message;
    }
    return out;
}

// No expected values are written down: the same chunk runs in both states and the two texts must
// be equal, errors included. For example, find('hello world', 'o w') has to read "number:5
// number:7 " on both sides.
TEST(GuardedLibrary, AnswersAsLuasOwnLibrary) {
    auto guarded = tarsel::lua::newLuaState();
    // The reference side, created with the watchdog off; the guarded state above takes the default
    // arguments.
    auto plain = tarsel::lua::newLuaState(tarsel::lua::defaultMemoryLimit, tarsel::lua::Watchdog::off);
    // The chunks run one after another in the same two states, so they keep their variables local
    // and leave nothing behind for the next. A new case must give the same text in two separate
    // states, which rules out random numbers and printed addresses. A zero byte is written with a
    // doubled backslash: Lua then sees the escape, whereas a real zero byte would end the C++
    // literal early.
    const std::vector<std::string> cases = {
        "return string.find('hello world', 'o w')",
        "return string.find('hello world', 'l+')",
        "return string.find('hello', 'l', -2)",
        "return string.find('hello', 'xyz', 10)",
        "return string.find('a.b', '.', 1, true)",
        "return string.find('a\\0b', '\\0')",
        "return string.find('', '')",
        "return ('key = value'):match('^(%w+)%s*=%s*(%w+)$')",
        "return string.match('  x', '()x()')",
        "return string.match('THE (quick) fox', '%((%a+)%)')",
        "return string.match('f(a(b)c)d', '%b()')",
        "return string.match('THE quick', '%f[%a]%a+', 4)",
        "return string.match('abcabc', '(a)(b)c%1%2')",
        "return string.match('x = 12.5e3', '[%d%.e]+')",
        "return string.match('a-b', '[a%-]+')",
        "return string.match('aaab', 'a-b')",
        "return string.match('ab', 'a?b?c?')",
        "return string.match('[x]', '[]x[]+')",
        "return string.match('hello', '[^aeiou]+')",
        "return string.match('hello', '.-(l+)(.*)')",
        "return string.gsub('hello world', 'o', '0')",
        "return string.gsub('hello world', '(%w+)', '<%1>')",
        "return string.gsub('hello world', '%w+', '%0 %0', 1)",
        "return string.gsub('abc', '', '-')",
        "return string.gsub('$name is $age', '%$(%w+)', {name = 'Ann', age = 7})",
        "return string.gsub('1 2 3', '%d', function(d) return d * 2 end)",
        "return string.gsub('1 2 3', '%d', function(d) if d == '2' then return false end return 'x' end)",
        "return string.gsub('^x^', '^%^', '')",
        // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one chunk, written on two lines
        "local t = {} for k, v in string.gmatch('a=1, b=2', '(%w+)=(%w+)') do t[#t + 1] = k .. v end "
        "return table.concat(t, ';')",
        "local n = 0 for w in ('one two  three'):gmatch('%a*') do n = n + 1 end return n",
        "return string.rep('ab', 3)",
        "return string.rep('ab', 3, ',')",
        "return string.rep('x', 0), string.rep('x', -1), string.rep('', 5, '-')",
        "return string.upper('MiXeD 123'), string.lower('MiXeD 123'), string.reverse('abc'), string.reverse('')",
        "return table.concat({1, 2, 3}, ', '), table.concat({}, 'x'), table.concat({'a', 'b', 'c'}, '', 2, 3)",
        "local t = {5, 2, 8, 1, 9, 3} table.sort(t) return table.concat(t, ' ')",
        "local t = {5, 2, 8, 1, 9, 3} table.sort(t, function(a, b) return a > b end) return table.concat(t, ' ')",
        "local t = {'pear', 'apple', 'fig'} table.sort(t) return table.concat(t, ' ')",
        "local t = {} for i = 1, 200 do t[i] = (i * 7919) % 211 end table.sort(t) "
        "for i = 2, 200 do assert(t[i - 1] <= t[i]) end return t[1], t[200]",
        "local t = {1, 2, 3} table.insert(t, 4) table.insert(t, 1, 0) return table.concat(t, ' ')",
        "local t = {1, 2, 3} return table.remove(t), table.remove(t, 1), table.concat(t, ' ')",
        "local t = {} return table.remove(t), #t",
        // Errors: the same messages.
        "return string.find('x', '%')",
        "return string.find('x', '[a')",
        "return string.find('x', '(x')",
        "return string.find('x', 'x)')",
        "return string.find('x', '%1')",
        "return string.find('x', '%f')",
        "return string.find('x', '%b')",
        "return string.match(string.rep('a', 300), string.rep('(a)', 33))",
        "return string.gsub('x', 'x', '%2')",
        "return string.gsub('x', 'x', '%y')",
        "return string.gsub('x', 'x', true)",
        "return string.gsub('x', 'x', function() return {} end)",
        "return table.concat({1, {}, 3})",
        "return table.insert({}, 5, 1)",
        "return table.insert({}, 1, 2, 3)",
        "return table.sort({3, 1, 'x'})",
        "return string.rep('x', 2^62)",
    };
    // No ScriptDeadline is open here, so this loop compares answers and leaves timing to the next
    // test.
    for (const std::string& code : cases) {
        EXPECT_EQ(evaluate(guarded.get(), code), evaluate(plain.get(), code)) << code;
    }
    // The guarded forms are the ones in place (and the strings' methods are the same functions).
    EXPECT_EQ(evaluate(guarded.get(), "return string.find == ('').find, debug.getinfo(string.find).what"),
              "boolean:true string:C ");
}

// One row of the timing test. The setup and the code are separate chunks, so whatever the code
// needs from the setup must be a global such as s, p or t.
struct HostileCall {
    std::string name;
    // It must return nothing, because the test requires its result to be the empty string.
    std::string setup;  // run first, without a deadline
    std::string code;   // run under a deadline of 20 ms
    // A false value skips the check of the result text; the time limit and the check of the state
    // afterwards still apply to the row.
    bool fails;         // false: bounded work that may succeed
};

// Each row prepares its data untimed, runs its code under a 20 ms deadline, and then shows that
// the same state can still run a script and a collection.
TEST(GuardedLibrary, LongLibraryCallsEndWithinTheDeadline) {
    // The sizes are chosen so that the work sits inside single library calls. In the backtracking
    // rows the text has no b, so the match fails only after every split has been tried: 24 letters
    // over eleven 'a*' items give about 417 million splits from the first position alone. In
    // "plain find" nearly 3.8 million positions each match 200000 letters before the b differs.
    // When changing a size, keep the work far longer than 20 ms, or the row no longer reaches the
    // deadline.
    const std::vector<HostileCall> calls = {
        {"backtracking find", "s = string.rep('a', 24) p = string.rep('a*', 11) .. 'b'", "string.find(s, p)", true},
        {"backtracking match", "s = string.rep('a', 24) p = string.rep('a*', 11) .. 'b'", "string.match(s, p)", true},
        {"backtracking gmatch", "s = string.rep('a', 24) p = string.rep('a*', 11) .. 'b'",
         "for x in s:gmatch(p) do end", true},
        {"backtracking gsub", "s = string.rep('a', 24) p = string.rep('a-', 11) .. 'b'", "s:gsub(p, 'x')", true},
        {"plain find", "s = string.rep('a', 4000000) p = string.rep('a', 200000) .. 'b'", "s:find(p, 1, true)", true},
        {"balanced", "s = string.rep('(', 200000)", "for i = 1, 1e9 do s:find('%b()', i) end", true},
        {"huge rep", "", "local s = string.rep('ab', 60000000)", true},
        {"many reps", "", "for i = 1, 1e9 do local s = string.rep('x', 4000000) end", true},
        {"doubling concatenation", "", "local s = 'x' for i = 1, 26 do s = s .. s end", true},
        {"upper of a long text", "s = string.rep('a', 30000000)", "local u = s:upper()", true},
        {"huge concat", "t = {} for i = 1, 2000000 do t[i] = 'abcdefgh' end", "table.concat(t, string.rep(',', 40))",
         true},
        {"sort of a long table", "t = {} for i = 1, 1000000 do t[i] = math.random() end", "table.sort(t)", true},
        {"sort with a comparator", "t = {} for i = 1, 1000000 do t[i] = math.random() end",
         "table.sort(t, function(a, b) return a < b end)", true},
        {"inserts at the front", "t = {} for i = 1, 2000000 do t[i] = i end",
         "for i = 1, 1000 do table.insert(t, 1, i) end", true},
        {"removes at the front", "t = {} for i = 1, 2000000 do t[i] = i end",
         "for i = 1, 1000 do table.remove(t, 1) end", true},
        {"compiling a long chunk", "src = string.rep('x = 1 ', 2000000)", "assert(load(src))", true},
        {"full collection of a large heap", "big = {} for i = 1, 1000000 do big[i] = {i} end",
         "big = nil collectgarbage() collectgarbage('step', 1e9)", false},
        {"endless loop", "", "while true do end", true},
    };
    for (const HostileCall& call : calls) {
        SCOPED_TRACE(call.name);
        // A new state for each row keeps one row's large globals and its interrupted work out of
        // the next.
        auto state = tarsel::lua::newLuaState();
        lua_State* L = state.get();
        // A setup that failed would leave the globals nil, and the code would then end quickly
        // with an unrelated error. The assertion ends the whole test, not just this row.
        ASSERT_EQ(evaluate(L, call.setup), "");
        // Declared outside the timed body so that the text can be checked after the deadline has
        // gone.
        std::string result;
        const luatiming::Elapsed best = luatiming::bestOf(5, 20ms, [&] {
            // Built inside the timed body, so a run gets its own 20 ms, and destroyed at the end
            // of that body, so the check after the timing runs without a deadline.
            ScriptDeadline deadline(L, 20ms, ScriptDeadline::realTime);
            result = evaluate(L, call.code);
        });
        EXPECT_LE(best.kept(), 20ms + luatiming::overrunAllowed) << best.milliseconds() << " ms";
        if (call.fails) {
            // Three endings count as stopped: the deadline, the memory limit, which a row building
            // a string of 120000000 characters may meet first, and a function refused under a
            // real-time deadline. Two are searched for because Lua may put a chunk position before
            // the message; the memory error carries none, so it is compared whole.
            EXPECT_TRUE(result.find("script stopped: it ran longer than 20 ms") != std::string::npos ||
                        result == "error:not enough memory" ||
                        result.find("is not available in audio callbacks") != std::string::npos)
                << result;
        }
        // Afterwards the state works again, the collector included.
        EXPECT_EQ(evaluate(L,
                           "local t = {} for i = 1, 1000 do t[i] = {} end collectgarbage() "
                           "return collectgarbage('isrunning')"),
                  "boolean:true ");
    }
}

// One state serves both tables. The first is run with no deadline open, the second with a
// real-time deadline open around each row.
TEST(GuardedLibrary, WhatBlocksOrLoadsNativeCodeIsRefused) {
    auto state = tarsel::lua::newLuaState();
    lua_State* L = state.get();
    struct Case {
        // The result is in the form evaluate gives, closing space included.
        std::string code, result;
    };
    // Two rows set __gc, one to a function and one to false: the key's presence is enough for the
    // refusal, whatever its value. The searcher count of 2 compares with the four that Lua 5.2
    // sets up by itself.
    const std::vector<Case> always = {
        {"os.execute('sleep 30')", "error:os.execute is not available to plug-in scripts"},
        {"io.popen('sleep 30')", "error:io.popen is not available to plug-in scripts"},
        {"package.loadlib('libc.so.6', 'abort')", "error:package.loadlib is not available to plug-in scripts"},
        {"return package.cpath, #package.searchers", "string: number:2 "},
        {"debug.debug()", "error:debug.debug is not available to plug-in scripts"},
        {"debug.getregistry()", "error:debug.getregistry is not available to plug-in scripts"},
        {"debug.setmetatable(1, {})", "error:debug.setmetatable is not available to plug-in scripts"},
        {"setmetatable({}, {__gc = function() while true do end end})",
         "error:__gc metamethods are not available to plug-in scripts"},
        {"setmetatable({}, {__gc = false})", "error:__gc metamethods are not available to plug-in scripts"},
        {"return getmetatable(io.stdout), io.stdout.__index", "string:FILE* nil: "},
        {"return io.read('*l'), io.stdin:read('*a')", "nil: string: "},
        {"collectgarbage('generational')",
         "error:collectgarbage(\"generational\") is not available to plug-in scripts"},
        {"local t = setmetatable({}, {__index = function() return 1 end}) return t.x", "number:1 "},
    };
    for (const Case& c : always) EXPECT_EQ(evaluate(L, c.code), c.result) << c.code;
    // Lua follows this message with the list of places it tried, so just the beginning is looked
    // for.
    EXPECT_NE(evaluate(L, "require('socket.core')").find("module 'socket.core' not found"), std::string::npos);

    // These globals have to be made before a deadline opens, since io.lines and io.open are
    // themselves refused under one. That way the rows f:read and lines() test the use of a file
    // and an iterator that already exist.
    ASSERT_EQ(evaluate(L, "lines = io.lines('/dev/null') f = io.open('/dev/null') loaded = require('string')"), "");
    // The last three rows expect success: a module already loaded can still be required, and the
    // clock, io.type and a collection stay usable under the deadline.
    const std::vector<Case> inAudio = {
        {"io.read()", "error:io.read is not available in audio callbacks"},
        {"io.open('/dev/null')", "error:io.open is not available in audio callbacks"},
        {"io.write('x')", "error:io.write is not available in audio callbacks"},
        {"f:read('*a')", "error:file:read is not available in audio callbacks"},
        {"lines()", "error:io.lines is not available in audio callbacks"},
        {"print('x')", "error:print is not available in audio callbacks"},
        {"os.remove('/tmp/gridwell-none')", "error:os.remove is not available in audio callbacks"},
        {"dofile('/dev/null')", "error:dofile is not available in audio callbacks"},
        {"require('gridwell-none')", "error:require of 'gridwell-none' is not available in audio callbacks"},
        {"return require('string') == string", "boolean:true "},
        {"return os.clock() >= 0, io.type(f)", "boolean:true string:file "},
        {"return collectgarbage()", "number:0 "},
    };
    for (const Case& c : inAudio) {
        // One second is far more than a row needs, so the result comes from the refusal and not
        // from the time limit. The deadline closes at the end of each pass, which leaves none open
        // for the check after the loop.
        ScriptDeadline deadline(L, 1s, ScriptDeadline::realTime);
        EXPECT_EQ(evaluate(L, c.code), c.result) << c.code;
    }
    // Outside audio callbacks the same functions work.
    EXPECT_EQ(evaluate(L, "return f:read('*a'), io.type(io.open('/dev/null'))"), "string: string:file ");
}

}  // namespace
