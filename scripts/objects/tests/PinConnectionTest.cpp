// ctest-label: subsystem-25
// Pins and audio connections on the shared circuit: the two ends of a connection, their kinds and
// errors, and the kinds of pin objects.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <lua5.2/lua.hpp>

#include "gui/components/GwlConnection.h"
#include "gui/components/GwlIO.h"
#include "scripts/objects/LuaGwlConnection.h"
#include "scripts/objects/LuaGwlIO.h"
#include "scripts/objects/LuaGwlObjectFactory.h"
#include "scripts/objects/tests/ObjectTestPrelude.h"

namespace gwl::scripts::objects {
namespace pinConnectionTest {

using PinConnectionTest = testing::ScriptObjectTest;

// The two ends are compared with volume1's first output and volume2's first input, which fixes the
// order as source, then target. Each call gives tables with new UIDs that still compare equal, so
// == goes by the wrapped object and not by the table. The count through select would catch a third
// return value. The parameter link takes the same path, with a knob at both ends.
TEST_F(PinConnectionTest, GetObjectsGivesTheOutputPinFirstAndNewTablesEachTime) {
    lua(R"lua(
        local from, to = audio:getObjects()
        same(from.__gwltype, "gwl.lua.io.Output")
        same(to.__gwltype, "gwl.lua.io.Input")
        assert(from == volume1:getOutputs()[1] and to == volume2:getInputs()[1])
        local from2, to2 = audio:getObjects()
        assert(from2.__tarsel_UID ~= from.__tarsel_UID and from2 == from and to2 == to)
        same(select("#", audio:getObjects()), 2)
        local a, b = link:getObjects()
        same(a.__gwltype, "gwl.lua.parameter.StdKnob")
        same(b.__gwltype, "gwl.lua.parameter.StdKnob")
    )lua");
}

// The missing method is read with a dot, which gives nil; calling it would raise an error instead.
// A type id is the script type without its "gwl.lua." prefix, so "gwl.lua.io.Input" answers
// "io.Input".
TEST_F(PinConnectionTest, APinHasTheCommonMethodsOnlyAndFiveKindsNameThemselves) {
    lua(R"lua(
        local pin = volume1:getInputs()[1]
        same(pin.getObjects, nil)
        assert(type(audio.getObjects) == "function" and type(audio.getViewId) == "function")
        same(pin:getTypeId(), "io.Input")
        same(volume1:getOutputs()[1]:getTypeId(), "io.Output")
        same(audio:getTypeId(), "connection.IO")
    )lua");
    // The entry and the exit, made by the controller, wrapped by the factory's own ids.
    const auto pins = rig.circuit.control()->createEntryAndExit(rig.circuit.view());
    // Stops the test here if either pin is missing, so that no null pointer is wrapped.
    ASSERT_TRUE(pins.first && pins.second);
    rig.wrap("entry", pins.first);
    rig.wrap("exit", pins.second);
    lua(R"lua(
        same(entry:getTypeId(), "io.Entry")
        same(exit:getTypeId(), "io.Exit")
        same(exit.__gwltype, "gwl.lua.io.Exit")
    )lua");
}

TEST_F(PinConnectionTest, AnEndWithoutATypeOrWithoutACreatorIsRefused) {
    // The wrapper in audio exists already, so the refusal shows that getObjects reads the pin's
    // type id at each call.
    rig.volume2->getInput(0)->setTypeId("");
    lua(R"lua(fails("empty not supported", audio.getObjects, audio))lua");
    // The message names the id after its translation: "gwl.gui.io.Sideways" is looked up as
    // "gwl.lua.io.Sideways".
    rig.volume2->getInput(0)->setTypeId("gwl.gui.io.Sideways");
    lua(R"lua(fails("gwl.lua.io.Sideways not supported", audio.getObjects, audio))lua");
    // With the old id back the same connection object works again, so a refusal leaves nothing
    // behind in it.
    rig.volume2->getInput(0)->setTypeId("gwl.gui.io.Input");
    lua("local a, b = audio:getObjects() same(b:getTypeId(), 'io.Input')");
}

TEST_F(PinConnectionTest, AConnectionThatLeftTheCircuitFailsAndReturnsNothing) {
    // The global audio outlives the connection's place in the circuit. Either message is accepted,
    // so the test does not fix which half is found missing first.
    rig.circuit.control()->removeComponents(rig.circuit.view(), rig.audio);
    lua(R"lua(
        local ok, message = pcall(audio.getObjects, audio)
        assert(not ok)
        assert(message == "get: view object == NULL" or message == "get: model object == NULL", message)
    )lua");
}

TEST_F(PinConnectionTest, PinCreatorsStopAtTheFirstTakenId) {
    // Every id was registered at start: the first refusal ends the pass.
    EXPECT_FALSE(LuaGwlIO::registerCreators());
    EXPECT_FALSE(LuaGwlConnection::registerCreator());
    auto& factory = LuaGwlObjectFactory::instance();
    for (const char* id : {"gwl.lua.io.Input", "gwl.lua.io.Output", "gwl.lua.io.Entry", "gwl.lua.io.Exit",
                           "gwl.lua.connection.IO", "gwl.lua.connection.Parameter", "gwl.lua.parameter.StdKnob",
                           "gwl.lua.internal.Volume", "gwl.lua.vst2x.Plugin", "gwl.lua.internal-private.DCTester"})
        EXPECT_TRUE(factory.canCreate(id)) << id;
    // These ids have no creator, which shows that canCreate does not answer true for every id with
    // the right prefix.
    for (const char* id : {"gwl.lua.connection.ProcessorInput", "gwl.lua.connection.ParameterOp"})
        EXPECT_FALSE(factory.canCreate(id)) << id;
    EXPECT_EQ(scriptTypeIdOf("gwl.gui.parameter.StdKnob"), "gwl.lua.parameter.StdKnob");
}

}  // namespace pinConnectionTest
}  // namespace gwl::scripts::objects
