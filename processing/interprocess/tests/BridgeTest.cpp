// ctest-label: subsystem-7
// Bridged plug-ins against the real bridge executable: fixture plug-ins and Debian's plug-ins
// (skipped when dpf-plugins-vst is missing) give the same output bridged as in this process;
// parameters, chunks and MIDI cross; refusals reach the plug-in side with their texts; a bridge
// that crashes, is killed or hangs never blocks the audio thread past its block's deadline, and a
// new bridged plug-in works afterwards; what the plug-in side writes into the session is checked.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>
#include <vector>

#include "processing/interprocess/BridgeSession.h"
#include "processing/interprocess/BridgeSessionManager.h"
#include "processing/interprocess/BridgedPlugin.h"
#include "processing/interprocess/PluginSession.h"
#include "processing/parameter/Parameter.h"
#include "processing/pluginTypes/VST2xImpl.h"
#include "processing/testing/HostingTestKit.h"
#include "processing/testing/PeerProcess.h"
#include "processing/testing/ProcessState.h"
#include "tarsel/dsp/MidiEvents.h"

namespace {

using namespace gwl::processing;
using namespace gwl::processing::interprocess;
using ::processing::testkit::eventually;
using ::processing::testkit::fixture;
using namespace std::chrono_literals;

std::string bridgeProgram() {
    std::string path = GRIDWELL_BINARY_DIR;
    path += "/main/Gridwell.bridge";
    return path;
}

/// A stereo block source: a sine on the left, its negative half on the right.
struct Signal {
    std::vector<float> left, right;
    double phase = 0;
    void next(std::int32_t frames) {
        left.resize(static_cast<std::size_t>(frames));
        right.resize(static_cast<std::size_t>(frames));
        for (std::int32_t k = 0; k < frames; ++k) {
            left[static_cast<std::size_t>(k)] = static_cast<float>(0.5 * std::sin(phase));
            right[static_cast<std::size_t>(k)] = -0.5f * left[static_cast<std::size_t>(k)];
            phase += 2 * M_PI * 441.0 / 44100.0;
        }
    }
};

/// Runs `blocks` blocks of `frames` through `impl` (inputs: the signal on every input) and
/// returns every output sample, channel after channel per block.
std::vector<float> run(APluginImpl& impl, std::int32_t frames, int blocks, std::int32_t ins, std::int32_t outs) {
    Signal signal;
    std::vector<float> collected;
    std::vector<std::vector<float>> outBuffers(static_cast<std::size_t>(std::max(outs, 1)),
                                               std::vector<float>(static_cast<std::size_t>(frames)));
    for (int b = 0; b < blocks; ++b) {
        signal.next(frames);
        std::vector<float*> in, out;
        for (std::int32_t c = 0; c < std::max(ins, 2); ++c)
            in.push_back(c % 2 ? signal.right.data() : signal.left.data());
        for (auto& buffer : outBuffers) {
            std::fill(buffer.begin(), buffer.end(), 0.0f);
            out.push_back(buffer.data());
        }
        impl.process(in.data(), out.data(), frames);
        for (std::int32_t c = 0; c < outs; ++c)
            collected.insert(collected.end(), outBuffers[static_cast<std::size_t>(c)].begin(),
                             outBuffers[static_cast<std::size_t>(c)].end());
    }
    return collected;
}

class Bridge : public ::testing::Test {
protected:
    static void SetUpTestSuite() { BridgeSessionManager::getInstance().setExecutablePath(bridgeProgram()); }

    void SetUp() override {
        host->blockSize = 512;
        host->sampleRate = 44100.0f;
    }

    /// A bridged plug-in, opened, waiting generously for its blocks (machines under load).
    std::shared_ptr<BridgedPlugin> bridged(const std::string& path, APluginImpl::ParameterList& parameters) {
        auto plugin = std::dynamic_pointer_cast<BridgedPlugin>(BridgedPlugin::create(host, &parameters, path));
        if (!plugin) return plugin;
        plugin->setMinimumWait(2s);
        plugin->open();
        plugin->resume();
        return plugin;
    }

    std::shared_ptr<APluginImpl> local(const std::string& path, APluginImpl::ParameterList& parameters) {
        auto plugin = createVSTPluginImpl(host, &parameters, path);
        plugin->open();
        plugin->resume();
        // Closed when the test lets go, as the plug-in node closes its implementation.
        return std::shared_ptr<APluginImpl>(plugin.get(), [plugin](APluginImpl*) { plugin->close(); });
    }

    std::shared_ptr<processing::testkit::TestHost> host = std::make_shared<processing::testkit::TestHost>();
};

/// The bridge process of a bridged plug-in: the creator of its plug-in session.
pid_t bridgePid(BridgedPlugin& plugin) { return static_cast<pid_t>(plugin.getSession()->peerProcess()); }

TEST(PluginSessionSizes, FollowChannelsAndBlockSize) {
    struct Case {
        std::int32_t ins, outs, block;
        std::uint32_t request, result;
    } cases[] = {
        {2, 2, 512, 4260, 4940},  // 2 x 512 x 4 + 64 (+ 8 + 92 for the block's time info, + 780)
        {0, 0, 512, 356, 1036},   // at least 256 bytes each way
        {0, 1, 64, 356, 1100},    // 1 x 64 x 4 + 64 = 320
        {3, 2, 64, 932, 1356},
    };
    for (const Case& c : cases) {
        const auto sizes = pluginSession::channelASizes(c.ins, c.outs, c.block);
        EXPECT_EQ(sizes.request, c.request) << c.ins << " " << c.outs << " " << c.block;
        EXPECT_EQ(sizes.result, c.result) << c.ins << " " << c.outs << " " << c.block;
    }
    // Frames that fit: a block of the session's size fits, one frame more does not.
    const auto sizes = pluginSession::channelASizes(2, 2, 512);
    EXPECT_GE(pluginSession::framesThatFit(sizes.request, 4, 2), 512);
    EXPECT_GE(pluginSession::framesThatFit(sizes.result, 1, 2), 512);
    EXPECT_LT(pluginSession::framesThatFit(sizes.request, 4, 2), 600);
}

TEST_F(Bridge, FixtureGainIsBitExactWithTheInProcessPlugin) {
    APluginImpl::ParameterList bridgedParameters, localParameters;
    auto remote = bridged(fixture("gain"), bridgedParameters);
    auto inProcess = local(fixture("gain"), localParameters);
    ASSERT_TRUE(remote->isValid());
    EXPECT_TRUE(remote->isBridged());
    EXPECT_EQ(remote->numInputs(), 2);
    EXPECT_EQ(remote->numOutputs(), 2);
    EXPECT_EQ(remote->numPrograms(), 0);
    EXPECT_EQ(remote->programName(0), "");

    ::processing::PluginInfo remoteInfo, localInfo;
    remoteInfo.location = "kept";
    remote->getPluginInfo(remoteInfo);
    inProcess->getPluginInfo(localInfo);
    EXPECT_EQ(remoteInfo.location, "kept");
    EXPECT_EQ(remoteInfo.name, localInfo.name);
    EXPECT_EQ(remoteInfo.vendor, localInfo.vendor);
    EXPECT_EQ(remoteInfo.uid, localInfo.uid);
    EXPECT_EQ(remoteInfo.is_synth, localInfo.is_synth);

    ASSERT_EQ(bridgedParameters.size(), localParameters.size());
    ASSERT_EQ(bridgedParameters.size(), 1u);
    EXPECT_EQ(bridgedParameters[0]->getName(), "Gain");
    EXPECT_EQ(bridgedParameters[0]->getValue(), localParameters[0]->getValue());
    EXPECT_EQ(bridgedParameters[0]->getDisplay(), localParameters[0]->getDisplay());

    for (std::int32_t frames : {64, 512}) {
        EXPECT_EQ(run(*remote, frames, 4, 2, 2), run(*inProcess, frames, 4, 2, 2)) << frames;
    }
    // A parameter set on the mirrored list reaches the bridged plug-in.
    bridgedParameters[0]->setValue(0.3f);
    localParameters[0]->setValue(0.3f);
    EXPECT_EQ(bridgedParameters[0]->getDisplay(), localParameters[0]->getDisplay());
    const auto out = run(*remote, 64, 2, 2, 2);
    EXPECT_EQ(out, run(*inProcess, 64, 2, 2, 2));
    EXPECT_NE(out, std::vector<float>(out.size(), 0.0f));
    EXPECT_EQ(remote->lateBlocks(), 0u);
}

TEST_F(Bridge, OpeningAgainKeepsParametersAndOneListenerEach) {
    APluginImpl::ParameterList parameters;
    auto remote = bridged(fixture("chunk"), parameters);
    ASSERT_EQ(parameters.size(), 3u);
    auto first = parameters[1];
    first->setDisplay("kept");
    remote->updateParameters();
    EXPECT_EQ(parameters[1], first);  // neither replaced nor asked again
    EXPECT_EQ(first->getDisplay(), "kept");
    // A change travels and the bridge's display text comes back.
    first->setValue(0.75f);
    EXPECT_NE(first->getDisplay(), "kept");
    APluginImpl::ParameterList localParameters;
    auto inProcess = local(fixture("chunk"), localParameters);
    localParameters[1]->setValue(0.75f);
    const auto remoteChunk = remote->getChunk();
    const auto localChunk = inProcess->getChunk();
    ASSERT_EQ(remoteChunk.first, localChunk.first);
    ASSERT_GT(remoteChunk.first, 0u);
    EXPECT_EQ(std::memcmp(remoteChunk.second, localChunk.second, remoteChunk.first), 0);
}

TEST_F(Bridge, ChunkTravelsBothWays) {
    APluginImpl::ParameterList parametersA, parametersB;
    auto a = bridged(fixture("chunk"), parametersA);
    parametersA[0]->setValue(0.9f);
    parametersA[2]->setValue(0.6f);
    const auto chunk = a->getChunk();
    ASSERT_GT(chunk.first, 0u);
    const std::vector<std::uint8_t> saved(static_cast<std::uint8_t*>(chunk.second),
                                          static_cast<std::uint8_t*>(chunk.second) + chunk.first);
    auto b = bridged(fixture("chunk"), parametersB);
    const auto fresh = b->getChunk();
    ASSERT_TRUE(fresh.first != saved.size() ||
                std::memcmp(fresh.second, saved.data(), saved.size()) != 0);  // B starts elsewhere
    b->setChunk(saved.size(), const_cast<std::uint8_t*>(saved.data()));
    const auto restored = b->getChunk();
    ASSERT_EQ(restored.first, saved.size());
    EXPECT_EQ(std::memcmp(restored.second, saved.data(), saved.size()), 0);
    // Setting an empty chunk changes nothing.
    b->setChunk(0, nullptr);
    EXPECT_EQ(b->getChunk().first, saved.size());
}

TEST_F(Bridge, MidiReachesTheSynthFixture) {
    APluginImpl::ParameterList bridgedParameters, localParameters;
    auto remote = bridged(fixture("synth"), bridgedParameters);
    auto inProcess = local(fixture("synth"), localParameters);
    EXPECT_EQ(remote->numInputs(), 0);
    EXPECT_EQ(remote->numOutputs(), 1);
    EXPECT_TRUE(remote->canReceiveMidi());
    tarsel::dsp::DefaultMidiEvents notes;
    const unsigned char noteOn[] = {0x90, 60, 100};
    notes.addEvent({3, 0, noteOn});
    remote->processMidi(&notes);
    inProcess->processMidi(&notes);
    const auto out = run(*remote, 64, 1, 0, 1);
    EXPECT_EQ(out, run(*inProcess, 64, 1, 0, 1));
    EXPECT_FLOAT_EQ(out.front(), 100.0f / 127.0f);
    // An empty list sends nothing and changes nothing.
    tarsel::dsp::DefaultMidiEvents none;
    remote->processMidi(&none);
    EXPECT_FLOAT_EQ(run(*remote, 64, 1, 0, 1).front(), 100.0f / 127.0f);
}

/// A host whose time info the test moves between blocks, and which counts who asks for it: the
/// thread that processes, or another one (the plug-in session's worker, for the bridge).
class TransportHost : public processing::testkit::TestHost {
public:
    tarsel::dsp::TimeInfo* getTimeInfo(std::uint32_t) override {
        thread_local tarsel::dsp::TimeInfo answer;
        std::lock_guard guard(lock);
        ++(std::this_thread::get_id() == processingThread ? askedWhileProcessing : askedElsewhere);
        answer = time;
        return &answer;
    }
    void move(double tempo, double samplePos) {
        std::lock_guard guard(lock);
        time.tempo = tempo;
        time.samplePos = samplePos;
    }
    int asked(bool whileProcessing) {
        std::lock_guard guard(lock);
        return whileProcessing ? askedWhileProcessing : askedElsewhere;
    }
    const std::thread::id processingThread = std::this_thread::get_id();

private:
    std::mutex lock;
    int askedWhileProcessing = 0;
    int askedElsewhere = 0;
};

TEST_F(Bridge, ABlockCarriesItsTimeInfoSoThePluginAsksNoSecondRoundTrip) {
    auto transport = std::make_shared<TransportHost>();
    transport->blockSize = 512;
    APluginImpl::ParameterList parameters;
    auto remote =
        std::dynamic_pointer_cast<BridgedPlugin>(BridgedPlugin::create(transport, &parameters, fixture("transport")));
    ASSERT_TRUE(remote);
    remote->setMinimumWait(2s);
    remote->open();
    remote->resume();
    std::vector<float> left(64), right(64);
    float* out[] = {left.data(), right.data()};
    std::vector<float> silence(64, 0.0f);
    float* in[] = {silence.data(), silence.data()};
    const int askedBefore = transport->asked(false);
    // Each block plays the time info of its own block, not the one before.
    for (int b = 0; b < 6; ++b) {
        const double tempo = 90.0 + 7.0 * b;
        const double position = 64.0 * b;
        transport->move(tempo, position);
        remote->process(in, out, 64);
        EXPECT_EQ(left, std::vector<float>(64, static_cast<float>(tempo))) << b;
        EXPECT_EQ(right, std::vector<float>(64, static_cast<float>(position))) << b;
    }
    EXPECT_EQ(transport->asked(true), 6) << "once per block, by the processing thread";
    EXPECT_EQ(transport->asked(false), askedBefore) << "the bridge asked again during a block";
    // A block sent without its time info: the bridge asks, and the plug-in still plays the block's.
    transport->move(133.0, 4096.0);
    ASSERT_TRUE(remote->getSession()->processBlock(in, out, 64, std::chrono::steady_clock::now() + 2s));
    EXPECT_EQ(left.front(), 133.0f);
    EXPECT_EQ(right.front(), 4096.0f);
    EXPECT_EQ(transport->asked(false), askedBefore + 1);
    EXPECT_EQ(remote->lateBlocks(), 0u);
}

TEST_F(Bridge, ReportsTheLatencyOfTheBridgedPlugin) {
    APluginImpl::ParameterList parameters, localParameters;
    auto remote = bridged(fixture("callbacks"), parameters);
    auto inProcess = local(fixture("callbacks"), localParameters);
    EXPECT_EQ(remote->getInitialDelay(), 64);
    EXPECT_EQ(remote->getInitialDelay(), inProcess->getInitialDelay());
}

TEST_F(Bridge, RefusalsReachThePluginSideWithTheirTexts) {
    struct Case {
        std::string path;
        std::string text;
    } cases[] = {
        {"/nowhere/missing.so", "establishing bridge session failed: "},
        {fixture("nullentry"), "establishing bridge session failed: couldn't access: " + fixture("nullentry")},
        {"/tmp/gridwell-notaplugin.txt", "establishing bridge session failed: unsupportet pluginformat"},
        {"/" + std::string(511, 'x') + ".so", "cpystrex length out of bounds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.substr(0, 60));
        APluginImpl::ParameterList parameters;
        try {
            BridgedPlugin::create(host, &parameters, c.path);
            ADD_FAILURE() << "created";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << e.what();
        }
        EXPECT_TRUE(parameters.empty());
    }
    // The bridge survives its refusals.
    APluginImpl::ParameterList parameters;
    EXPECT_TRUE(bridged(fixture("gain"), parameters)->isValid());
}

TEST_F(Bridge, PluginsShareOneBridgeAndAMissingExecutableIsReported) {
    APluginImpl::ParameterList p1, p2;
    auto a = bridged(fixture("gain"), p1);
    auto session = BridgeSessionManager::getInstance().getBridgeSession();
    auto b = bridged(fixture("gain"), p2);
    EXPECT_EQ(BridgeSessionManager::getInstance().getBridgeSession(), session);
    EXPECT_EQ(bridgePid(*a), bridgePid(*b));
    EXPECT_EQ(session->getBlockName().rfind("bs-", 0), 0u);
    EXPECT_EQ(session->getBlockName().size(), 39u);

    // With the bridge gone and no executable, nothing starts and the text names the path.
    kill(bridgePid(*a), SIGKILL);
    ASSERT_TRUE(eventually([&] { return !BridgeSessionManager::getInstance().hasBridgeSession() || !a->isValid(); }));
    BridgeSessionManager::getInstance().setExecutablePath("/nowhere/Gridwell.bridge");
    APluginImpl::ParameterList p3;
    try {
        BridgedPlugin::create(host, &p3, fixture("gain"));
        ADD_FAILURE() << "created";
    } catch (const tarsel::com::exceptions::IllegalStateException& e) {
        EXPECT_STREQ(e.what(), "/nowhere/Gridwell.bridge not found.");
    }
    EXPECT_FALSE(BridgeSessionManager::getInstance().hasBridgeSession());
    BridgeSessionManager::getInstance().setExecutablePath(bridgeProgram());
    // Destroying bridged plug-ins whose bridge is gone starts no bridge.
    a.reset();
    b.reset();
    EXPECT_FALSE(BridgeSessionManager::getInstance().hasBridgeSession());
}

using ::processing::testkit::processState;

/// The cases in which the bridge stops answering while audio runs.
enum class Failure { killed, crashed, hung };

class BridgeFailure : public Bridge, public ::testing::WithParamInterface<Failure> {};

TEST_P(BridgeFailure, AudioGoesSilentWithoutWaitingAndANewPluginWorks) {
    const std::string path = fixture(GetParam() == Failure::crashed ? "crasher" : "gain");
    APluginImpl::ParameterList parameters;
    auto remote = bridged(path, parameters);
    const pid_t pid = bridgePid(*remote);
    ASSERT_GT(pid, 0);
    ASSERT_NE(run(*remote, 64, 1, 2, 2), std::vector<float>(128, 0.0f));
    remote->setMinimumWait(0us);  // from now on a block waits only its own duration (1.45 ms)

    switch (GetParam()) {
        case Failure::killed: kill(pid, SIGKILL); break;
        case Failure::crashed:
            parameters[1]->setValue(0.8f);  // the fixture crashes in its next block
            break;
        case Failure::hung:
            ASSERT_EQ(kill(pid, SIGSTOP), 0);
            // Stopping is asynchronous: wait until the bridge is seen stopped.
            ASSERT_TRUE(eventually([&] { return processState(pid) == 'T'; })) << processState(pid);
            break;
    }
    // No block waits much longer than its deadline, and every one of them is silent.
    std::vector<float> out;
    for (int block = 0; block < 20; ++block) {
        const auto start = std::chrono::steady_clock::now();
        out = run(*remote, 64, 1, 2, 2);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 250ms) << "block " << block;
        EXPECT_EQ(out, std::vector<float>(128, 0.0f)) << "block " << block;
    }
    EXPECT_GE(remote->lateBlocks(), 1u);

    if (GetParam() == Failure::hung) {
        // Once the bridge runs again, so does the audio.
        kill(pid, SIGCONT);
        remote->setMinimumWait(2s);
        EXPECT_TRUE(eventually([&] { return run(*remote, 64, 1, 2, 2) != std::vector<float>(128, 0.0f); }));
        kill(pid, SIGKILL);
    }
    // A crash ends the bridge only once its crash handler is done: a sanitizer's report of the
    // crash takes many seconds on a busy machine. From its end on, the manager has its own limit.
    ASSERT_TRUE(eventually([&] { return processState(pid) == 'Z' || processState(pid) == '?'; }, 2min))
        << processState(pid);
    EXPECT_TRUE(eventually([&] { return !remote->isValid(); }));
    // A new bridged plug-in starts a new bridge.
    APluginImpl::ParameterList fresh;
    auto next = bridged(fixture("gain"), fresh);
    EXPECT_NE(bridgePid(*next), pid);
    EXPECT_NE(run(*next, 64, 2, 2, 2), std::vector<float>(256, 0.0f));
    remote.reset();  // the dead bridge's plug-in goes without waiting for it
}

INSTANTIATE_TEST_SUITE_P(Cases, BridgeFailure, ::testing::Values(Failure::killed, Failure::crashed, Failure::hung),
                         [](const ::testing::TestParamInfo<Failure>& failure) {
                             return failure.param == Failure::killed    ? "Killed"
                                    : failure.param == Failure::crashed ? "Crashed"
                                                                        : "Hung";
                         });

TEST_F(Bridge, GarbageFromThePluginSideIsRefusedAndTheBridgeGoesOn) {
    APluginImpl::ParameterList parameters;
    auto remote = bridged(fixture("gain"), parameters);
    PluginSessionClient& session = *remote->getSession();
    struct Case {
        std::int32_t opcode;
        std::int32_t first, second;
    } cases[] = {
        {pluginSession::process, -1, 0},
        {pluginSession::process, 0, 0},
        {pluginSession::process, 1 << 30, 0},
        {pluginSession::process, 513 * 4, 0},
        {pluginSession::parameterInfo, 7, 0},
        {pluginSession::parameterInfo, -3, 0},
        {pluginSession::setParameter, 99, 0},
        {pluginSession::setChunk, 0, 0},
        {pluginSession::processMidi, 0, 0},
        {77, 0, 0},
        {-9, 0, 0},
    };
    for (const Case& c : cases) {
        auto guard = session.getRequestMemory(5000);
        std::memcpy(guard->getRequest(), &c.first, 4);
        std::memcpy(guard->getRequest() + 4, &c.second, 4);
        EXPECT_NO_THROW(session.request(c.opcode, guard, 5000)) << c.opcode;
    }
    // A MIDI transfer of broken records delivers what is whole and nothing else.
    const unsigned char broken[] = {3, 0, 0, 0, 0, 0, 0, 0, 0x90, 60, 100, 200, 0, 0, 0};
    session.transferData(pluginSession::processMidi, broken, sizeof broken, session.beginDataTransfer(5000));
    EXPECT_NO_THROW(session.request(pluginSession::processMidi, session.getRequestMemory(5000), 5000));
    EXPECT_TRUE(remote->isValid());
    EXPECT_NE(run(*remote, 64, 1, 2, 2), std::vector<float>(128, 0.0f));
}

TEST(BridgeLife, TheBridgesAnnouncementReachesThePluginSide) {
    const std::string name = BridgeSessionManager::createSessionName();
    EXPECT_EQ(name.rfind("bs-", 0), 0u);
    EXPECT_EQ(name.size(), 39u);
    auto client = BridgeSessionClient::create(name);
    std::atomic<int> announced{0};
    std::atomic<void*> sender{nullptr};
    client->addEventListener([&](void* from, const OnBridgeClosing&) {
        sender = from;
        ++announced;
    });
    BridgeSession bridge(name);
    bridge.close();
    EXPECT_EQ(announced.load(), 1);
    EXPECT_EQ(sender.load(), client.get());
    EXPECT_EQ(bridge.numPluginSessions(), 0u);
    bridge.close();  // once only
    EXPECT_EQ(announced.load(), 1);
}

TEST_F(Bridge, AfterTheBridgeClosesTheNextPluginStartsANewOne) {
    APluginImpl::ParameterList parameters;
    auto first = bridged(fixture("gain"), parameters);
    auto& manager = BridgeSessionManager::getInstance();
    auto session = manager.getBridgeSession();
    const std::string oldName = session->getBlockName();
    manager.onBridgeClosing(session.get(), OnBridgeClosing{});
    EXPECT_TRUE(manager.hasBridgeSession());  // dropped 10 ms later, on the timer thread
    session.reset();
    EXPECT_TRUE(eventually([&] { return !manager.hasBridgeSession(); }));
    APluginImpl::ParameterList more;
    auto second = bridged(fixture("gain"), more);
    EXPECT_NE(manager.getBridgeSession()->getBlockName(), oldName);
    EXPECT_NE(bridgePid(*second), bridgePid(*first));
    EXPECT_NE(run(*second, 64, 1, 2, 2), std::vector<float>(128, 0.0f));
}

TEST(BridgeLife, TheBridgeEndsWithItsPluginsProcess) {
    // A plug-in process that bridges a plug-in and ends at once, before the bridge has looked at
    // it even once: the bridge must notice and end too.
    const std::string pidFile = "/tmp/gwtest-bridge-pid-" + std::to_string(getpid());
    ::processing::testkit::PeerProcess peer({"bridged", bridgeProgram(), fixture("gain"), pidFile});
    ASSERT_TRUE(peer.started());
    ASSERT_EQ(peer.wait(), 0);
    std::ifstream file(pidFile);
    pid_t bridge = 0;
    file >> bridge;
    std::remove(pidFile.c_str());
    ASSERT_GT(bridge, 0);
    // Gone, or a zombie of ours already (the peer's reaper went with it, so nobody waits for it).
    EXPECT_TRUE(eventually([&] { return processState(bridge) == '?' || processState(bridge) == 'Z'; }, 5s))
        << processState(bridge);
}

// --- Debian's plug-ins -------------------------------------------------------------------------

std::vector<std::string> debianPlugins() {
    std::vector<std::string> found;
    for (const char* name : {"3BandEQ-vst.so", "PingPongPan-vst.so", "Kars-vst.so"}) {
        const std::string path = std::string("/usr/lib/vst/") + name;
        if (std::filesystem::exists(path)) found.push_back(path);
    }
    return found;
}

/// Lets the running bridge go, so that the next bridged plug-in starts a bridge process of its own.
void startAFreshBridge() {
    auto& manager = BridgeSessionManager::getInstance();
    if (!manager.hasBridgeSession()) return;
    auto session = manager.getBridgeSession();
    manager.onBridgeClosing(session.get(), OnBridgeClosing{});
    session.reset();
    ASSERT_TRUE(eventually([&] { return !manager.hasBridgeSession(); }));
}

TEST_F(Bridge, DebianPluginsGiveTheSameOutputBridged) {
    const auto plugins = debianPlugins();
    if (plugins.empty()) GTEST_SKIP() << "no plug-ins in /usr/lib/vst (package dpf-plugins-vst)";
    // The synth's voices start from the C library's rand(): both copies must draw the same
    // numbers, whatever ran before in either process. A new bridge process starts from the
    // generator's first state, and so does this one, seeded with the default seed.
    ASSERT_NO_FATAL_FAILURE(startAFreshBridge());
    std::srand(1);
    for (const std::string& path : plugins) {
        SCOPED_TRACE(path);
        APluginImpl::ParameterList bridgedParameters, localParameters;
        auto remote = bridged(path, bridgedParameters);
        auto inProcess = local(path, localParameters);
        ASSERT_EQ(remote->numInputs(), inProcess->numInputs());
        ASSERT_EQ(remote->numOutputs(), inProcess->numOutputs());
        ASSERT_EQ(bridgedParameters.size(), localParameters.size());
        for (std::size_t i = 0; i < bridgedParameters.size(); ++i) {
            EXPECT_EQ(bridgedParameters[i]->getName(), localParameters[i]->getName());
            EXPECT_EQ(bridgedParameters[i]->getValue(), localParameters[i]->getValue());
        }
        ::processing::PluginInfo remoteInfo, localInfo;
        remote->getPluginInfo(remoteInfo);
        inProcess->getPluginInfo(localInfo);
        EXPECT_EQ(remoteInfo.name, localInfo.name);
        EXPECT_EQ(remoteInfo.uid, localInfo.uid);
        EXPECT_EQ(remoteInfo.is_synth, localInfo.is_synth);
        if (remote->numInputs() == 0) {
            tarsel::dsp::DefaultMidiEvents notes;
            const unsigned char noteOn[] = {0x90, 60, 100};
            notes.addEvent({3, 0, noteOn});
            remote->processMidi(&notes);
            inProcess->processMidi(&notes);
        }
        if (!bridgedParameters.empty()) {
            bridgedParameters[0]->setValue(0.25f);
            localParameters[0]->setValue(0.25f);
            EXPECT_EQ(bridgedParameters[0]->getDisplay(), localParameters[0]->getDisplay());
        }
        const auto ins = remote->numInputs(), outs = remote->numOutputs();
        const auto out = run(*remote, 256, 8, ins, outs);
        EXPECT_EQ(out, run(*inProcess, 256, 8, ins, outs));
        EXPECT_NE(out, std::vector<float>(out.size(), 0.0f));
        EXPECT_EQ(remote->lateBlocks(), 0u);
        // The state comes back whole.
        const auto chunk = remote->getChunk();
        const auto localChunk = inProcess->getChunk();
        ASSERT_EQ(chunk.first, localChunk.first);
        if (chunk.first > 0) {
            EXPECT_EQ(std::memcmp(chunk.second, localChunk.second, chunk.first), 0);
        }
    }
}

}  // namespace
