// The plug-in's audio entry as a host calls it (processReplacing through the VST record).
//
// HostBufferPlacement: the host's buffers at every 16-byte offset of a 4 KB page (so at every
// distance modulo 4096 from the plug-in's own blocks, which the C library's copy is slow at when
// small), 64 to 4,096 frames, through start -> volume -> pan -> end: the median time of the best and
// the worst placement and their ratio (the aim: at most 1.2).
//
// ProcessReplacing: the empty circuit and start -> volume -> pan -> end against a bare memcpy of
// the same stereo block (host buffers laid out alike), 64 and 512 frames: median and 99th
// percentile per block, each sample the mean of 16 calls.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/HostBuffers.h"
#include "gui/testing/ShellHost.h"
#include "processing/GridwellPlug.h"

namespace {

using gwl::gui::testkit::ShellHost;
using Clock = std::chrono::steady_clock;

constexpr int callsPerSample = 16;

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1))];
}

template <class Call>
std::vector<double> sampleNs(int samples, Call&& call) {
    std::vector<double> ns;
    ns.reserve(static_cast<std::size_t>(samples));
    for (int s = 0; s < samples; ++s) {
        const auto begin = Clock::now();
        for (int k = 0; k < callsPerSample; ++k) call();
        const auto end = Clock::now();
        ns.push_back(std::chrono::duration<double, std::nano>(end - begin).count() / callsPerSample);
    }
    return ns;
}

void demoCircuit(ShellHost& host) { gwl::gui::testkit::chain(host.plug(), {"internal.Volume", "internal.Pan"}); }

// One arena of pages: channel c of the inputs in page 2c, of the outputs in page 2c + 1, each at the
// same offset within its page.
struct PlacedBuffers {
    explicit PlacedBuffers(std::uint32_t n) : pageBytes(((n * sizeof(float)) / 4096 + 2) * 4096) {
        arena = static_cast<char*>(std::aligned_alloc(4096, pageBytes * 4));
        std::memset(arena, 0, pageBytes * 4);
    }
    ~PlacedBuffers() { std::free(arena); }
    void place(std::size_t offset, std::uint32_t n) {
        for (int c = 0; c < 2; ++c) {
            in[c] = reinterpret_cast<float*>(arena + pageBytes * (2 * c) + offset);
            out[c] = reinterpret_cast<float*>(arena + pageBytes * (2 * c + 1) + offset);
            for (std::uint32_t k = 0; k < n; ++k) in[c][k] = 0.5f * std::sin(0.0575f * static_cast<float>(k) + c);
        }
    }
    std::size_t pageBytes;
    char* arena;
    float* in[2];
    float* out[2];
};

void HostBufferPlacement(benchmark::State& state) {
    const auto n = static_cast<std::uint32_t>(state.range(0));
    ShellHost host;
    host.start(48000.0f, static_cast<std::int32_t>(n));
    demoCircuit(host);
    PlacedBuffers buffers(n);
    double best = 1e300, worst = 0.0;
    std::int64_t worstOffset = 0, bestOffset = 0;
    for (auto _ : state) {
        for (std::size_t offset = 0; offset < 4096; offset += 16) {
            buffers.place(offset, n);
            for (int k = 0; k < 8; ++k) host.process(buffers.in, buffers.out, static_cast<std::int32_t>(n));
            const double median = percentile(
                sampleNs(24, [&] { host.process(buffers.in, buffers.out, static_cast<std::int32_t>(n)); }), 0.5);
            if (median < best) {
                best = median;
                bestOffset = static_cast<std::int64_t>(offset);
            }
            if (median > worst) {
                worst = median;
                worstOffset = static_cast<std::int64_t>(offset);
            }
        }
    }
    state.counters["best_ns"] = best;
    state.counters["worst_ns"] = worst;
    state.counters["worst_over_best"] = worst / best;
    state.counters["best_offset"] = static_cast<double>(bestOffset);
    state.counters["worst_offset"] = static_cast<double>(worstOffset);
}
BENCHMARK(HostBufferPlacement)->Arg(64)->Arg(512)->Arg(1024)->Arg(4096)->Iterations(1)->Unit(benchmark::kMillisecond);

// Range 0: frames; range 1: 0 the empty circuit, 1 start -> volume -> pan -> end.
void ProcessReplacing(benchmark::State& state) {
    const auto n = static_cast<std::uint32_t>(state.range(0));
    ShellHost host;
    host.start(48000.0f, static_cast<std::int32_t>(n));
    if (state.range(1) == 1) demoCircuit(host);
    benchkit::HostBuffers io(n);
    auto run = [&] { host.process(io.in, io.out, static_cast<std::int32_t>(n)); };
    auto copy = [&] {
        for (int c = 0; c < 2; ++c) std::memcpy(io.out[c], io.in[c], n * sizeof(float));
        benchmark::ClobberMemory();
    };
    for (int k = 0; k < 200; ++k) run();
    std::vector<double> plug, base;
    for (auto _ : state) {
        auto p = sampleNs(200, run);
        auto m = sampleNs(200, copy);
        plug.insert(plug.end(), p.begin(), p.end());
        base.insert(base.end(), m.begin(), m.end());
    }
    state.counters["plug_median_ns"] = percentile(plug, 0.5);
    state.counters["plug_p99_ns"] = percentile(plug, 0.99);
    state.counters["memcpy_median_ns"] = percentile(base, 0.5);
    state.counters["memcpy_p99_ns"] = percentile(base, 0.99);
    state.counters["plug_over_memcpy"] = percentile(plug, 0.5) / percentile(base, 0.5);
}
BENCHMARK(ProcessReplacing)->Args({64, 0})->Args({64, 1})->Args({512, 0})->Args({512, 1})->Iterations(20);

}  // namespace
