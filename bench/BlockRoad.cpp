// What Gridwell costs a host beside the plug-in it hosts: the host calls the effect build's
// processReplacing with a circuit of one plug-in (entry -> plug-in -> exit) against the same
// plug-in loaded by the stand-in host and called directly, in one run, at 64, 256 and 512 frames.
//
// BM_BlockRoadWarm: blocks back to back (caches warm), batches of either kind alternating so both
// see the same machine; each sample is the mean of 16 calls.
// BM_BlockRoadHostPace: as a host runs: one block per period of the block's length at 48 kHz on a
// real-time (SCHED_FIFO, where permitted) thread pinned to a core; each period processes both,
// in turns first, so each meets the caches as the rest of the period left them.
//
// The counters give the median and the 99th percentile of each, and their ratio (Gridwell over
// the plug-in alone). The plug-ins: Debian's 3BandEQ (package dpf-plugins-vst, skipped without it)
// and the gain fixture of the build (next to no work of its own: the figure is hosting's cost).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/HostBuffers.h"
#include "bench/Percentiles.h"
#include "bench/RealTimeThreads.h"
#include "gui/testing/ShellHost.h"
#include "platform/host/HostedEffect.h"

namespace {

using gwl::gui::testkit::ShellHost;
using Clock = std::chrono::steady_clock;

constexpr float rate = 48'000.0f;

/// A plug-in below the build folder (starting with "/fixtures") or an absolute path.
std::string pluginPath(const char* plugin) {
    std::string path = plugin;
    if (path.rfind("/fixtures", 0) == 0) path = std::string(GRIDWELL_BINARY_DIR) + path;
    return path;
}

/// Gridwell with a circuit of the one plug-in, and the plug-in alone, both started at `frames`.
struct Roads {
    ShellHost gridwell;
    std::unique_ptr<gridwell::host::HostedEffect> alone;
    std::string error;

    Roads(const std::string& path, std::int32_t frames) {
        if (!std::filesystem::exists(path)) {
            error = path + " is not there";
            return;
        }
        gridwell.start(rate, frames);
        gridwell.time.tempo = 120.0;
        gridwell.time.sampleRate = rate;
        try {
            gwl::gui::testkit::chain(gridwell.plug(), {"vst2x.Plugin('" + path + "')"});
        } catch (const std::exception& e) {
            error = path + ": " + e.what();
            return;
        }
        alone = gridwell::host::HostedEffect::load(path, error);
        if (alone) alone->start(rate, frames);
    }
    bool ready() const { return alone != nullptr && error.empty(); }
};

void report(benchmark::State& state, const std::vector<double>& gridwellNs, const std::vector<double>& aloneNs) {
    const double g = benchkit::percentile(gridwellNs, 0.5), a = benchkit::percentile(aloneNs, 0.5);
    state.counters["gridwell_median_ns"] = g;
    state.counters["gridwell_p99_ns"] = benchkit::percentile(gridwellNs, 0.99);
    state.counters["alone_median_ns"] = a;
    state.counters["alone_p99_ns"] = benchkit::percentile(aloneNs, 0.99);
    state.counters["ratio"] = a > 0 ? g / a : 0.0;
    state.counters["added_median_ns"] = g - a;
}

void BM_BlockRoadWarm(benchmark::State& state, const char* plugin) {
    const auto frames = static_cast<std::int32_t>(state.range(0));
    const auto n = static_cast<std::uint32_t>(frames);
    Roads roads(pluginPath(plugin), frames);
    if (!roads.ready()) {
        state.SkipWithError(roads.error.c_str());
        return;
    }
    benchkit::HostBuffers gridwellIo(n), aloneIo(n);
    auto viaGridwell = [&] { roads.gridwell.process(gridwellIo.in, gridwellIo.out, frames); };
    auto alone = [&] { roads.alone->processReplacing(aloneIo.in, aloneIo.out, frames); };
    for (int i = 0; i < 500; ++i) {
        viaGridwell();
        alone();
    }
    constexpr int calls = 16;
    auto sample = [&](auto& block, std::vector<double>& ns) {
        const auto begin = Clock::now();
        for (int k = 0; k < calls; ++k) block();
        ns.push_back(std::chrono::duration<double, std::nano>(Clock::now() - begin).count() / calls);
    };
    std::vector<double> gridwellNs, aloneNs;
    for (auto _ : state) {
        for (int b = 0; b < 2'000; ++b) {
            sample(viaGridwell, gridwellNs);
            sample(alone, aloneNs);
        }
    }
    report(state, gridwellNs, aloneNs);
}

/// Arguments: frames, seconds.
void BM_BlockRoadHostPace(benchmark::State& state, const char* plugin) {
    const auto frames = static_cast<std::int32_t>(state.range(0));
    const auto n = static_cast<std::uint32_t>(frames);
    const auto seconds = state.range(1);
    Roads roads(pluginPath(plugin), frames);
    if (!roads.ready()) {
        state.SkipWithError(roads.error.c_str());
        return;
    }
    benchkit::HostBuffers gridwellIo(n), aloneIo(n);
    const long periodUs = 1'000'000L * frames / static_cast<long>(rate);
    const auto periods = static_cast<std::size_t>(seconds * 1'000'000 / periodUs);
    std::vector<double> gridwellNs, aloneNs;
    gridwellNs.reserve(periods);
    aloneNs.reserve(periods);
    bool realTime = false;
    for (auto _ : state) {
        std::thread audio([&] {
            benchkit::pinTo(benchkit::benchCore());
            realTime = benchkit::makeRealTime();
            benchkit::BlockClock clock(n, periodUs);
            auto viaGridwell = [&] {
                const auto begin = Clock::now();
                roads.gridwell.process(gridwellIo.in, gridwellIo.out, frames);
                return std::chrono::duration<double, std::nano>(Clock::now() - begin).count();
            };
            auto alone = [&] {
                const auto begin = Clock::now();
                roads.alone->processReplacing(aloneIo.in, aloneIo.out, frames);
                return std::chrono::duration<double, std::nano>(Clock::now() - begin).count();
            };
            for (int i = 0; i < 200; ++i) {
                clock.waitForNextBlock();
                viaGridwell();
                alone();
            }
            for (std::size_t p = 0; p < periods; ++p) {
                clock.waitForNextBlock();
                if (p % 2 == 0) {
                    gridwellNs.push_back(viaGridwell());
                    aloneNs.push_back(alone());
                } else {
                    aloneNs.push_back(alone());
                    gridwellNs.push_back(viaGridwell());
                }
            }
        });
        audio.join();
    }
    state.counters["real_time"] = realTime ? 1 : 0;
    report(state, gridwellNs, aloneNs);
}

}  // namespace

BENCHMARK_CAPTURE(BM_BlockRoadWarm, eq3band, "/usr/lib/vst/3BandEQ-vst.so")
    ->Arg(64)
    ->Arg(256)
    ->Arg(512)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BlockRoadHostPace, eq3band, "/usr/lib/vst/3BandEQ-vst.so")
    ->ArgsProduct({{64, 256, 512}, {10}})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BlockRoadWarm, gain, "/fixtures/vst/gain.so")
    ->Arg(64)
    ->Arg(512)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BlockRoadHostPace, gain, "/fixtures/vst/gain.so")
    ->ArgsProduct({{64, 512}, {10}})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
