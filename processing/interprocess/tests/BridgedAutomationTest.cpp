// ctest-label: subsystem-7
// Host automation of a bridged plug-in, and a bridge at rest. A host parameter connected to the
// bridged plug-in's parameter, set on the host's audio thread, allocates nothing and sends nothing
// there: the value rides with the next block, which the plug-in processes with it, and the display
// text comes back with that block and is set off the audio thread. A change that no block carries
// reaches the bridge all the same. An idle bridged plug-in leaves both processes asleep.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "processing/interprocess/BridgeSessionManager.h"
#include "processing/interprocess/BridgedPlugin.h"
#include "processing/interprocess/PluginSession.h"
#include "processing/parameter/Parameter.h"
#include "processing/parameter/ParameterConnection.h"
#include "processing/testing/HostingTestKit.h"
#include "processing/testing/ProcessState.h"
#include "processing/testing/PeerProcess.h"
#include "tarsel/com/AudioHandoff.h"
#include "tarsel/com/testing/AllocationCounter.h"

TARSEL_COUNT_OPERATOR_NEW();
TARSEL_COUNT_MALLOC();

namespace {

using namespace gwl::processing;
using namespace gwl::processing::interprocess;
using ::processing::testkit::cpuNanos;
using ::processing::testkit::eventually;
using ::processing::testkit::fixture;
using ::processing::testkit::threadsOf;
using namespace std::chrono_literals;
namespace counter = tarsel::com::testing::allocationCounter;

/// The gain fixture's display text of a value.
std::string shown(float value) { return std::to_string(static_cast<int>(value * 100.0f)); }

class BridgedAutomation : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string path = GRIDWELL_BINARY_DIR;
        path += "/main/Gridwell.bridge";
        BridgeSessionManager::getInstance().setExecutablePath(path);
    }

    void SetUp() override {
        host->blockSize = 64;
        host->sampleRate = 44100.0f;
        plugin = std::dynamic_pointer_cast<BridgedPlugin>(BridgedPlugin::create(host, &parameters, fixture("gain")));
        ASSERT_TRUE(plugin);
        plugin->setMinimumWait(2s);  // machines under load
        plugin->open();
        plugin->resume();
        ASSERT_EQ(parameters.size(), 1u);
        in[0].assign(64, 0.5f);
        in[1].assign(64, -0.25f);
        out[0].assign(64, 0.0f);
        out[1].assign(64, 0.0f);
    }

    /// One block on the audio thread.
    void block() {
        float* inputs[2] = {in[0].data(), in[1].data()};
        float* outputs[2] = {out[0].data(), out[1].data()};
        plugin->process(inputs, outputs, 64);
    }

    /// What the bridge's copy of the parameter holds now.
    float bridgeValue() {
        auto probe = processing::parameter::Parameter::create(0);
        probe->min = -10.0f;
        probe->max = 10.0f;
        plugin->getSession()->getParameterInfo(probe, 0);
        return probe->getValue();
    }

    std::shared_ptr<::processing::testkit::TestHost> host = std::make_shared<::processing::testkit::TestHost>();
    APluginImpl::ParameterList parameters;
    std::shared_ptr<BridgedPlugin> plugin;
    std::vector<float> in[2], out[2];
};

TEST_F(BridgedAutomation, TheValueRidesWithTheNextBlockAndTheDisplayComesBackOffTheAudioThread) {
    auto hostParameter = processing::parameter::Parameter::create(0);
    auto connection = processing::parameter::ParameterConnection::create(hostParameter, parameters[0]);
    // However long this thread takes between the change and the block (a machine under load), the
    // change waits for the block.
    plugin->getSession()->setIdleSendAfter(std::chrono::hours(1));
    block();  // warm
    for (float value : {0.7f, 0.25f, 0.9f}) {
        SCOPED_TRACE(value);
        long allocations = counter::countOnThisThread([&] {
            const tarsel::com::audioHandoff::AudioScope audio;
            hostParameter->setValue(value);
        });
        EXPECT_EQ(allocations, 0);
        // Nothing was sent yet: the bridge still has the value before.
        EXPECT_NE(bridgeValue(), value);
        allocations = counter::countOnThisThread([&] {
            const tarsel::com::audioHandoff::AudioScope audio;
            block();
        });
        if (tarsel::com::testing::mallocIsCounted) {
            EXPECT_EQ(allocations, 0);
        }
        // The block was processed with it: output = input x 2 x gain.
        EXPECT_FLOAT_EQ(out[0][0], 0.5f * 2.0f * value);
        EXPECT_FLOAT_EQ(out[1][63], -0.25f * 2.0f * value);
        EXPECT_EQ(bridgeValue(), value);
        EXPECT_TRUE(eventually([&] { return parameters[0]->getDisplayText() == shown(value); }, 5s))
            << parameters[0]->getDisplayText();
    }
    // Off the audio thread the value is sent at once, its text with it.
    hostParameter->setValue(0.4f);
    EXPECT_EQ(bridgeValue(), 0.4f);
    EXPECT_EQ(parameters[0]->getDisplayText(), shown(0.4f));
    EXPECT_EQ(plugin->lateBlocks(), 0u);
}

TEST_F(BridgedAutomation, AChangeNoBlockCarriesReachesTheBridgeAndTheSavedState) {
    {
        const tarsel::com::audioHandoff::AudioScope audio;
        parameters[0]->setValue(0.8f);
    }
    // No block follows (the host stopped processing): the change goes on its own.
    EXPECT_TRUE(eventually([&] { return bridgeValue() == 0.8f; }, 5s));
    EXPECT_TRUE(eventually([&] { return parameters[0]->getDisplayText() == shown(0.8f); }, 5s));
    // A change just made is in the state saved at once after it.
    {
        const tarsel::com::audioHandoff::AudioScope audio;
        parameters[0]->setValue(0.35f);
    }
    plugin->getChunk();
    EXPECT_EQ(bridgeValue(), 0.35f);
}

TEST(BridgeAtRest, AnIdleBridgedPluginLeavesBothProcessesAsleep) {
#if TARSEL_ALLOCATION_COUNTER_SANITIZED
    GTEST_SKIP() << "the sanitizers' own threads work in the background";
#endif
    std::string path = GRIDWELL_BINARY_DIR;
    path += "/main/Gridwell.bridge";
    BridgeSessionManager::getInstance().setExecutablePath(path);
    auto host = std::make_shared<::processing::testkit::TestHost>();
    host->blockSize = 64;
    const std::set<std::string> before = threadsOf(getpid());
    APluginImpl::ParameterList parameters;
    auto plugin = std::dynamic_pointer_cast<BridgedPlugin>(BridgedPlugin::create(host, &parameters, fixture("gain")));
    ASSERT_TRUE(plugin);
    plugin->setMinimumWait(2s);
    plugin->open();
    plugin->resume();
    std::set<std::string> mine;  // the threads the bridged plug-in brought into this process
    for (const auto& tid : threadsOf(getpid()))
        if (before.count(tid) == 0) mine.insert(tid);
    const pid_t bridge = static_cast<pid_t>(plugin->getSession()->peerProcess());
    ASSERT_GT(bridge, 0);
    std::vector<float> left(64, 0.1f), right(64, 0.1f), outLeft(64), outRight(64);
    float* inputs[2] = {left.data(), right.data()};
    float* outputs[2] = {outLeft.data(), outRight.data()};
    for (int b = 0; b < 200; ++b) plugin->process(inputs, outputs, 64);  // audio ran, then stops

    // Under 1 % of a core in each process over an idle second. A machine under load only takes
    // time away from sleeping threads; the best of three seconds rides over a stray moment.
    const std::uint64_t limit = 10'000'000;  // ns per second
    std::uint64_t bestBridge = ~0ull, bestHost = ~0ull;
    std::this_thread::sleep_for(100ms);  // past the polling after the last block
    for (int window = 0; window < 3 && (bestBridge >= limit || bestHost >= limit); ++window) {
        const std::uint64_t bridgeBefore = cpuNanos(bridge), hostBefore = cpuNanos(getpid(), mine);
        std::this_thread::sleep_for(1s);
        bestBridge = std::min(bestBridge, cpuNanos(bridge) - bridgeBefore);
        bestHost = std::min(bestHost, cpuNanos(getpid(), mine) - hostBefore);
    }
    EXPECT_LT(bestBridge, limit) << "bridge process: " << bestBridge / 1000 << " us of CPU in an idle second";
    EXPECT_LT(bestHost, limit) << "plug-in side: " << bestHost / 1000 << " us of CPU in an idle second";
    EXPECT_FALSE(mine.empty());
    // And it answers when audio comes back.
    plugin->process(inputs, outputs, 64);
    EXPECT_FLOAT_EQ(outLeft[0], 0.1f * 2.0f * 0.5f);
}

}  // namespace
