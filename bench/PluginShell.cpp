// The plug-in's audio entry as a host calls it (processReplacing through the VST record).
//
// HostBufferPlacement: the host's buffers at every 16-byte offset of a 4 KB page (so at every
// distance modulo 4096 from the plug-in's own blocks, which the C library's copy is slow at when
// small), 64 to 4,096 frames, through start -> volume -> pan -> end. The offsets are visited in
// rounds, each round in a new random order, so that the machine's drift and bursts of load are
// spread over all offsets instead of landing on the few measured at the time. An offset's figure
// is the fastest of its visits' medians (load only adds time; a placement that costs does so at
// every visit). Reported: the best and the worst offset's figure and their ratio (the aim: at most
// 1.2), the same ratio over the visits' medians, and the worst offset's 99th percentile.
//
// PlantedTrap: the same sweep over an edge that copies with the C library's memcpy, or with the
// string-move instruction it switches to on many machines (host input into a block of ours, that
// block out to the host's output): the trap the sweep must catch.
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
#include <numeric>
#include <random>
#include <vector>

#include "bench/HostBuffers.h"
#include "bench/Percentiles.h"
#include "gui/testing/ShellHost.h"
#include "processing/Frames.h"
#include "processing/GridwellPlug.h"

namespace {

using gwl::gui::testkit::ShellHost;
using Clock = std::chrono::steady_clock;

constexpr int callsPerSample = 16;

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

// Each offset of the sweep: the medians of its visits, one per round.
struct Sweep {
    static constexpr std::size_t offsets = 4096 / 16;
    static constexpr int rounds = 9;
    static constexpr int samplesPerVisit = 7;
    std::vector<std::vector<double>> visits = std::vector<std::vector<double>>(offsets);
    std::vector<std::vector<double>> samples = std::vector<std::vector<double>>(offsets);
};

// Visits every offset once per round, in a fresh random order each round (fixed seed: the same
// orders every run), and reports per offset the median of its visit medians.
template <class Block>
void sweepPlacements(benchmark::State& state, std::uint32_t n, PlacedBuffers& buffers, Block&& block) {
    Sweep sweep;
    std::vector<std::size_t> order(Sweep::offsets);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::mt19937 random(4096);
    for (auto _ : state) {
        for (int round = 0; round < Sweep::rounds; ++round) {
            std::shuffle(order.begin(), order.end(), random);
            for (std::size_t slot : order) {
                buffers.place(slot * 16, n);
                for (int k = 0; k < 4; ++k) block();
                auto ns = sampleNs(Sweep::samplesPerVisit, block);
                sweep.visits[slot].push_back(benchkit::percentile(ns, 0.5));
                sweep.samples[slot].insert(sweep.samples[slot].end(), ns.begin(), ns.end());
            }
        }
    }
    // Per offset the fastest of its visit medians: load on the machine only ever adds time, while
    // a placement that costs costs at every visit. The median over the visits is given beside it.
    std::vector<double> figure(Sweep::offsets), median(Sweep::offsets);
    for (std::size_t slot = 0; slot < Sweep::offsets; ++slot) {
        figure[slot] = *std::min_element(sweep.visits[slot].begin(), sweep.visits[slot].end());
        median[slot] = benchkit::percentile(sweep.visits[slot], 0.5);
    }
    const auto best = std::min_element(figure.begin(), figure.end());
    const auto worst = std::max_element(figure.begin(), figure.end());
    const auto worstSlot = static_cast<std::size_t>(worst - figure.begin());
    state.counters["best_ns"] = *best;
    state.counters["worst_ns"] = *worst;
    state.counters["worst_over_best"] = *worst / *best;
    state.counters["best_offset"] = static_cast<double>((best - figure.begin()) * 16);
    state.counters["worst_offset"] = static_cast<double>(worstSlot * 16);
    state.counters["median_worst_over_best"] =
        *std::max_element(median.begin(), median.end()) / *std::min_element(median.begin(), median.end());
    state.counters["median_worst_offset"] =
        static_cast<double>((std::max_element(median.begin(), median.end()) - median.begin()) * 16);
    state.counters["worst_p99_ns"] = benchkit::percentile(sweep.samples[worstSlot], 0.99);
}

void HostBufferPlacement(benchmark::State& state) {
    const auto n = static_cast<std::uint32_t>(state.range(0));
    ShellHost host;
    host.start(48000.0f, static_cast<std::int32_t>(n));
    demoCircuit(host);
    PlacedBuffers buffers(n);
    sweepPlacements(state, n, buffers, [&] { host.process(buffers.in, buffers.out, static_cast<std::int32_t>(n)); });
}
BENCHMARK(HostBufferPlacement)->Arg(64)->Arg(512)->Arg(1024)->Arg(4096)->Iterations(1)->Unit(benchmark::kMillisecond);

// The string-move instruction that the C library's copy switches to for larger blocks on many
// machines, and that slows down badly at a small distance modulo 4096.
void stringMove(void* to, const void* from, std::size_t bytes) {
#if defined(__x86_64__)
    asm volatile("rep movsb" : "+D"(to), "+S"(from), "+c"(bytes) : : "memory");
#else
    std::memcpy(to, from, bytes);
#endif
}

// The edge as it must not be: the host's input copied into a block of ours and that block out to
// the host's output with the C library's copy (range 1: 0) or with the string move it may use
// (range 1: 1). The sweep must find the slow offsets where the copy has them.
void PlantedTrap(benchmark::State& state) {
    const auto n = static_cast<std::uint32_t>(state.range(0));
    const bool string = state.range(1) == 1;
    state.SetLabel(string ? "rep movsb" : "memcpy");
    processing::Frames own(n);
    PlacedBuffers buffers(n);
    sweepPlacements(state, n, buffers, [&] {
        for (int c = 0; c < 2; ++c) {
            if (string) {
                stringMove(own.getChannel(c), buffers.in[c], n * sizeof(float));
                stringMove(buffers.out[c], own.getChannel(c), n * sizeof(float));
            } else {
                std::memcpy(own.getChannel(c), buffers.in[c], n * sizeof(float));
                std::memcpy(buffers.out[c], own.getChannel(c), n * sizeof(float));
            }
        }
        benchmark::ClobberMemory();
    });
}
BENCHMARK(PlantedTrap)->ArgsProduct({{64, 512, 1024, 4096}, {0, 1}})->Iterations(1)->Unit(benchmark::kMillisecond);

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
    state.counters["plug_median_ns"] = benchkit::percentile(plug, 0.5);
    state.counters["plug_p99_ns"] = benchkit::percentile(plug, 0.99);
    state.counters["memcpy_median_ns"] = benchkit::percentile(base, 0.5);
    state.counters["memcpy_p99_ns"] = benchkit::percentile(base, 0.99);
    state.counters["plug_over_memcpy"] = benchkit::percentile(plug, 0.5) / benchkit::percentile(base, 0.5);
}
BENCHMARK(ProcessReplacing)->Args({64, 0})->Args({64, 1})->Args({512, 0})->Args({512, 1})->Iterations(20);

}  // namespace
