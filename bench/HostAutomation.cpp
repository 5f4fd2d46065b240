// Host automation and a bridge at rest, each against its baseline in the same run.
//   BM_AutomatedBlock: a block of 64 frames whose host parameter changed just before it (the
//     host's audio thread sets it, a parameter connection passes it to the plug-in's parameter),
//     against the same block without a change; the gain fixture in this process and bridged.
//     Counters: median and 99th percentile in microseconds, allocations per block on the audio
//     thread.
//   BM_BridgeAtRest: CPU time of the plug-in side's session threads and of the bridge process over
//     one idle second after audio stopped, as the session polls now (spin briefly, then sleep) and
//     as it did before (poll without sleeping for its whole life), in percent of a core.
// Needs the bridge executable and the fixture plug-ins of the build.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bench/Percentiles.h"
#include "processing/interprocess/BridgeSessionManager.h"
#include "processing/interprocess/BridgedPlugin.h"
#include "processing/interprocess/PluginSession.h"
#include "processing/parameter/Parameter.h"
#include "processing/parameter/ParameterConnection.h"
#include "processing/pluginTypes/VST2xImpl.h"
#include "processing/testing/HostingTestKit.h"
#include "processing/testing/ProcessState.h"
#include "tarsel/com/AudioHandoff.h"
#include "tarsel/com/testing/AllocationCounter.h"

TARSEL_COUNT_OPERATOR_NEW();
TARSEL_COUNT_MALLOC();

namespace {

using namespace gwl::processing;
using Clock = std::chrono::steady_clock;
namespace counter = tarsel::com::testing::allocationCounter;
using ::processing::testkit::cpuNanos;
using ::processing::testkit::threadsOf;

std::string built(const char* relative) {
    std::string path = GRIDWELL_BINARY_DIR;
    path += relative;
    return path;
}

/// A plug-in, in this process or bridged, with a host parameter connected to its first parameter.
struct Automated {
    std::shared_ptr<::processing::testkit::TestHost> host = std::make_shared<::processing::testkit::TestHost>();
    APluginImpl::ParameterList parameters;
    std::shared_ptr<APluginImpl> plugin;
    std::shared_ptr<processing::parameter::Parameter> hostParameter = processing::parameter::Parameter::create(0);
    std::shared_ptr<processing::parameter::ParameterConnection> connection;
    std::vector<float> in[2], out[2];

    explicit Automated(bool bridged) {
        host->blockSize = 64;
        const std::string path = built("/fixtures/vst/gain.so");
        if (bridged) {
            interprocess::BridgeSessionManager::getInstance().setExecutablePath(built("/main/Gridwell.bridge"));
            auto remote = std::dynamic_pointer_cast<BridgedPlugin>(BridgedPlugin::create(host, &parameters, path));
            remote->setMinimumWait(std::chrono::seconds(1));
            plugin = remote;
        } else {
            plugin = createVSTPluginImpl(host, &parameters, path);
        }
        plugin->open();
        plugin->resume();
        connection = processing::parameter::ParameterConnection::create(hostParameter, parameters.at(0));
        for (int c = 0; c < 2; ++c) {
            in[c].assign(64, 0.25f);
            out[c].assign(64, 0.0f);
        }
    }
    ~Automated() {
        if (!plugin->isBridged()) plugin->close();
    }
    void block() {
        float* inputs[2] = {in[0].data(), in[1].data()};
        float* outputs[2] = {out[0].data(), out[1].data()};
        plugin->process(inputs, outputs, 64);
    }
};

void BM_AutomatedBlock(benchmark::State& state, bool bridged) {
    const tarsel::com::audioHandoff::Owner handoff;
    std::unique_ptr<Automated> rig;
    try {
        rig = std::make_unique<Automated>(bridged);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    std::vector<double> automatedUs, plainUs;
    long allocations = 0, blocks = 0;
    int step = 0;
    for (auto _ : state) {
        for (int i = 0; i < 2000; ++i) {
            // Alternating, so that both see the same machine.
            const auto a = Clock::now();
            allocations += counter::countOnThisThread([&] {
                const tarsel::com::audioHandoff::AudioScope audio;
                rig->hostParameter->setValue(static_cast<float>(++step % 100) / 100.0f);
                rig->block();
            });
            const auto b = Clock::now();
            {
                const tarsel::com::audioHandoff::AudioScope audio;
                rig->block();
            }
            const auto c = Clock::now();
            automatedUs.push_back(std::chrono::duration<double, std::micro>(b - a).count());
            plainUs.push_back(std::chrono::duration<double, std::micro>(c - b).count());
            ++blocks;
        }
    }
    state.counters["automated_median_us"] = benchkit::percentile(automatedUs, 0.5);
    state.counters["automated_p99_us"] = benchkit::percentile(automatedUs, 0.99);
    state.counters["plain_median_us"] = benchkit::percentile(plainUs, 0.5);
    state.counters["plain_p99_us"] = benchkit::percentile(plainUs, 0.99);
    state.counters["allocations_per_block"] =
        blocks ? static_cast<double>(allocations) / static_cast<double>(blocks) : 0;
}

void BM_BridgeAtRest(benchmark::State& state) {
    const auto before = threadsOf(getpid());
    std::unique_ptr<Automated> rig;
    try {
        rig = std::make_unique<Automated>(true);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    std::set<std::string> mine;
    for (const auto& tid : threadsOf(getpid()))
        if (before.count(tid) == 0) mine.insert(tid);
    auto& session = *std::static_pointer_cast<BridgedPlugin>(rig->plugin)->getSession();
    const pid_t bridge = static_cast<pid_t>(session.peerProcess());
    double now[2] = {0, 0}, then[2] = {0, 0};  // host, bridge; percent of a core
    for (auto _ : state) {
        for (int mode : {interprocess::Session::pollSpinThenSleep, interprocess::Session::pollSpinning}) {
            session.setMode(mode);
            for (int b = 0; b < 500; ++b) rig->block();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const std::uint64_t host0 = cpuNanos(getpid(), mine), bridge0 = cpuNanos(bridge);
            std::this_thread::sleep_for(std::chrono::seconds(1));
            double* into = mode == interprocess::Session::pollSpinning ? then : now;
            into[0] = static_cast<double>(cpuNanos(getpid(), mine) - host0) / 1e7;
            into[1] = static_cast<double>(cpuNanos(bridge) - bridge0) / 1e7;
        }
    }
    session.setMode(interprocess::Session::pollSpinThenSleep);
    state.counters["host_percent"] = now[0];
    state.counters["bridge_percent"] = now[1];
    state.counters["host_percent_polling"] = then[0];
    state.counters["bridge_percent_polling"] = then[1];
}

}  // namespace

BENCHMARK_CAPTURE(BM_AutomatedBlock, in_process, false)->Iterations(1)->UseRealTime();
BENCHMARK_CAPTURE(BM_AutomatedBlock, bridged, true)->Iterations(1)->UseRealTime();
BENCHMARK(BM_BridgeAtRest)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
