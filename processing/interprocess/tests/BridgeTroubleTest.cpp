// ctest-label: subsystem-7
// Bridged plug-ins that hang or crash (in processing, in effOpen, in effClose): the audio thread
// never waits past a block's deadline, removing the plug-in returns within 100 ms, the next
// bridged plug-in works at once, the status text names the plug-in and what happened, and the
// bridge ends within a second of its plug-in process's death even while a plug-in hangs in it. A
// hang the host's own thread waits for (a load, effOpen, effGetChunk) costs it a few seconds once.
// And the latency of a bridged plug-in follows its parameters and chunks.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "processing/interprocess/BridgeSession.h"
#include "processing/interprocess/BridgeSessionManager.h"
#include "processing/interprocess/BridgedPlugin.h"
#include "processing/interprocess/PluginSession.h"
#include "processing/parameter/Parameter.h"
#include "processing/testing/HostingTestKit.h"
#include "processing/testing/PeerProcess.h"
#include "processing/testing/ProcessState.h"

namespace {

using gwl::processing::APluginImpl;
using gwl::processing::BridgedPlugin;
using gwl::processing::interprocess::BridgeSessionManager;
using ::processing::testkit::eventually;
using ::processing::testkit::PeerProcess;
using namespace std::chrono_literals;

// Built step by step: g++ 12 warns wrongly about concatenating a copy of a literal.
std::string troubleBridge() {
    std::string path = GRIDWELL_BINARY_DIR;
    path += "/main/Gridwell.bridge";
    return path;
}

std::string bridgeFixture(const std::string& kind) {
    std::string path = GRIDWELL_BINARY_DIR;
    path += "/fixtures/bridge/";
    path += kind;
    path += ".so";
    return path;
}

using ::processing::testkit::processState;

bool ended(pid_t pid) { return processState(pid) == '?' || processState(pid) == 'Z'; }

/// One block of 512 frames of a constant 0.25 through the plug-in; the time it took.
std::chrono::steady_clock::duration oneBlock(APluginImpl& plugin, std::vector<float>& left, std::vector<float>& right) {
    std::vector<float> in(512, 0.25f);
    left.assign(512, -1.0f);
    right.assign(512, -1.0f);
    float* inputs[] = {in.data(), in.data()};
    float* outputs[] = {left.data(), right.data()};
    const auto start = std::chrono::steady_clock::now();
    plugin.process(inputs, outputs, 512);
    return std::chrono::steady_clock::now() - start;
}

class BridgeTrouble : public ::testing::Test {
protected:
    static void SetUpTestSuite() { BridgeSessionManager::getInstance().setExecutablePath(troubleBridge()); }

    void SetUp() override {
        host->blockSize = 512;
        host->sampleRate = 44100.0f;
    }

    std::shared_ptr<BridgedPlugin> make(const std::string& kind, APluginImpl::ParameterList& parameters) {
        auto plugin =
            std::dynamic_pointer_cast<BridgedPlugin>(BridgedPlugin::create(host, &parameters, bridgeFixture(kind)));
        // A plug-in that hangs in effOpen is given up on after 1.5 s instead of 30.
        if (plugin) plugin->setRequestTimeout(1500ms);
        return plugin;
    }

    /// A working bridged plug-in made right after the trouble: made, opened and heard at once.
    void nextPluginWorks() {
        APluginImpl::ParameterList parameters;
        const auto start = std::chrono::steady_clock::now();
        auto next = make("twin", parameters);
        next->setMinimumWait(2s);
        next->open();
        next->resume();
        std::vector<float> left, right;
        oneBlock(*next, left, right);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
        EXPECT_FLOAT_EQ(left[100], 0.25f);  // 2 x Gain 0.5
        EXPECT_EQ(next->getErrorText(), "");
    }

    std::shared_ptr<processing::testkit::TestHost> host = std::make_shared<processing::testkit::TestHost>();
};

struct TroubleCase {
    const char* kind;
    const char* status;  // what the status text says besides the plug-in's name
    bool inClose;        // the trouble comes when the plug-in is closed
};

class BridgeTroubleCases : public BridgeTrouble, public ::testing::WithParamInterface<TroubleCase> {};

TEST_P(BridgeTroubleCases, AudioNeverWaitsRemovalIsQuickAndTheNextPluginWorks) {
    const TroubleCase& c = GetParam();
    const std::string name = std::string("Bridge fixture ") + c.kind;
    APluginImpl::ParameterList parameters;
    auto plugin = make(c.kind, parameters);
    ASSERT_TRUE(plugin);
    // Trouble that comes only with closing needs blocks that are answered before it: on a loaded
    // machine a late block would turn the case into one of a plug-in that does not answer.
    if (c.inClose) plugin->setMinimumWait(2s);
    plugin->open();
    plugin->resume();
    const auto deadline = std::chrono::microseconds(static_cast<long long>(1e6 * 512 / 44100.0));  // 11.6 ms
    std::vector<float> left, right;
    for (int block = 0; block < 12; ++block) {
        const auto took = oneBlock(*plugin, left, right);
        // The wait ends at the deadline; what is above it is this machine's scheduling (test
        // programs run side by side on a loaded machine).
        if (!c.inClose) {
            EXPECT_LT(took, deadline + 100ms) << "block " << block;
        }
        if (!c.inClose && block > 0) {
            EXPECT_EQ(left, std::vector<float>(512, 0.0f)) << "block " << block;
            EXPECT_EQ(right, std::vector<float>(512, 0.0f)) << "block " << block;
        }
    }
    if (!c.inClose) {
        EXPECT_TRUE(eventually([&] { return plugin->getErrorText().find(c.status) != std::string::npos; }))
            << plugin->getErrorText();
        EXPECT_EQ(plugin->getErrorText().rfind(name, 0), 0u) << plugin->getErrorText();
        EXPECT_FALSE(plugin->answers());
    } else {
        EXPECT_FLOAT_EQ(left[100], 0.25f);
        EXPECT_EQ(plugin->getErrorText(), "");
    }
    // Removed as the plug-in node removes it: closed, then let go.
    const auto start = std::chrono::steady_clock::now();
    plugin->close();
    if (c.inClose) {
        EXPECT_TRUE(eventually([&] { return plugin->getErrorText().find(c.status) != std::string::npos; }))
            << plugin->getErrorText();
        EXPECT_EQ(plugin->getErrorText().rfind(name, 0), 0u) << plugin->getErrorText();
    }
    const auto closing = std::chrono::steady_clock::now() - start;
    const auto releasing = std::chrono::steady_clock::now();
    plugin.reset();
    const auto removal = closing + (std::chrono::steady_clock::now() - releasing);
    // The node waits 30 ms for the bridge; the bound leaves room for a machine whose cores are all
    // busy (105 ms was seen for a crash at close under a load of 17 on 8 cores) and still fails a
    // removal that waits for a request's time-out of seconds.
    EXPECT_LT(removal, 500ms) << std::chrono::duration_cast<std::chrono::milliseconds>(removal).count() << " ms";
    nextPluginWorks();
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, BridgeTroubleCases,
    ::testing::Values(TroubleCase{"hangprocess", "does not answer: it hangs while processing audio", false},
                      TroubleCase{"hangopen", "does not answer: it hangs while opening", false},
                      TroubleCase{"hangclose", "does not answer: it hangs while closing", true},
                      TroubleCase{"crashprocess", "crashed the bridge while processing audio (signal 6, SIGABRT)",
                                  false},
                      TroubleCase{"crashopen", "crashed the bridge while opening (signal 6, SIGABRT)", false},
                      TroubleCase{"crashclose", "crashed the bridge while closing (signal 6, SIGABRT)", true}),
    [](const ::testing::TestParamInfo<TroubleCase>& tested) { return std::string(tested.param.kind); });

TEST_F(BridgeTrouble, APluginStoppedByAnothersCrashSaysSoAndKeepsItsState) {
    APluginImpl::ParameterList healthyParameters, crashingParameters;
    auto healthy = make("twin", healthyParameters);
    healthy->setMinimumWait(2s);
    healthy->open();
    healthyParameters[0]->setValue(0.75f);
    const auto saved = healthy->getChunk();
    ASSERT_EQ(saved.first, 8u);
    const std::vector<std::uint8_t> before(static_cast<std::uint8_t*>(saved.second),
                                           static_cast<std::uint8_t*>(saved.second) + saved.first);
    auto crashing = make("crashprocess", crashingParameters);
    crashing->open();
    std::vector<float> left, right;
    oneBlock(*crashing, left, right);
    EXPECT_TRUE(eventually([&] { return !healthy->answers(); }));
    EXPECT_TRUE(eventually([&] {
        return healthy->getErrorText() ==
               "Bridge fixture twin stopped: its bridge process ended (signal 6, SIGABRT); it is silent";
    })) << healthy->getErrorText();
    // Saving it now keeps the state it last had, and nothing waits for the bridge.
    const auto start = std::chrono::steady_clock::now();
    const auto kept = healthy->getChunk();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 50ms);
    ASSERT_EQ(kept.first, before.size());
    EXPECT_EQ(std::vector<std::uint8_t>(static_cast<std::uint8_t*>(kept.second),
                                        static_cast<std::uint8_t*>(kept.second) + kept.first),
              before);
    ::processing::PluginInfo info;
    healthy->getPluginInfo(info);
    EXPECT_EQ(info.name, "Bridge fixture twin");
}

/// The time `call` takes.
template <class Call>
std::chrono::steady_clock::duration timed(Call&& call) {
    const auto start = std::chrono::steady_clock::now();
    call();
    return std::chrono::steady_clock::now() - start;
}

// A plug-in that hangs where the host's thread waits for it (its load, effOpen, effGetChunk) costs
// the host a few seconds, once, with the ordinary time-outs; the plug-ins loaded after it in the
// same bridge load and play as before.
TEST_F(BridgeTrouble, AHangTheHostWaitsForCostsAFewSecondsOnceAndTheBridgeGoesOn) {
    const auto most = std::chrono::milliseconds(gwl::processing::interprocess::pluginSession::hostWaitMs) + 1500ms;
    APluginImpl::ParameterList firstParameters;
    auto first =
        std::dynamic_pointer_cast<BridgedPlugin>(BridgedPlugin::create(host, &firstParameters, bridgeFixture("twin")));
    ASSERT_TRUE(first);
    const auto bridge = first->getSession()->peerProcess();

    APluginImpl::ParameterList parameters;
    std::string refusal;
    EXPECT_LT(timed([&] {
                  try {
                      BridgedPlugin::create(host, &parameters, bridgeFixture("hangentry"));
                  } catch (const std::exception& e) {
                      refusal = e.what();
                  }
              }),
              most);
    EXPECT_NE(refusal.find("hangentry.so' did not finish loading within 4 s"), std::string::npos) << refusal;
    nextPluginWorks();  // loads in the same bridge, past the load that never ends
    APluginImpl::ParameterList laterParameters;
    auto later =
        std::dynamic_pointer_cast<BridgedPlugin>(BridgedPlugin::create(host, &laterParameters, bridgeFixture("twin")));
    EXPECT_EQ(later->getSession()->peerProcess(), bridge);

    APluginImpl::ParameterList openParameters;
    auto opening = std::dynamic_pointer_cast<BridgedPlugin>(
        BridgedPlugin::create(host, &openParameters, bridgeFixture("hangopen")));
    EXPECT_LT(timed([&] { opening->open(); }), most);
    EXPECT_EQ(opening->getErrorText(), "Bridge fixture hangopen does not answer: it hangs while opening; it is silent");
    EXPECT_LT(timed([&] { opening->getChunk(); }), 500ms) << "only once";

    APluginImpl::ParameterList chunkParameters;
    auto saving = std::dynamic_pointer_cast<BridgedPlugin>(
        BridgedPlugin::create(host, &chunkParameters, bridgeFixture("hangchunk")));
    saving->open();
    EXPECT_LT(timed([&] { EXPECT_EQ(saving->getChunk().first, 0u); }), most);
    EXPECT_EQ(saving->getErrorText(),
              "Bridge fixture hangchunk does not answer: it hangs while saving its state; it is silent");
    EXPECT_LT(timed([&] { saving->getChunk(); }), 500ms) << "only once";
    EXPECT_LT(timed([&] { saving.reset(); }), 500ms);
    nextPluginWorks();
}

// A bridge that is stopped (SIGSTOP) answers nothing: a plug-in in it is let go in a few seconds.
TEST_F(BridgeTrouble, ReleasingAPluginOfAStoppedBridgeWaitsAFewSecondsAtMost) {
    APluginImpl::ParameterList parameters;
    auto plugin =
        std::dynamic_pointer_cast<BridgedPlugin>(BridgedPlugin::create(host, &parameters, bridgeFixture("twin")));
    ASSERT_TRUE(plugin);
    plugin->open();
    const auto bridge = static_cast<pid_t>(plugin->getSession()->peerProcess());
    ASSERT_EQ(kill(bridge, SIGSTOP), 0);
    const auto took = timed([&] {
        plugin->close();
        plugin.reset();
    });
    kill(bridge, SIGCONT);
    EXPECT_LT(took, std::chrono::milliseconds(gwl::processing::interprocess::bridgeSession::requestTimeoutMs) + 1500ms);
    nextPluginWorks();
}

TEST_F(BridgeTrouble, ABridgeWithAHungPluginEndsWithinASecondOfItsHostsDeath) {
    const std::string pidFile = "/tmp/gwtest-hung-bridge-" + std::to_string(getpid());
    PeerProcess peer({"bridged-run", troubleBridge(), bridgeFixture("hangprocess"), pidFile});
    ASSERT_TRUE(peer.started());
    pid_t bridge = 0;
    ASSERT_TRUE(eventually(
        [&] {
            std::ifstream file(pidFile);
            return static_cast<bool>(file >> bridge) && bridge > 0;
        },
        20s));
    std::remove(pidFile.c_str());
    ASSERT_FALSE(ended(bridge));
    peer.killNow();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(eventually([&] { return ended(bridge); }, 5s)) << processState(bridge);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    if (!ended(bridge)) kill(bridge, SIGKILL);
}

TEST_F(BridgeTrouble, LatencyFollowsParametersAndChunks) {
    APluginImpl::ParameterList parameters;
    auto plugin = make("twin", parameters);
    plugin->setMinimumWait(2s);
    plugin->open();
    plugin->resume();
    ASSERT_EQ(parameters.size(), 2u);
    std::vector<std::pair<std::uint64_t, std::uint64_t>> announced;
    std::mutex announcedLock;
    auto connection =
        plugin->PropertySender::addEventListener([&](void*, const tarsel::com::events::PropertyChanged& event) {
            if (event.name != gwl::processing::processDelayEvent) return;
            std::pair<std::uint64_t, std::uint64_t> delays;
            tarsel::com::getValue(event.value, delays);
            std::lock_guard guard(announcedLock);
            announced.push_back(delays);
        });
    auto announcements = [&] {
        std::lock_guard guard(announcedLock);
        return announced;
    };
    EXPECT_EQ(plugin->getInitialDelay(), 0);
    // A parameter that moves the latency: known and announced when the change returns.
    parameters[1]->setValue(0.25f);
    EXPECT_EQ(plugin->getInitialDelay(), 64);
    EXPECT_EQ(announcements(), (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{0, 64}}));
    // The same value again announces nothing.
    parameters[1]->setValue(0.25f);
    EXPECT_EQ(announcements().size(), 1u);
    // A chunk whose latency the plug-in takes on at its next block: announced from that block.
    const float state[] = {0.5f, 0.5f};
    plugin->setChunk(sizeof state, const_cast<float*>(state));
    std::vector<float> left, right;
    oneBlock(*plugin, left, right);
    EXPECT_TRUE(eventually([&] { return announcements().size() == 2; }));
    EXPECT_EQ(plugin->getInitialDelay(), 128);
    ASSERT_EQ(announcements().size(), 2u);
    EXPECT_EQ(announcements()[1], (std::pair<std::uint64_t, std::uint64_t>{64, 128}));
}

}  // namespace
