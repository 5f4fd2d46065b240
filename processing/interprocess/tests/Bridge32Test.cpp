// ctest-label: subsystem-7
// A plug-in built for i386 in a circuit: the plug-in factory refuses to load it here and runs it
// in the 32-bit bridge, where it sounds as its twin built for this machine, and it is saved and
// restored with the circuit. Without the 32-bit bridge it is refused with the factory's text.
// Skipped where the 32-bit toolchain is missing (no 32-bit fixture); the 32-bit bridge is built
// only where this machine runs 32-bit programs. A plug-in that keeps no chunk gets its saved
// settings back through the bridge (without the 32-bit bridge, its 64-bit build is bridged).
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "processing/interprocess/BridgeSession.h"
#include "processing/interprocess/BridgeSessionManager.h"
#include "processing/interprocess/BridgedPlugin.h"
#include "processing/interprocess/PluginSession.h"
#include "processing/parameter/Parameter.h"
#include "processing/pluginTypes/PluginFactory.h"
#include "processing/testing/GraphRig.h"
#include "processing/testing/PeerProcess.h"
#include "tarsel/com/testing/TestFiles.h"

namespace {

using gwl::processing::interprocess::BridgeSessionManager;
using namespace std::chrono_literals;

std::string builtFile(const std::string& relative) {
    std::string path = GRIDWELL_BINARY_DIR;
    path += relative;
    return path;
}

const std::string twin32 = builtFile("/fixtures/bridge/twin32.so");
const std::string twin64 = builtFile("/fixtures/bridge/twin.so");
const std::string bridge32 = builtFile("/main/Gridwell.bridge32");

bool mapsFile(const std::string& path) {
    return tarsel::com::testing::fileText("/proc/self/maps").find(path) != std::string::npos;
}

class Bridge32 : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(twin32)) GTEST_SKIP() << "no 32-bit toolchain: " << twin32 << " was not built";
        gwl::processing::registerBridgedPlugins();
        auto& manager = BridgeSessionManager::getInstance();
        manager.setExecutablePath(builtFile("/main/Gridwell.bridge"));
        manager.setExecutablePath(bridge32, BridgeSessionManager::Bridge::i386);
    }
};

TEST_F(Bridge32, APluginForI386IsRefusedHereAndRunsInThe32BitBridge) {
    if (!std::filesystem::exists(bridge32))
        GTEST_SKIP() << "the 32-bit bridge was not built: no i386 packages, or a kernel that runs no 32-bit programs";
    EXPECT_EQ(BridgeSessionManager::bridgeFor(twin32), BridgeSessionManager::Bridge::i386);
    EXPECT_EQ(BridgeSessionManager::bridgeFor(twin64), BridgeSessionManager::Bridge::native);
    // Blocks of 2048 frames: a bridged block waits its own duration (46 ms), plenty on a busy machine.
    auto bridged = processing::testkit::makeRig(twin32, 2048);
    auto twin = processing::testkit::makeRig(twin64, 2048);
    ASSERT_TRUE(bridged.node);
    ASSERT_TRUE(twin.node);
    ASSERT_TRUE(bridged.node->getImpl()->isBridged());
    EXPECT_FALSE(twin.node->getImpl()->isBridged());
    EXPECT_FALSE(mapsFile(twin32)) << "the 32-bit library is never loaded into this process";
    EXPECT_EQ(bridged.node->getStatusText(), "");
    ASSERT_EQ(bridged.node->numParameters(), twin.node->numParameters());
    for (auto* rig : {&bridged, &twin}) rig->node->getParameter(0)->setValue(0.3f);

    double phaseA = 0, phaseB = 0;
    const auto heard = bridged.runSine(2048, 4, phaseA);
    EXPECT_EQ(heard, twin.runSine(2048, 4, phaseB));
    EXPECT_NE(heard, std::vector<float>(heard.size(), 0.0f));

    // Saved with the circuit and restored: the same state and the same sound, bridged again.
    const std::string saved = processing::testkit::save(bridged);
    auto restored = processing::testkit::restore(saved, *bridged.host);
    ASSERT_TRUE(restored.node);
    ASSERT_TRUE(restored.node->getImpl()->isBridged());
    EXPECT_FLOAT_EQ(restored.node->getParameter(0)->getValue(), 0.3f);
    const auto chunk = bridged.node->getImpl()->getChunk();
    const std::vector<std::uint8_t> before(static_cast<std::uint8_t*>(chunk.second),
                                           static_cast<std::uint8_t*>(chunk.second) + chunk.first);
    const auto again = restored.node->getImpl()->getChunk();
    EXPECT_EQ(std::vector<std::uint8_t>(static_cast<std::uint8_t*>(again.second),
                                        static_cast<std::uint8_t*>(again.second) + again.first),
              before);
    double phaseC = 0, phaseD = 0;
    EXPECT_EQ(restored.runSine(2048, 2, phaseC), twin.runSine(2048, 2, phaseD));

    // The 32-bit bridge shows no editors: asking for the editor's window says so.
    try {
        restored.node->getImpl()->getRemoteWindow();
        ADD_FAILURE() << "a remote window without a window session";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(),
                     "the editor of Bridge fixture twin cannot be shown: the 32-bit bridge (Gridwell.bridge32) has no "
                     "editor windows");
    }

    // The node tells what became of it when its bridge is gone.
    auto session = std::dynamic_pointer_cast<gwl::processing::BridgedPlugin>(restored.node->getImpl())->getSession();
    kill(static_cast<pid_t>(session->peerProcess()), SIGKILL);
    EXPECT_TRUE(::processing::testkit::eventually([&] {
        return restored.node->getStatusText() ==
               "Bridge fixture twin stopped: its bridge process ended (signal 9, SIGKILL); it is silent";
    })) << restored.node->getStatusText();
}

/// The bridged plug-in's output for a sine through both inputs, `blocks` blocks of `frames`.
std::vector<float> runSine(gwl::processing::APluginImpl& impl, std::int32_t frames, int blocks) {
    std::vector<float> left(static_cast<std::size_t>(frames)), right(left.size()), outL(left.size()), outR(left.size()),
        heard;
    double phase = 0;
    for (int b = 0; b < blocks; ++b) {
        for (auto k = 0u; k < left.size(); ++k, phase += 1.0) {
            left[k] = 0.5f * static_cast<float>(std::sin(2.0 * M_PI * 440.0 * phase / 44100.0));
            right[k] = -left[k];
        }
        float* in[] = {left.data(), right.data()};
        float* out[] = {outL.data(), outR.data()};
        impl.process(in, out, frames);
        heard.insert(heard.end(), outL.begin(), outL.end());
        heard.insert(heard.end(), outR.begin(), outR.end());
    }
    return heard;
}

// A plug-in that keeps no chunk has its settings in its parameters alone: a circuit saved with
// it bridged and loaded in a new instance plays it at the saved settings, as the plug-in alone at
// those settings plays (its defaults would play the input at gain 1).
TEST(BridgedSettings, APluginWithoutChunkPlaysItsSavedSettingsAfterAReload) {
    gwl::processing::registerBridgedPlugins();
    auto& manager = BridgeSessionManager::getInstance();
    manager.setExecutablePath(builtFile("/main/Gridwell.bridge"));
    manager.setExecutablePath(bridge32, BridgeSessionManager::Bridge::i386);
    const std::string plain32 = builtFile("/fixtures/bridge/plain32.so");
    const std::string plain64 = builtFile("/fixtures/bridge/plain.so");
    const float gain = 0.8f, delay = 0.25f;  // the fixture's defaults: 0.5 and 0
    if (std::filesystem::exists(bridge32) && std::filesystem::exists(plain32)) {
        auto bridged = processing::testkit::makeRig(plain32, 2048);
        ASSERT_TRUE(bridged.node);
        ASSERT_TRUE(bridged.node->getImpl()->isBridged());
        EXPECT_EQ(bridged.node->getImpl()->getChunk().first, 0u) << "the fixture keeps no chunk";
        bridged.node->getParameter(0)->setValue(gain);
        bridged.node->getParameter(1)->setValue(delay);
        const std::string saved = processing::testkit::save(bridged);

        auto restored = processing::testkit::restore(saved, *bridged.host);
        ASSERT_TRUE(restored.node);
        ASSERT_TRUE(restored.node->getImpl()->isBridged());
        auto alone = processing::testkit::makeRig(plain64, 2048);
        ASSERT_TRUE(alone.node);
        alone.node->getParameter(0)->setValue(gain);
        alone.node->getParameter(1)->setValue(delay);
        EXPECT_FLOAT_EQ(restored.node->getParameter(0)->getValue(), gain);
        EXPECT_EQ(restored.node->getParameter(0)->getDisplay(), "0.800");
        EXPECT_EQ(restored.node->getParameter(0)->getName(), "Gain");
        EXPECT_EQ(restored.node->getImpl()->getInitialDelay(), 64) << "the restored delay reached the plug-in";
        double phaseA = 0, phaseB = 0;
        const auto heard = restored.runSine(2048, 3, phaseA);
        EXPECT_EQ(heard, alone.runSine(2048, 3, phaseB));
        EXPECT_NE(heard, std::vector<float>(heard.size(), 0.0f));
        return;
    }
    // Where 32-bit programs do not run, the 64-bit build of the plug-in goes through the bridge:
    // its parameters are restored as loading a saved node restores them, before it opens.
    auto host = std::make_shared<processing::testkit::TestHost>();
    host->blockSize = 2048;
    gwl::processing::APluginImpl::ParameterList restoredList;
    for (std::int32_t i = 0; i < 2; ++i) {
        restoredList.push_back(::processing::parameter::Parameter::create(i));
        restoredList.back()->setValue(i == 0 ? gain : delay);
    }
    auto bridged = gwl::processing::BridgedPlugin::create(host, &restoredList, plain64);
    std::dynamic_pointer_cast<gwl::processing::BridgedPlugin>(bridged)->setMinimumWait(2s);
    bridged->open();
    bridged->resume();
    gwl::processing::APluginImpl::ParameterList aloneList;
    auto alone = gwl::processing::PluginFactory::instance().create(host, &aloneList, plain64, 0);
    alone->open();
    alone->resume();
    aloneList[0]->setValue(gain);
    aloneList[1]->setValue(delay);
    EXPECT_EQ(bridged->getInitialDelay(), 64);
    const auto heard = runSine(*bridged, 2048, 3);
    EXPECT_EQ(heard, runSine(*alone, 2048, 3));
    EXPECT_NE(heard, std::vector<float>(heard.size(), 0.0f));
    alone->close();
    bridged->close();
}

TEST_F(Bridge32, WithoutThe32BitBridgeAPluginForI386IsRefused) {
    // A 32-bit bridge that an earlier test left running would serve the plug-in: it ends first.
    auto& manager = BridgeSessionManager::getInstance();
    if (manager.hasBridgeSession(BridgeSessionManager::Bridge::i386)) {
        const auto kept = manager.getBridgeSession(BridgeSessionManager::Bridge::i386);
        kill(static_cast<pid_t>(kept->peerProcess()), SIGKILL);
        ASSERT_TRUE(processing::testkit::eventually([&] { return !kept->peerAlive(); }));
    }
    manager.setExecutablePath("/nowhere/Gridwell.bridge32", BridgeSessionManager::Bridge::i386);
    auto host = std::make_shared<processing::testkit::TestHost>();
    gwl::processing::APluginImpl::ParameterList parameters;
    try {
        gwl::processing::PluginFactory::instance().create(host, &parameters, twin32, 0);
        ADD_FAILURE() << "created";
    } catch (const tarsel::com::exceptions::IllegalStateException& e) {
        EXPECT_STREQ(e.what(), "bridge: unsupportet architecture.");
    }
    EXPECT_FALSE(mapsFile(twin32));
    manager.setExecutablePath(bridge32, BridgeSessionManager::Bridge::i386);
}

}  // namespace
