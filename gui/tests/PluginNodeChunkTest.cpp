// ctest-label: subsystem-18
// A chunk saved while a hosted plug-in's node is on the circuit view loads into a second instance:
// the node, its knobs and its processor's parameter groups come back, and a chunk of that second
// instance loads again. A state that an earlier build wrote of such a circuit, whose parameter
// groups name their container's nodes through pointers, loads too.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "gui/GwlComponentFactory.h"
#include "gui/components/GwlIO.h"
#include "gui/components/GwlProcessorNode.h"
#include "processing/pluginTypes/PluginInfo.h"
#include "gui/testing/RecordedDialogs.h"
#include "gui/testing/ShellHost.h"
#include "gui/testing/ShownCircuit.h"
#include "processing/IModelController.h"
#include "processing/GridwellPlug.h"
#include "processing/IPluginAdapter.h"
#include "processing/IViewModelMap.h"
#include "processing/ModelInterfaces.h"
#include "processing/StateTrailer.h"
#include "processing/ViewModelMap.h"
#include "processing/testing/HostingTestKit.h"
#include "tarsel/com/testing/TestFiles.h"

namespace gwl::gui {
namespace pluginNodeChunkTest {

using ::processing::testkit::fixture;

/// The model objects of the instance's view-model map that are plug-ins.
std::vector<std::shared_ptr<processing::IPluginAdapter>> plugins(testkit::ShellHost& host) {
    std::vector<std::shared_ptr<processing::IPluginAdapter>> found;
    auto map = std::dynamic_pointer_cast<processing::ViewModelMap>(host.plug().getViewModelMap());
    if (!map) return found;
    std::vector<processing::IViewModelMap::ModelPtr> objects;
    map->getModelObjects(objects);
    for (const auto& object : objects)
        if (auto plugin = std::dynamic_pointer_cast<processing::IPluginAdapter>(object)) found.push_back(plugin);
    return found;
}

std::vector<std::string> pluginLocations(testkit::ShellHost& host) {
    std::vector<std::string> found;
    for (const auto& plugin : plugins(host)) found.push_back(plugin->getLocation());
    return found;
}

/// The parameter groups of the instance's first plug-in.
std::set<std::string> pluginGroups(testkit::ShellHost& host) {
    std::set<std::string> groups;
    const auto found = plugins(host);
    if (auto processor = found.empty() ? nullptr : std::dynamic_pointer_cast<processing::IProcessor>(found.front()))
        processor->getParameterGroups(groups);
    return groups;
}

TEST(PluginNodeChunk, AChunkWithAShownPluginNodeLoadsIntoASecondInstanceAndBack) {
    testkit::RecordedDialogs dialogs;
    testkit::ShownCircuit circuit;
    auto pins = circuit.control()->createEntryAndExit(circuit.view());
    ::processing::PluginInfo info;
    info.location = fixture("gain");
    info.name = "Gain";
    auto node = std::dynamic_pointer_cast<components::GwlProcessorNode>(
        components::GwlComponentFactory::instance().getPluginCreator()(circuit.view(), info));
    ASSERT_TRUE(node);
    circuit.control()->addProcessor(circuit.view(), node);
    ASSERT_TRUE(circuit.control()->connect(circuit.view(), pins.first, node->getInput(0)));
    ASSERT_EQ(pluginLocations(circuit.rig.host), (std::vector<std::string>{fixture("gain")}));
    const auto groups = pluginGroups(circuit.rig.host);
    ASSERT_TRUE(groups.count("midi config")) << groups.size();

    const auto chunk = circuit.rig.host.getChunk();
    ASSERT_FALSE(chunk.empty());
    testkit::ShellHost second;
    second.start(44100.0f, 64);
    ASSERT_EQ(second.setChunk(chunk), static_cast<intptr_t>(chunk.size()));
    EXPECT_EQ(pluginLocations(second), (std::vector<std::string>{fixture("gain")}));
    EXPECT_EQ(pluginGroups(second), groups);

    const auto again = second.getChunk();
    testkit::ShellHost third;
    third.start(44100.0f, 64);
    EXPECT_EQ(third.setChunk(again), static_cast<intptr_t>(again.size()));
    EXPECT_EQ(pluginLocations(third), (std::vector<std::string>{fixture("gain")}));
    EXPECT_TRUE(dialogs.recorder->shown.empty());
}

TEST(PluginNodeChunk, AnEarlierStateWithDisplacedGroupNodesStillLoads) {
    // Written by the earlier form of a processor's groups, with the gain fixture's location as a
    // mark; that form named nodes of the "midi config" group through pointers.
    std::string text = tarsel::com::testing::fileText(std::string(GRIDWELL_SOURCE_DIR) +
                                                      "/gui/tests/data/state-with-displaced-groups.chunk");
    ASSERT_FALSE(text.empty());
    const std::string location = fixture("gain");
    const std::string mark = "@GAIN@";
    for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at))
        text.replace(at, mark.size(), std::to_string(location.size()) + " " + location);
    processing::StateTrailer::append(text);
    const std::vector<char> old(text.begin(), text.end());

    testkit::RecordedDialogs dialogs;
    testkit::ShellHost host;
    host.start(44100.0f, 64);
    ASSERT_EQ(host.setChunk(old), static_cast<intptr_t>(old.size()));
    EXPECT_EQ(pluginLocations(host), (std::vector<std::string>{location}));
    EXPECT_EQ(pluginGroups(host), (std::set<std::string>{".", "editor", "midi config"}));
    EXPECT_TRUE(dialogs.recorder->shown.empty());

    // Saved again in the present form, it loads into another instance.
    const auto again = host.getChunk();
    testkit::ShellHost second;
    second.start(44100.0f, 64);
    EXPECT_EQ(second.setChunk(again), static_cast<intptr_t>(again.size()));
    EXPECT_EQ(pluginGroups(second), (std::set<std::string>{".", "editor", "midi config"}));
}

}  // namespace pluginNodeChunkTest
}  // namespace gwl::gui
