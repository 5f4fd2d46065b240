// The host's chunk: writing (getChunk) and reading (setChunk) the whole state of a circuit.
//
// A chain of N processors (volume and pan in turn) from the entry to the exit, every tenth one's
// parameter driven by a host parameter through an offset operator (the map keeps the connection),
// for N = 0 (the empty circuit: still 512 host parameters), 100 and 1,000. Reported per call: the
// median and the 99th percentile, and the chunk's size; the baseline is a copy of the same number
// of bytes into a buffer that is already there.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/Percentiles.h"
#include "bench/StateCircuit.h"

namespace {

using gwl::gui::testkit::ShellHost;
using StateClock = std::chrono::steady_clock;

struct StateRig {
    ShellHost host;
    std::vector<char> chunk;
    explicit StateRig(int nodes) {
        host.start(48000.0f, 512);
        benchkit::buildStateCircuit(host, nodes);
        chunk = host.getChunk();
    }
};

template <class Call>
void sampleState(benchmark::State& state, std::size_t bytes, Call&& call) {
    std::vector<double> ns;
    for (auto _ : state) {
        const auto begin = StateClock::now();
        call();
        ns.push_back(std::chrono::duration<double, std::nano>(StateClock::now() - begin).count());
    }
    state.counters["median_us"] = benchkit::percentile(ns, 0.5) / 1000.0;
    state.counters["p99_us"] = benchkit::percentile(ns, 0.99) / 1000.0;
    state.counters["chunk_KB"] = static_cast<double>(bytes) / 1024.0;
}

void BM_StateSave(benchmark::State& state) {
    StateRig rig(static_cast<int>(state.range(0)));
    void* data = nullptr;
    sampleState(state, rig.chunk.size(), [&] {
        benchmark::DoNotOptimize(rig.host.plug().getChunk(&data));
        benchmark::ClobberMemory();
    });
}

void BM_StateLoad(benchmark::State& state) {
    StateRig rig(static_cast<int>(state.range(0)));
    sampleState(state, rig.chunk.size(), [&] {
        if (rig.host.setChunk(rig.chunk) == 0) state.SkipWithError("the state did not load");
    });
}

void BM_StateCopyBaseline(benchmark::State& state) {
    StateRig rig(static_cast<int>(state.range(0)));
    std::vector<char> target(rig.chunk.size());
    sampleState(state, rig.chunk.size(), [&] {
        std::memcpy(target.data(), rig.chunk.data(), rig.chunk.size());
        benchmark::ClobberMemory();
    });
}

}  // namespace

BENCHMARK(BM_StateSave)->Arg(0)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_StateLoad)->Arg(0)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_StateCopyBaseline)->Arg(0)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
