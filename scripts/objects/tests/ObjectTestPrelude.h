// What every test of the script objects runs first: the shared circuit, and two Lua helpers.
//   fails(expected, f, ...)  f(...) raises exactly the message `expected`
//   same(a, b)               a == b, with both values in the message when not
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "scripts/testing/ScriptObjectRig.h"

namespace gwl::scripts::objects::testing {

inline constexpr const char* luaPrelude = R"lua(
function fails(expected, f, ...)
    local ok, message = pcall(f, ...)
    assert(not ok, "no error, expected: " .. tostring(expected))
    assert(message == expected, "error: " .. tostring(message) .. ", expected: " .. tostring(expected))
end
function same(a, b, what)
    assert(a == b, (what or "") .. ": " .. tostring(a) .. " ~= " .. tostring(b))
end
)lua";

class ScriptObjectTest : public ::testing::Test {
protected:
    void SetUp() override { rig.run(luaPrelude); }

    /// Runs the snippet; its failure (an assertion of the snippet) fails the test with its text.
    void lua(const std::string& snippet) { EXPECT_EQ(rig.errorOf(snippet), "") << snippet; }

    testkit::ScriptObjectRig rig;
};

}  // namespace gwl::scripts::objects::testing
