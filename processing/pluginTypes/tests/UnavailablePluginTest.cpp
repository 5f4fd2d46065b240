// ctest-label: subsystem-5
// A saved plug-in that cannot be made where the state is loaded (its file is gone, or it is built
// for i386 and the 32-bit bridge is missing) loads as a node that cannot play: the state is not
// refused, the other nodes play, the node keeps its record and its chunk, and a save after it
// brings the plug-in back wherever it can be made again.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "processing/ModelFactory.h"
#include "processing/concreteAdapter/Registration.h"
#include "processing/interprocess/BridgeSessionManager.h"
#include "processing/interprocess/BridgedPlugin.h"
#include "processing/parameter/Parameter.h"
#include "processing/pluginTypes/PluginFactory.h"
#include "processing/pluginTypes/UnavailablePlugin.h"
#include "processing/testing/GraphRig.h"
#include "processing/testing/HostingTestKit.h"

namespace unavailableplugin {

using gwl::processing::interprocess::BridgeSessionManager;
namespace kit = processing::testkit;

std::string builtFile(const std::string& relative) { return std::string(GRIDWELL_BINARY_DIR) + relative; }

const std::string twin64 = builtFile("/fixtures/bridge/twin.so");
const std::string twin32 = builtFile("/fixtures/bridge/twin32.so");
const std::string bridge32 = builtFile("/main/Gridwell.bridge32");

/// The saved text with the plug-in's location (a text of the archive: its length, a blank, its
/// bytes) replaced everywhere.
std::string relocated(std::string saved, const std::string& from, const std::string& to) {
    const std::string was = std::to_string(from.size()) + " " + from;
    const std::string now = std::to_string(to.size()) + " " + to;
    for (std::size_t at = saved.find(was); at != std::string::npos; at = saved.find(was, at + now.size()))
        saved.replace(at, was.size(), now);
    return saved;
}

/// The plug-in rig with a Volume beside the plug-in, both between start and end.
kit::GraphRig rigWithVolume(const std::string& location) {
    // The built-in processors only: the other tests of this program know the factory without the
    // script plug-ins' creator.
    ::processing::registerBuiltinProcessors();
    kit::GraphRig rig = kit::makeRig(location);
    auto volume = gwl::processing::ModelFactory::instance().create("gwl.processing.internal.Volume", rig.host);
    if (volume) kit::wire(*rig.graph, volume);
    return rig;
}

std::vector<char> chunkOf(const gwl::processing::APluginImpl::Chunk& chunk) {
    const char* bytes = static_cast<const char*>(chunk.second);
    return bytes ? std::vector<char>(bytes, bytes + chunk.first) : std::vector<char>();
}

class UnavailablePlugin : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(twin64) || !std::filesystem::exists(twin32))
            GTEST_SKIP() << "the bridge fixtures were not built (no 32-bit toolchain?)";
        gwl::processing::registerBridgedPlugins();
        auto& manager = BridgeSessionManager::getInstance();
        manager.setExecutablePath(builtFile("/main/Gridwell.bridge"));
        manager.setExecutablePath("/nowhere/Gridwell.bridge32", BridgeSessionManager::Bridge::i386);
    }
    void TearDown() override {
        BridgeSessionManager::getInstance().setExecutablePath(bridge32, BridgeSessionManager::Bridge::i386);
        // The other tests of this program know the factory without the bridge.
        gwl::processing::PluginFactory::instance().setBridgeCreator({});
    }
};

TEST_F(UnavailablePlugin, ACircuitWithAnI386PluginLoadsWithoutThe32BitBridgeAndKeepsItsChunk) {
    // The state of a circuit that holds the i386 twin: the same plug-in as the twin of this
    // machine, saved with it, named by its i386 file.
    kit::GraphRig original = rigWithVolume(twin64);
    ASSERT_TRUE(original.node);
    original.node->getParameter(0)->setValue(0.3f);
    const std::vector<char> savedChunk = chunkOf(original.node->getImpl()->getChunk());
    ASSERT_FALSE(savedChunk.empty());
    const std::string saved = relocated(kit::save(original), twin64, twin32);
    ASSERT_NE(saved.find(twin32), std::string::npos);

    kit::GraphRig loaded;
    ASSERT_NO_THROW(loaded = kit::restore(saved, *original.host));
    ASSERT_TRUE(loaded.node);
    auto* unavailable = dynamic_cast<gwl::processing::UnavailablePlugin*>(loaded.node->getImpl().get());
    ASSERT_TRUE(unavailable) << "the node that cannot be made is a node that cannot play";
    EXPECT_FALSE(loaded.node->getStatusText().empty());
    EXPECT_EQ(loaded.node->getPluginInfo().location, twin32);
    EXPECT_EQ(chunkOf(unavailable->getChunk()), savedChunk);
    EXPECT_EQ(loaded.node->getInputNodes().size(), original.node->getInputNodes().size());
    EXPECT_EQ(loaded.node->getOutputNodes().size(), original.node->getOutputNodes().size());

    // The volume plays on, the unavailable plug-in adds nothing: the circuit sounds as the volume
    // alone does, saved and loaded the same way.
    kit::GraphRig volumeAlone = rigWithVolume(twin64);
    {
        auto j = volumeAlone.graph->getJanitor();
        j->removeProcessAdapter(volumeAlone.node);
    }
    kit::GraphRig volumeLoaded = kit::restore(kit::save(volumeAlone), *original.host);
    double phaseA = 0, phaseB = 0;
    const auto heard = loaded.runSine(64, 4, phaseA);
    EXPECT_EQ(heard, volumeLoaded.runSine(64, 4, phaseB));
    EXPECT_NE(heard, std::vector<float>(heard.size(), 0.0f));

    // Saved again, it names the same file with the same chunk.
    const std::string again = kit::save(loaded);
    EXPECT_NE(again.find(twin32), std::string::npos);
    // Where the plug-in can be made, it is back with its state: the machine's own twin reads it.
    kit::GraphRig back = kit::restore(relocated(again, twin32, twin64), *original.host);
    ASSERT_TRUE(back.node);
    ASSERT_FALSE(dynamic_cast<gwl::processing::UnavailablePlugin*>(back.node->getImpl().get()));
    EXPECT_FLOAT_EQ(back.node->getParameter(0)->getValue(), 0.3f);
    EXPECT_EQ(chunkOf(back.node->getImpl()->getChunk()), savedChunk);
    if (std::filesystem::exists(bridge32)) {
        // And the i386 plug-in itself where its bridge is back.
        BridgeSessionManager::getInstance().setExecutablePath(bridge32, BridgeSessionManager::Bridge::i386);
        kit::GraphRig bridged = kit::restore(again, *original.host);
        ASSERT_TRUE(bridged.node);
        EXPECT_TRUE(bridged.node->getImpl()->isBridged());
        EXPECT_FLOAT_EQ(bridged.node->getParameter(0)->getValue(), 0.3f);
    }
}

TEST_F(UnavailablePlugin, AMissingFileKeepsItsChunkThroughASave) {
    kit::GraphRig original = rigWithVolume(twin64);
    ASSERT_TRUE(original.node);
    original.node->getParameter(0)->setValue(0.7f);
    const std::vector<char> savedChunk = chunkOf(original.node->getImpl()->getChunk());
    const std::string gone = builtFile("/fixtures/bridge/gone-twin.so");
    const std::string saved = relocated(kit::save(original), twin64, gone);

    kit::GraphRig loaded = kit::restore(saved, *original.host);
    ASSERT_TRUE(loaded.node);
    ASSERT_TRUE(dynamic_cast<gwl::processing::UnavailablePlugin*>(loaded.node->getImpl().get()));
    EXPECT_FALSE(loaded.node->getStatusText().empty());
    const std::string again = kit::save(loaded);
    kit::GraphRig back = kit::restore(relocated(again, gone, twin64), *original.host);
    ASSERT_TRUE(back.node);
    EXPECT_FLOAT_EQ(back.node->getParameter(0)->getValue(), 0.7f);
    EXPECT_EQ(chunkOf(back.node->getImpl()->getChunk()), savedChunk);
}

}  // namespace unavailableplugin
