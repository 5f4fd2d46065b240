// ctest-label: subsystem-24
// The conversions between the Lua stack and typed values, as one table of cases, and the table
// builders.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <lua5.2/lua.hpp>

#include "tarsel/lua/LuaConversion.h"
#include "tarsel/lua/LuaExecution.h"

namespace {

using tarsel::lua::executeLuaString;

/// What the last probe read: whether the reading succeeded, the values as text, and how many
/// values were left on the stack after it.
struct ProbeReading {
    bool ok = false;
    std::string values;
    int left = -1;
};
ProbeReading probeReading;

std::string asText(std::int32_t value) { return std::to_string(value); }
std::string asText(float value) { return std::to_string(value); }
std::string asText(bool value) { return value ? "true" : "false"; }
std::string asText(const std::string& value) { return "'" + value + "'"; }

/// A C function that pops arguments of the types T... and records what it read.
template <class... T>
int probe(lua_State* L) {
    std::tuple<T...> values{};
    probeReading = {};
    probeReading.ok = std::apply([L](auto&... v) { return tarsel::lua::popArguments(L, v...); }, values);
    if (probeReading.ok)
        std::apply(
            [](const auto&... v) {
                ((probeReading.values += (probeReading.values.empty() ? "" : ",") + asText(v)), ...);
            },
            values);
    probeReading.left = lua_gettop(L);
    return 0;
}

std::shared_ptr<lua_State> makeConversionState() {
    std::shared_ptr<lua_State> state(luaL_newstate(), lua_close);
    lua_State* L = state.get();
    luaL_openlibs(L);
    lua_register(L, "int", (probe<std::int32_t>));
    lua_register(L, "bool", (probe<bool>));
    lua_register(L, "text", (probe<std::string>));
    lua_register(L, "float", (probe<float>));
    lua_register(L, "twoTexts", (probe<std::string, std::string>));
    lua_register(L, "timer", (probe<std::string, std::int32_t, std::int32_t>));
    return state;
}

TEST(LuaConversion, ArgumentsConvertAsTheTableSays) {
    struct Case {
        const char* call;
        bool ok;
        std::string values;  // as read, in declared order
        int left;            // values left on the stack afterwards
    };
    const Case cases[] = {
        // integers: truncated toward zero, numeric strings accepted
        {"int(3.9)", true, "3", 0},
        {"int(-3.9)", true, "-3", 0},
        {"int('12')", true, "12", 0},
        {"int(' 0x10 ')", true, "16", 0},
        {"int('twelve')", false, "", 1},
        {"int(true)", false, "", 1},
        {"int(nil)", false, "", 1},
        {"int()", false, "", 0},
        {"int({})", false, "", 1},
        // outside 32 bits and NaN: the lowest integer, never an undefined conversion
        {"int(2147483647)", true, "2147483647", 0},
        {"int(2147483647.9)", true, "2147483647", 0},
        {"int(-2147483648.9)", true, "-2147483648", 0},
        {"int(2147483648)", true, "-2147483648", 0},
        {"int(-2147483649)", true, "-2147483648", 0},
        {"int(0/0)", true, "-2147483648", 0},
        {"int(1/0)", true, "-2147483648", 0},
        {"int(-1/0)", true, "-2147483648", 0},
        // booleans: only true and false
        {"bool(true)", true, "true", 0},
        {"bool(false)", true, "false", 0},
        {"bool(1)", false, "", 1},
        {"bool(0)", false, "", 1},
        {"bool('true')", false, "", 1},
        {"bool(nil)", false, "", 1},
        {"bool()", false, "", 0},
        // texts: numbers as their Lua text, cut at a zero byte
        {"text('word')", true, "'word'", 0},
        {"text(42)", true, "'42'", 0},
        {"text(2.5)", true, "'2.5'", 0},
        {"text('a\\0b')", true, "'a'", 0},
        {"text('')", true, "''", 0},
        {"text({})", false, "", 1},
        {"text(nil)", false, "", 1},
        {"text(true)", false, "", 1},
        {"text()", false, "", 0},
        // floats narrowed
        {"float(0.1)", true, asText(0.1f), 0},
        {"float('1.5')", true, asText(1.5f), 0},
        // lists: read from the top down; surplus arguments in front are left; a missing one fails
        {"twoTexts('a', 'b')", true, "'a','b'", 0},
        {"twoTexts('x', 'a', 'b')", true, "'a','b'", 1},
        {"twoTexts('a')", false, "", 1},
        {"twoTexts({}, 'b')", false, "", 2},
        {"timer('t', 10, 20)", true, "'t',10,20", 0},
        {"timer('t', 20)", false, "", 2},
        {"timer(1, 2, 3)", true, "'1',2,3", 0},
    };
    auto state = makeConversionState();
    for (const Case& c : cases) {
        probeReading = {};
        executeLuaString(state.get(), c.call);
        EXPECT_EQ(probeReading.ok, c.ok) << c.call;
        EXPECT_EQ(probeReading.values, c.values) << c.call;
        EXPECT_EQ(probeReading.left, c.left) << c.call;
    }
}

TEST(LuaConversion, AFailedReadLeavesTheStackAndTheDestinationAsTheyWere) {
    auto state = makeConversionState();
    lua_State* L = state.get();
    lua_pushnumber(L, 42);  // a number read as a text stays a number where it stands
    lua_pushstring(L, "not a number");
    std::string text = "before";
    std::int32_t integer = 7;
    EXPECT_FALSE(tarsel::lua::readArguments(L, -1, text, integer));
    EXPECT_EQ(integer, 7);
    EXPECT_EQ(text, "before");
    EXPECT_EQ(lua_gettop(L), 2);
    std::string second;
    EXPECT_TRUE(tarsel::lua::readArguments(L, -1, text, second));
    EXPECT_EQ(text, "42");
    EXPECT_EQ(lua_type(L, 1), LUA_TNUMBER);
    EXPECT_FALSE(tarsel::lua::popInt(L, integer));
    EXPECT_EQ(lua_gettop(L), 2);
    EXPECT_TRUE(tarsel::lua::popString(L, second));
    EXPECT_TRUE(tarsel::lua::popInt(L, integer));
    EXPECT_EQ(integer, 42);
    EXPECT_EQ(lua_gettop(L), 0);
    // Nothing below the bottom of the stack is read.
    EXPECT_FALSE(tarsel::lua::popBool(L, *std::make_unique<bool>().get()));
}

TEST(LuaConversion, ResultsArePushedAsTheirLuaValues) {
    auto state = makeConversionState();
    lua_State* L = state.get();
    tarsel::lua::pushInt(L, -2147483647 - 1);
    tarsel::lua::pushBool(L, true);
    tarsel::lua::pushString(L, std::string("cut\0here", 8));
    tarsel::lua::pushFloat(L, 0.5f);
    lua_setglobal(L, "f");
    lua_setglobal(L, "s");
    lua_setglobal(L, "b");
    lua_setglobal(L, "i");
    executeLuaString(L,
                     "assert(i == -2147483648 and type(i) == 'number')\n"
                     "assert(b == true and s == 'cut' and f == 0.5)");
}

TEST(LuaConversion, TableBuildersMakeArraysOfTextsAndRecords) {
    auto state = makeConversionState();
    lua_State* L = state.get();
    tarsel::lua::pushTextArray(L, std::vector<std::string>{"one", "two", "three"});
    lua_setglobal(L, "texts");
    tarsel::lua::pushTextArray(L, std::vector<std::string>{});
    lua_setglobal(L, "none");
    using Row = std::map<std::string, std::string>;
    std::vector<std::shared_ptr<Row>> rows{std::make_shared<Row>(Row{{"name", "Volume"}, {"id", "1"}}),
                                           std::make_shared<Row>(Row{{"name", "NULL"}})};
    tarsel::lua::pushRecordArray(L, rows);
    lua_setglobal(L, "records");
    tarsel::lua::pushRecordArray(L, std::vector<Row>{Row{{"k", "v"}}});
    lua_setglobal(L, "plain");
    EXPECT_EQ(lua_gettop(L), 0);
    executeLuaString(L,
                     "assert(#texts == 3 and texts[1] == 'one' and texts[3] == 'three')\n"
                     "assert(next(none) == nil)\n"
                     "assert(#records == 2 and records[1].name == 'Volume' and records[1].id == '1')\n"
                     "assert(records[2].name == 'NULL' and records[2].id == nil)\n"
                     "assert(plain[1].k == 'v')");
}

TEST(LuaConversion, RaisingAnErrorUnwindsToTheProtectedCall) {
    auto state = makeConversionState();
    lua_State* L = state.get();
    static bool destroyed = false;
    struct Witness {
        ~Witness() { destroyed = true; }
    };
    lua_register(L, "raise", [](lua_State* S) -> int {
        Witness witness;
        tarsel::lua::raiseLuaError(S, "raised words");
    });
    try {
        executeLuaString(L, "raise()");
        FAIL() << "no failure";
    } catch (const tarsel::lua::ExecutionFailed& failure) {
        EXPECT_STREQ(failure.what(), "raised words");
    }
    EXPECT_TRUE(destroyed);  // Lua's C++ build unwinds through our frames
    executeLuaString(L, "local ok, message = pcall(raise); assert(not ok and message == 'raised words')");
}

}  // namespace
