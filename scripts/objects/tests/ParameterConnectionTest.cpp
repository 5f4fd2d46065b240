// ctest-label: subsystem-25
// The operator chain of the shared circuit's parameter connection through its script object: names,
// additions, removals at every kind of position, refused names, and the parameters that follow the
// chain.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "processing/IViewModelMap.h"
#include "processing/ModelInterfaces.h"
#include "scripts/objects/tests/ObjectTestPrelude.h"

namespace gwl::scripts::objects {
namespace parameterConnectionTest {

using ParameterConnectionTest = testing::ScriptObjectTest;

// Positions outside the chain do nothing, and huge ones such as 1e300 must not wrap round to a
// valid one. The chain goes from Offset, MinMax to MinMax after removing 1. EXP is added and
// removed again by "2", a text that counts as a number. Inverse is added, and 1.9 is cut to 1,
// which removes MinMax and leaves Inverse.
TEST_F(ParameterConnectionTest, OperatorsAreAddedAndRemovedByTheirOneBasedPosition) {
    lua(R"lua(
        local names = link:getOperatorNames()
        same(type(names), "table") same(#names, 0)
        link:addOperator("Offset Operator")
        link:addOperator("MinMax Operator")
        names = link:getOperatorNames()
        same(#names, 2) same(names[1], "Offset Operator") same(names[2], "MinMax Operator")
        names[1] = "changed"
        same(link:getOperatorNames()[1], "Offset Operator", "a copy")
        for _, outside in ipairs({0, -1, 3, 2147483647, -2147483648, 1e300, -1e300}) do
            link:removeOperatorAt(outside)
            same(#link:getOperatorNames(), 2, "position " .. tostring(outside))
        end
        link:removeOperatorAt(1)
        names = link:getOperatorNames()
        same(#names, 1) same(names[1], "MinMax Operator")
        link:addOperator("EXP Operator")
        link:removeOperatorAt("2")
        same(#link:getOperatorNames(), 1)
        link:addOperator("Inverse Operator")
        link:removeOperatorAt(1.9)
        same(link:getOperatorNames()[1], "Inverse Operator")
        fails("function arguments mismatch", link.removeOperatorAt, link)
        fails("function arguments mismatch", link.removeOperatorAt, link, "first")
    )lua");
    // The same chain seen from the model, where positions start at 0: the script's position 1 is
    // getOperatorName(0).
    const auto connection =
        std::dynamic_pointer_cast<processing::IParameterConnection>(rig.map()->getModelObject(rig.link));
    ASSERT_TRUE(connection);
    // Stops the test here if the chain has another length, so that the name is not read from a
    // position that does not exist.
    ASSERT_EQ(connection->getNumOperators(), 1u);
    EXPECT_EQ(connection->getOperatorName(0), "Inverse Operator");
}

// Upper and lower case count. The number 5 passes the argument check because it converts to the
// text "5", and is refused only as an unknown name; a table or a missing argument already fails
// the argument check. None of the refused calls leaves an operator behind.
TEST_F(ParameterConnectionTest, AnOperatorNameMustMatchExactly) {
    lua(R"lua(
        fails("invalid operator: offset operator", link.addOperator, link, "offset operator")
        fails("invalid operator: 5", link.addOperator, link, 5)
        fails("function arguments mismatch", link.addOperator, link)
        fails("function arguments mismatch", link.addOperator, link, {})
        same(#link:getOperatorNames(), 0)
    )lua");
}

// With n parameters of the connection's own, Offset makes n + 1, Inverse adds none, and removing
// position 1, the Offset, leads back to n. Counting with pairs as well as # shows that the table
// has no keys besides 1 to n. Each call makes new object tables with new identities, yet again[k]
// == own[k] holds: Lua compares different tables as unequal unless their metatable says otherwise,
// so equality here means the same parameter.
TEST_F(ParameterConnectionTest, ParametersFollowTheChainAndNameTheirConnection) {
    lua(R"lua(
        local own = link:getParameters()
        assert(#own > 0, "the connection's own parameters")
        for k, p in pairs(own) do
            same(p.__related, link.__tarsel_UID, "related " .. k)
            same(p.__gwltype, "gwl.lua.parameter.StdKnob")
        end
        local keys = 0
        for _ in pairs(own) do keys = keys + 1 end
        same(keys, #own, "keys 1 to n only")
        link:addOperator("Offset Operator")
        local withOffset = link:getParameters()
        same(#withOffset, #own + 1, "the offset's one parameter")
        link:addOperator("Inverse Operator")
        same(#link:getParameters(), #own + 1, "an inverse has none")
        link:removeOperatorAt(1)
        same(#link:getParameters(), #own)
        local again = link:getParameters()
        for k = 1, #own do
            assert(again[k] == own[k] and again[k].__tarsel_UID ~= own[k].__tarsel_UID, "pair " .. k)
        end
    )lua");
}

// getObjects returns two values, not a table, and their order matters: source first, then target.
TEST_F(ParameterConnectionTest, TheEndsAreTheKnobsOfTheConnectedParametersSourceFirst) {
    // These globals are separate wrappers of the two knobs, so the comparison below relies on
    // objects being equal when they stand for the same thing.
    rig.wrap("first", rig.knob1);
    rig.wrap("second", rig.knob2);
    lua(R"lua(
        same(link:getTypeId(), "connection.Parameter")
        local a, b = link:getObjects()
        assert(a == first and b == second)
    )lua");
}

}  // namespace parameterConnectionTest
}  // namespace gwl::scripts::objects
