// ctest-label: subsystem-7
// A plug-in built for i386 in a circuit: the plug-in factory refuses to load it here and runs it
// in the 32-bit bridge, where it sounds as its twin built for this machine, and it is saved and
// restored with the circuit. Without the 32-bit bridge it is refused with the factory's text.
// Skipped where the 32-bit toolchain is missing (no 32-bit fixture); the 32-bit bridge is built
// only where this machine runs 32-bit programs.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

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

    // The node tells what became of it when its bridge is gone.
    auto session = std::dynamic_pointer_cast<gwl::processing::BridgedPlugin>(restored.node->getImpl())->getSession();
    kill(static_cast<pid_t>(session->peerProcess()), SIGKILL);
    EXPECT_TRUE(::processing::testkit::eventually([&] {
        return restored.node->getStatusText() ==
               "Bridge fixture twin stopped: its bridge process ended (signal 9, SIGKILL); it is silent";
    })) << restored.node->getStatusText();
}

TEST_F(Bridge32, WithoutThe32BitBridgeAPluginForI386IsRefused) {
    BridgeSessionManager::getInstance().setExecutablePath("/nowhere/Gridwell.bridge32",
                                                          BridgeSessionManager::Bridge::i386);
    auto host = std::make_shared<processing::testkit::TestHost>();
    gwl::processing::APluginImpl::ParameterList parameters;
    try {
        gwl::processing::PluginFactory::instance().create(host, &parameters, twin32, 0);
        ADD_FAILURE() << "created";
    } catch (const tarsel::com::exceptions::IllegalStateException& e) {
        EXPECT_STREQ(e.what(), "bridge: unsupportet architecture.");
    }
    EXPECT_FALSE(mapsFile(twin32));
    BridgeSessionManager::getInstance().setExecutablePath(bridge32, BridgeSessionManager::Bridge::i386);
}

}  // namespace
