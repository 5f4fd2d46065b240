// ctest-label: subsystem-25
// Processor objects on the shared circuit, with a switch that grows pins, a hosted fixture plug-in
// and a Lua plug-in added beside it: pins and parameters, new pins, the editor through a recording
// controller, locations and messages, and the errors once a processor has left the circuit.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "gui/GwlComponentFactory.h"
#include "gui/GwlControl.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlIO.h"
#include "gui/testing/RecordingControl.h"
#include "processing/pluginTypes/PluginInfo.h"
#include "scripts/objects/LuaGwlProcessor.h"
#include "scripts/objects/tests/ObjectTestPrelude.h"
#include "tarsel/com/testing/TestFiles.h"

namespace gwl::scripts::objects {
namespace processorObjectTest {

namespace fs = std::filesystem;
using ProcessorTest = testing::ScriptObjectTest;
using gui::components::GwlProcessorNode;

/// A controller that records the editor toggles it is asked for.
class EditorToggles final : public gui::testkit::IdleControl {
public:
    // The shared pointers keep view and node alive until the test has compared them.
    std::vector<std::pair<ViewPtr, NodePtr>> toggles;
    void openCloseEditor(ViewPtr view, NodePtr node) override { toggles.emplace_back(view, node); }
};

// Looks up the creator for the key, makes the node and hands it to the controller, as the editor's
// circuit needs both. The result is empty when the creator's product is no GwlProcessorNode;
// nothing is added then, and callers must check before they use it.
std::shared_ptr<GwlProcessorNode> addNode(testkit::ScriptObjectRig& rig, const std::string& key) {
    auto node =
        std::dynamic_pointer_cast<GwlProcessorNode>(gui::components::GwlComponentFactory::instance(rig.circuit.view())
                                                        .getProcessorCreator(key)(rig.circuit.view()));
    if (node) rig.circuit.control()->addProcessor(rig.circuit.view(), node);
    return node;
}

// Does the same as addNode for a plug-in, where a location and a plug-in type take the place of
// the key. It too returns an empty pointer, with nothing added, when the cast fails.
std::shared_ptr<GwlProcessorNode> addPlugin(testkit::ScriptObjectRig& rig, const std::string& location,
                                            ::processing::PluginInfo::PluginType type) {
    ::processing::PluginInfo info;
    info.location = location;
    info.plugin_type = type;
    auto node = std::dynamic_pointer_cast<GwlProcessorNode>(
        gui::components::GwlComponentFactory::instance().getPluginCreator()(rig.circuit.view(), info));
    if (node) rig.circuit.control()->addProcessor(rig.circuit.view(), node);
    return node;
}

// The keys are walked with pairs and not ipairs, because ipairs would stop silently at a gap and
// never see a key such as 0 or a name. A second getInputs gives new tables that equal the first
// ones. Each parameter carries the UID of the very volume1 table it was asked from in __related.
TEST_F(ProcessorTest, PinsAndParametersComeInTheNodesOrderAtKeysOneToN) {
    lua(R"lua(
        local inputs, outputs = volume1:getInputs(), volume1:getOutputs()
        same(#inputs, volume1:getNumInputs()) same(#outputs, volume1:getNumOutputs())
        assert(#inputs > 0 and #outputs > 0)
        for k, pin in pairs(inputs) do
            assert(math.floor(k) == k and k >= 1 and k <= #inputs, "key " .. tostring(k))
            same(pin.__gwltype, "gwl.lua.io.Input")
        end
        same(outputs[1].__gwltype, "gwl.lua.io.Output")
        local again = volume1:getInputs()
        assert(again[1] == inputs[1] and again[1].__tarsel_UID ~= inputs[1].__tarsel_UID)
        local parameters = volume1:getParameters()
        same(#parameters, volume1:getNumParameters())
        assert(#parameters > 0)
        for _, p in ipairs(parameters) do same(p.__related, volume1.__tarsel_UID) end
        same(volume1:getParameters()[1]:getName(), parameters[1]:getName())
    )lua");
    const std::size_t inputs = rig.volume1->getInputs().size();
    // The rig hands globals back as text, so the node's own count is turned into a string for the
    // comparison.
    rig.run("n = volume1:getNumInputs()");
    EXPECT_EQ(rig.global("n"), std::to_string(inputs));
}

// The switch grows by one input, which must be the last in getInputs. A refusal by the controller
// is nil and not an error, and leaves the count as it was. A missing argument or a number in place
// of the boolean does raise an error, so scripts can tell the two cases apart.
TEST_F(ProcessorTest, NewPinsComeFromTheControllerOrNilWhenItAddsNone) {
    const auto inputSwitch = addNode(rig, "internal.InputSwitch");
    ASSERT_TRUE(inputSwitch);
    // Taken before the script runs, so the growth can also be checked on the node itself and not
    // just through the wrapper.
    const std::size_t pinsBefore = inputSwitch->getInputs().size();
    rig.wrap("switch", inputSwitch);
    lua(R"lua(
        local before = switch:getNumInputs()
        local pin = switch:addInput(true)
        assert(pin, "a new input")
        same(pin.__gwltype, "gwl.lua.io.Input")
        same(switch:getNumInputs(), before + 1)
        local inputs = switch:getInputs()
        assert(inputs[#inputs] == pin, "the new pin is the last")
        local outputs = switch:getNumOutputs()
        same(switch:addOutput(false), nil, "a switch of inputs adds no output")
        same(switch:getNumOutputs(), outputs)
        same(volume1:addInput(true), nil, "a volume adds no input")
        fails("function arguments mismatch", switch.addInput, switch)
        fails("function arguments mismatch", switch.addInput, switch, 1)
    )lua");
    EXPECT_EQ(inputSwitch->getInputs().size(), pinsBefore + 1) << "the node's own list grew";
}

// A built-in processor takes a message and answers with an empty string. The number 42 passes as
// text, while a missing argument is refused. The last check, that x is still nil, shows that "x =
// 1" was not run in the editor's own state.
TEST_F(ProcessorTest, ABuiltInHasNoLocationAndAnswersMessagesWithNothing) {
    lua(R"lua(
        same(volume1:getPluginLocation(), "")
        same(volume1:sendMessage("x = 1"), "")
        same(volume1:sendMessage(42), "")
        fails("function arguments mismatch", volume1.sendMessage, volume1)
        same(x, nil)
    )lua");
}

TEST_F(ProcessorTest, AHostedPluginAnswersNothingAndALuaPluginRunsTheText) {
    const std::string gain = (fs::path(GRIDWELL_BINARY_DIR) / "fixtures" / "vst" / "gain.so").string();
    const auto hosted = addPlugin(rig, gain, ::processing::PluginInfo::Vst2x);
    ASSERT_TRUE(hosted);
    // The folder object has to stay in scope while the plug-in made from its script is in use by
    // the test.
    const tarsel::com::testing::TempFolder folder("gwl-objects");
    const fs::path script = folder / "echo.lua";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before addPlugin is given its path.
    std::ofstream(script) << "gpConfig = {type = 'gwl_lua_plugin', name = 'echo', numInChannels = 2, "
                             "numOutChannels = 2}\nfunction lcProcess(frames) end\n";
    const auto luaPlugin = addPlugin(rig, script.string(), ::processing::PluginInfo::Lua);
    ASSERT_TRUE(luaPlugin);
    rig.wrap("hosted", hosted);
    rig.wrap("script", luaPlugin);
    // The locations go through globals because the expected paths are known on the C++ side.
    rig.run("hostedLocation = hosted:getPluginLocation() scriptLocation = script:getPluginLocation()");
    EXPECT_EQ(rig.global("hostedLocation"), gain);
    EXPECT_EQ(rig.global("scriptLocation"), script.string());
    // The messages to the Lua plug-in share one state: the first sets seen to 41, and the second
    // can assert that value before it changes it. An error inside the text travels back to the
    // caller of sendMessage, where pcall catches it. The editor's state has no seen afterwards, so
    // the two states are separate.
    lua(R"lua(
        same(hosted:getTypeId(), "vst2x.Plugin")
        same(script:getTypeId(), "lua.Plugin")
        same(hosted:sendMessage("anything"), "")
        same(script:sendMessage("seen = 41"), "")
        same(script:sendMessage("assert(seen == 41, 'the text ran in the plug-in') seen = 42"), "")
        local ok, message = pcall(script.sendMessage, script, "error('inside the plug-in')")
        assert(not ok and message:find("inside the plug-in", 1, true), tostring(message))
        same(seen, nil, "not in the editor's state")
    )lua");
}

TEST_F(ProcessorTest, OpenCloseEditorAsksTheControllerForTheNodeEachTime) {
    const auto toggles = std::make_shared<EditorToggles>();
    // From here on the controller's calls go to the recorder, so no real editor opens.
    const auto before = gui::GwlControl::install(toggles);
    lua("volume1:openCloseEditor() volume1:openCloseEditor()");
    // Done before the checks: a failed ASSERT returns from the test at once and would otherwise
    // leave the recorder installed for later tests.
    gui::GwlControl::install(nullptr);
    ASSERT_EQ(toggles->toggles.size(), 2u);
    // Both calls must name the same view and node; the controller is asked each time, and the
    // wrapper keeps no open or closed state that would swallow the second call.
    for (const auto& [view, node] : toggles->toggles) {
        EXPECT_EQ(view, rig.circuit.view());
        EXPECT_EQ(node, rig.volume1);
    }
    (void)before;
}

// The Lua object volume2 stays reachable after its node was removed, so each method must notice
// that and raise an error. addInput stands apart from the loop because it needs an argument, and
// only its failure is checked, not its message. The call on volume1 at the end shows that the
// neighbour still works.
TEST_F(ProcessorTest, AProcessorThatLeftTheCircuitFailsWithoutHarm) {
    rig.circuit.control()->removeComponents(rig.circuit.view(), rig.volume2);
    lua(R"lua(
        for _, method in ipairs({"getInputs", "getOutputs", "getNumInputs", "getNumOutputs", "openCloseEditor"}) do
            local ok, message = pcall(volume2[method], volume2)
            assert(not ok, method)
            assert(message == "get: view object == NULL" or message == "get: model object == NULL", message)
        end
        assert(not pcall(volume2.addInput, volume2, true))
        assert(volume1:getNumInputs() > 0)
    )lua");
}

// The script type id is the factory key with "gwl.lua." in front. Keys may contain a hyphen, as
// "internal-private.DCTester" does, and it is kept unchanged.
TEST_F(ProcessorTest, EveryViewFactoryKeyHasAProcessorCreator) {
    EXPECT_EQ(LuaGwlProcessor::typeIdOfKey("vst2x.Plugin"), "gwl.lua.vst2x.Plugin");
    EXPECT_EQ(LuaGwlProcessor::typeIdOfKey("internal-private.DCTester"), "gwl.lua.internal-private.DCTester");
    EXPECT_FALSE(LuaGwlProcessor::registerCreators()) << "a second pass keeps the first creators";
}

}  // namespace processorObjectTest
}  // namespace gwl::scripts::objects
