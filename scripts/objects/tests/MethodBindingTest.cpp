// ctest-label: subsystem-25
// The method binding on the shared circuit: how typed arguments are read and results pushed, how a
// call finds its object, and every way a call is refused.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <lua5.2/lua.hpp>

#include "scripts/PluginScriptCtrl.h"
#include "scripts/objects/LuaGwlObject.h"
#include "scripts/objects/LuaGwlObjectFactory.h"
#include "scripts/objects/tests/ObjectTestPrelude.h"
#include "scripts/testing/ScriptRig.h"
#include "tarsel/lua/LuaExecution.h"
#include "tarsel/lua/LuaState.h"

namespace gwl::scripts::objects {
namespace methodBindingTest {

using BindingTest = testing::ScriptObjectTest;

// 0.1 has no exact single-precision form, so it reads back as 0.10000000149011612, while 20 is
// exact and returns unchanged. Typed arguments are taken from the top of the stack: setLocation(1,
// 2, 3) stores 2 and 3, and the surplus 1 is ignored. One number too few, or a text that is no
// number, is refused. In same(volume1:getLocation(), 10) Lua cuts the two results to the first,
// since the call is not the last argument.
TEST_F(BindingTest, FloatArgumentsArriveInSinglePrecisionAndComeBackAsTwoNumbers) {
    lua(R"lua(
        volume1:setLocation(0.1, 20)
        local x, y = volume1:getLocation()
        same(x, 0.10000000149011612, "x")
        same(y, 20, "y")
        volume1:setLocation("10", 20)          -- a numeric string counts as a number
        same(volume1:getLocation(), 10)
        volume1:setLocation(1, 2, 3)           -- the typed arguments are the topmost values
        x, y = volume1:getLocation()
        same(x, 2) same(y, 3)
        fails("function arguments mismatch", volume1.setLocation, volume1, 10)
        fails("function arguments mismatch", volume1.setLocation, volume1, "ten", 20)
        same(select("#", volume1:setSize(80, 40)), 0, "a void method gives no value")
        local w, h = volume1:getSize()
        same(w, 80) same(h, 40)
    )lua");
}

// Lua itself takes 1, 0 and "true" as true in a condition, but the binding accepts only a real
// boolean, and an explicit nil is refused just like a missing argument. The \0 stands in a raw C++
// string, so it is Lua that turns it into a zero byte: the snippet is not cut short, only the
// stored name is, to "left".
TEST_F(BindingTest, BooleansAreStrictAndStringsEndAtTheirFirstZeroByte) {
    lua(R"lua(
        for _, notBool in ipairs({1, 0, "true"}) do
            fails("function arguments mismatch", volume1.addInput, volume1, notBool)
        end
        fails("function arguments mismatch", volume1.addInput, volume1, nil)
        fails("function arguments mismatch", volume1.addInput, volume1)
        volume1:setName("left\0right")
        same(volume1:getName(), "left")
        volume1:setName(12)                    -- a number arrives as its text
        same(volume1:getName(), "12")
        same(select("#", volume1:getName()), 1)
    )lua");
}

// 1e39 is finite as a Lua number but above the largest single-precision value, about 3.4e38, so it
// must be refused like the infinities. Every bad value is tried in both argument positions on five
// kinds of object. The knob's location and size are set beforehand, so that reading 5, 6 and 40,
// 30 at the end shows that a refused call changes nothing, not even the coordinate that was valid.
TEST_F(BindingTest, LocationsAndSizesThatAreNoFiniteNumbersAreRefused) {
    lua(R"lua(
        knob:setLocation(5, 6)
        knob:setSize(40, 30)
        local where = "invalid location: the coordinates must be finite numbers"
        local size = "invalid size: the width and the height must be finite numbers"
        for _, object in ipairs({knob, volume1, audio, link, volume1:getInputs()[1]}) do
            for _, bad in ipairs({0 / 0, 1 / 0, -1 / 0, 1e39}) do
                fails(where, object.setLocation, object, bad, 1)
                fails(where, object.setLocation, object, 1, bad)
                fails(size, object.setSize, object, bad, 1)
                fails(size, object.setSize, object, 1, bad)
            end
        end
        local x, y = knob:getLocation()
        same(x, 5) same(y, 6)
        local w, h = knob:getSize()
        same(w, 40) same(h, 30)
    )lua");
}

// Integers and floats treat 0 / 0 differently. As a position it matches no operator, so the one
// added before stays. As a value it becomes 0, and the 0.5 set first makes sure that this 0 comes
// from the call and was not there already.
TEST_F(BindingTest, ANotANumberIntegerMovesNothingAndANotANumberFloatIsStoredAsZero) {
    lua(R"lua(
        link:addOperator("Offset Operator")
        link:removeOperatorAt(0 / 0)
        same(#link:getOperatorNames(), 1, "NaN names no position")
        knob:setValue(0.5)
        knob:setValue(0 / 0)
        same(knob:getValue(), 0)
    )lua");
}

// A method read from a table is a plain function that is not tied to that table; the object comes
// from the first argument at each call. So knob.getName(audio) gives the connection's name. An
// object whose class lacks the method gets the same message as an identity that names no object.
TEST_F(BindingTest, AMethodOfOneTableActsOnAnyObjectWhoseClassHasIt) {
    lua(R"lua(
        local getName = knob.getName
        same(getName(audio), audio:getName(), "the connection's own name")
        same(volume1.getName(volume2), volume2:getName())
        same(volume1.getTypeId(link), "connection.Parameter")
        fails("callback failed. UUID not found", volume1.getInputs, audio)   -- no processor
        fails("callback failed. UUID not found", link.addOperator, audio, "Offset Operator")
    )lua");
}

// Only the field __tarsel_UID is looked at, so a bare table with volume2's identity acts on
// volume2. The two messages tell the cases apart: a text that names no live object gives "UUID not
// found", while a missing or non-text identity, or a first argument that is no table, gives
// "invalid table". Even volume1's own table is refused once its field is cleared.
TEST_F(BindingTest, TheIdentityDecidesTheObjectAndAForgedOneIsRefused) {
    lua(R"lua(
        local forged = {__tarsel_UID = volume2.__tarsel_UID}
        same(volume1.getName(forged), volume2:getName(), "a script's table with a live identity")
        fails("callback failed. UUID not found", volume1.getName, {__tarsel_UID = "00000000-0000-4000-8000-000000000000"})
        fails("callback failed, invalid table.", volume1.getName, {})
        fails("callback failed, invalid table.", volume1.getName, "volume")
        fails("callback failed, invalid table.", volume1.getName, {__tarsel_UID = {}})
        local copy = volume1.getName
        volume1.__tarsel_UID = nil
        fails("callback failed, invalid table.", copy, volume1)
    )lua");
    // The interpreter's own error for a value without fields.
    EXPECT_NE(rig.errorOf("local f = volume2.getName; f(nil)"), "");
}

// The setter gets a temporary table that carries only the identity, so the listener's knob = nil
// drops the last reference to the real object table while setValue is still running. The call must
// keep what it works on alive until it returns. Afterwards the identity is withdrawn and the
// getter is refused.
TEST_F(BindingTest, AMethodWhoseObjectIsCollectedDuringTheCallCompletes) {
    lua(R"lua(
        local uid = knob.__tarsel_UID
        local set, get = knob.setValue, knob.getValue
        knob:addListener("knob = nil; collectgarbage(); collectgarbage(); collected = true")
        set({__tarsel_UID = uid}, 0.25)       -- the only table of the object goes inside the call
        assert(collected, "the listener ran")
        collectgarbage()
        fails("callback failed. UUID not found", get, {__tarsel_UID = uid})
    )lua");
}

// A coroutine runs on a lua_State of its own, so a call from it does not come from the state the
// object belongs to. coroutine.resume hands the error back as false and a message, which is why no
// pcall is needed here.
TEST_F(BindingTest, CallsFromACoroutineOrAnotherStateAreRefused) {
    lua(R"lua(
        local co = coroutine.create(function() return volume1:getName() end)
        local ok, message = coroutine.resume(co)
        assert(not ok)
        same(message, "callback failed. UUID not found")
        ok, message = coroutine.resume(coroutine.create(function() knob:setValue(0.3) end))
        same(message, "callback failed. UUID not found")
    )lua");
    // Another instance's state, holding an object of its own and the identity of one of ours.
    std::shared_ptr<lua_State> other = createLuaState(true);
    // The identity leaves the first state through a global, because a snippet's locals end with
    // the snippet.
    rig.run("uidOfVolume1 = volume1.__tarsel_UID");
    const std::string uid = rig.global("uidOfVolume1");
    const auto map = rig.map();
    // Pushing an object can raise a Lua error, and outside a protected call that would end in
    // Lua's panic handler.
    tarsel::lua::runProtected(other.get(), [&](lua_State* L) {
        pushScriptObjectOf(L, rig.volume2, map);
        lua_setglobal(L, "theirs");
    });
    // The method is a valid one of the other state, and the identity is live in the first; only
    // the pairing is wrong. The pcall turns the refusal into two globals that can be read as text
    // afterwards.
    tarsel::lua::executeLuaString(other.get(), "ok, message = pcall(theirs.getName, {__tarsel_UID = '" + uid + "'})");
    EXPECT_EQ(testkit::globalText(other.get(), "message"), "callback failed. UUID not found");
    EXPECT_EQ(testkit::globalText(other.get(), "ok"), "false");
    other.reset();
    // Comparing the name with itself says nothing about its value. The point is that both calls
    // still find volume1 after the other state has been let go.
    lua("same(volume1:getName(), volume1:getName())");
}

TEST_F(BindingTest, ATableIsRegisteredOnceAndWithdrawnWhenCollected) {
    // The global probe is the one reference the script keeps to this table. The identity is copied
    // as text, which does not keep the table alive.
    rig.run("probe = volume1:getInputs()[1]; probeUid = probe.__tarsel_UID");
    const std::string uid = rig.global("probeUid");
    EXPECT_TRUE(LuaGwlObjectBase::isRegistered(uid));
    EXPECT_TRUE(LuaGwlObject::findByUid(uid));
    rig.run("probe = nil");
    // Clearing the global only makes the table collectable; the identity is checked after a
    // collection has run.
    rig.collect();
    EXPECT_FALSE(LuaGwlObjectBase::isRegistered(uid));
    EXPECT_FALSE(LuaGwlObject::findByUid(uid));
}

}  // namespace methodBindingTest
}  // namespace gwl::scripts::objects
