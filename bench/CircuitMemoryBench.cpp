// What a large circuit costs in memory and in loading: a chain of 1,000 processors (volume and
// pan in turn) from the entry to the exit at 512 frames. Reported: the heap bytes per processor
// once blocks have run (against the same instance before the circuit was built), and the CPU
// time of the first load of the circuit's chunk into a fresh instance, with the heap handed back
// to the system before, against a warm load (into another fresh instance, on the heap the first
// left) and a reload (into an instance that holds the circuit).
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <time.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "gui/testing/ShellHost.h"
#include "processing/GridwellPlug.h"
#include "processing/IModelController.h"
#include "processing/ModelInterfaces.h"

namespace {

using gwl::gui::testkit::ShellHost;

constexpr int processors = 1000;
constexpr std::int32_t frames = 512;

double heapBytes() { return static_cast<double>(mallinfo2().uordblks); }

double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void buildChain(ShellHost& host) {
    auto controller = host.plug().getModelController();
    auto previous = controller->getEntryNode();
    for (int i = 0; i < processors; ++i) {
        auto processor =
            controller->createNode(i % 2 ? "gwl.processing.internal.Pan" : "gwl.processing.internal.Volume", false);
        controller->connectNodes(previous, processor->getInput(0));
        previous = processor->getOutput(0);
    }
    controller->connectNodes(previous, controller->getExitNode());
}

void runBlocks(ShellHost& host, int blocks) {
    std::vector<float> inL(frames, 0.25f), inR(frames, -0.25f), outL(frames), outR(frames);
    float* in[] = {inL.data(), inR.data()};
    float* out[] = {outL.data(), outR.data()};
    for (int b = 0; b < blocks; ++b) host.process(in, out, frames);
}

void BM_CircuitMemoryPerProcessor(benchmark::State& state) {
    for (auto _ : state) {
        ShellHost host;
        host.start(48000.0f, frames);
        runBlocks(host, 4);
        const double heapBefore = heapBytes();
        buildChain(host);
        runBlocks(host, 4);
        state.counters["heap_KB_per_processor"] = (heapBytes() - heapBefore) / processors / 1024.0;
    }
}

double loadSeconds(ShellHost& host, const std::vector<char>& chunk, benchmark::State& state) {
    const double begin = threadCpuSeconds();
    if (host.setChunk(chunk) == 0) state.SkipWithError("the state did not load");
    return threadCpuSeconds() - begin;
}

void BM_CircuitFirstLoadAgainstWarmLoad(benchmark::State& state) {
    std::vector<char> chunk;
    {
        ShellHost maker;
        maker.start(48000.0f, frames);
        buildChain(maker);
        chunk = maker.getChunk();
    }
    for (auto _ : state) {
        // First: the heap handed back to the system, as in a host that loads its project.
        malloc_trim(0);
        double first = 0.0, warm = 0.0, again = 0.0;
        {
            ShellHost fresh;
            fresh.start(48000.0f, frames);
            first = loadSeconds(fresh, chunk, state);
            runBlocks(fresh, 2);
        }
        {
            // Warm: a fresh instance again, on the heap the first one left.
            ShellHost fresh;
            fresh.start(48000.0f, frames);
            warm = loadSeconds(fresh, chunk, state);
            runBlocks(fresh, 2);
            // The same chunk into an instance that holds the circuit already (a project reloaded).
            again = loadSeconds(fresh, chunk, state);
        }
        state.counters["first_load_ms"] = first * 1000.0;
        state.counters["warm_load_ms"] = warm * 1000.0;
        state.counters["first_over_warm"] = first / warm;
        state.counters["reload_ms"] = again * 1000.0;
    }
    state.counters["chunk_KB"] = static_cast<double>(chunk.size()) / 1024.0;
}

}  // namespace

// The first load is measured first, in a process that has loaded nothing yet.
BENCHMARK(BM_CircuitFirstLoadAgainstWarmLoad)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CircuitMemoryPerProcessor)->Iterations(1)->Unit(benchmark::kMillisecond);
