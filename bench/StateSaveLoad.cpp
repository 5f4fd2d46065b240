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

#include "gui/testing/ShellHost.h"
#include "processing/GridwellPlug.h"
#include "processing/IModelController.h"
#include "processing/ModelInterfaces.h"
#include "processing/ProcessorAdapter.h"
#include "processing/ViewModelMap.h"
#include "processing/parameter/HasParameter.h"

namespace {

using gwl::gui::testkit::ShellHost;
using StateClock = std::chrono::steady_clock;
namespace model = gwl::processing;

double statePercentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1))];
}

void buildStateCircuit(ShellHost& host, int nodes) {
    auto controller = host.plug().getModelController();
    auto map = std::dynamic_pointer_cast<model::ViewModelMap>(host.plug().getViewModelMap());
    auto previous = controller->getEntryNode();
    for (int i = 0; i < nodes; ++i) {
        auto processor =
            controller->createNode(i % 2 ? "gwl.processing.internal.Pan" : "gwl.processing.internal.Volume", false);
        controller->connectNodes(previous, processor->getInput(0));
        previous = processor->getOutput(0);
        if (i % 10 == 0) {
            auto adapter = std::dynamic_pointer_cast<model::ProcessorAdapter>(processor);
            auto owner = std::dynamic_pointer_cast<::processing::parameter::HasParameter>(adapter->getProcessAdapter());
            auto connection = controller->connectParameters(controller->getHostParameter(i / 10 % 512),
                                                            adapter->getParameterAdapter(owner->getParameter(0)));
            controller->addOperator(connection, "Offset Operator");
            map->keep(connection);
        }
    }
    controller->connectNodes(previous, controller->getExitNode());
}

struct StateRig {
    ShellHost host;
    std::vector<char> chunk;
    explicit StateRig(int nodes) {
        host.start(48000.0f, 512);
        buildStateCircuit(host, nodes);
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
    state.counters["median_us"] = statePercentile(ns, 0.5) / 1000.0;
    state.counters["p99_us"] = statePercentile(ns, 0.99) / 1000.0;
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
