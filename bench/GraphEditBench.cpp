// What an edit costs the editing thread, and whether it grows with the circuit no faster than
// the circuit: the time from an edit session's opening to the end of its close (rebuild made and
// handed over) when it adds one adapter to a chain of 200, 1,000 or 4,000 nodes and wires it in
// (an input from the chain's last pin, an output to the end node), when it removes that adapter
// again, and when it removes the chain's first adapter or the one in its middle (which moves the
// place in the order of every node after it). The host runs 64-frame blocks; the counters give the
// median and the 99th percentile per edit. The baselines, measured in the same run, are one 64-frame
// block processed through the same graph and the same edits with a rebuild over the whole graph.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <deque>
#include <memory>
#include <vector>

#include "bench/HostBuffers.h"
#include "bench/Percentiles.h"
#include "processing/Graph.h"
#include "processing/Janitor.h"
#include "processing/ProcessAdapter.h"
#include "processing/testing/GraphAccess.h"

namespace {

using namespace processing;
using benchkit::PassThrough;

constexpr std::uint32_t frames = 64;

class BenchHost : public IHostInfo {
public:
    float getSampleRate() override { return 48000.0f; }
    std::int32_t getBlockSize() override { return static_cast<std::int32_t>(frames); }
    tarsel::dsp::TimeInfo* getTimeInfo(std::uint32_t) override { return nullptr; }
    boost::signals2::connection addHostIOChangedListener(const HostIOListener&, const std::weak_ptr<void>&) override {
        return {};
    }
};

/// start -> chained pass-through adapters -> end: 2 + 3 per adapter nodes, at least `nodes`.
struct ChainGraph {
    std::shared_ptr<BenchHost> host = std::make_shared<BenchHost>();
    std::shared_ptr<Graph> graph = Graph::create(host);
    std::shared_ptr<ProcessorNode> last;
    std::deque<std::shared_ptr<PassThrough>> adapters;  // in the chain's order

    explicit ChainGraph(std::int64_t nodes) {
        auto j = graph->getJanitor();
        last = graph->getStartNode();
        for (std::int64_t i = 0; 2 + 3 * i < nodes; ++i) {
            auto a = makePObject<PassThrough>(host);
            adapters.push_back(a);
            j->addProcessAdapter(a);
            j->connect(last, a->getInputNode(0));
            last = a->getOutputNode(0);
        }
        j->connect(last, graph->getEndNode());
    }
};

double microseconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

/// One block through the chain, the same run's yardstick.
double blockMedian(ChainGraph& chain) {
    benchkit::HostBuffers io(frames);
    std::vector<double> times;
    for (int i = 0; i < 2000; ++i) {
        Frames input(io.in, frames);
        const auto begin = std::chrono::steady_clock::now();
        chain.graph->processBlock(&input, io.out, frames);
        times.push_back(microseconds(std::chrono::steady_clock::now() - begin));
    }
    return benchkit::percentile(times, 0.5);
}

enum class Edit { addAndWire, removal };
/// How the close rebuilds: from where the edit changed the order, or over the whole graph (as
/// every close did before; the same run's yardstick of what the update saves).
enum class Rebuild { update, full };

void timedEdits(benchmark::State& state, Edit timed, Rebuild rebuild) {
    ChainGraph chain(state.range(0));
    std::vector<double> times;
    auto prepare = [&] {
        if (rebuild == Rebuild::full) processing::testkit::GraphAccess::requestFullRebuild(*chain.graph);
    };
    for (auto _ : state) {
        auto a = makePObject<PassThrough>(chain.host);
        prepare();
        auto begin = std::chrono::steady_clock::now();
        {
            auto j = chain.graph->getJanitor();
            j->addProcessAdapter(a);
            j->connect(chain.last, a->getInputNode(0));
            j->connect(a->getOutputNode(0), chain.graph->getEndNode());
        }
        auto end = std::chrono::steady_clock::now();
        if (timed == Edit::addAndWire) {
            state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
            times.push_back(microseconds(end - begin));
        }
        prepare();
        begin = std::chrono::steady_clock::now();
        chain.graph->getJanitor()->removeProcessAdapter(a);
        end = std::chrono::steady_clock::now();
        if (timed == Edit::removal) {
            state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
            times.push_back(microseconds(end - begin));
        }
    }
    state.counters["nodes"] = static_cast<double>(chain.graph->getNumVertices());
    state.counters["lock_us_median"] = benchkit::percentile(times, 0.5);
    state.counters["lock_us_p99"] = benchkit::percentile(times, 0.99);
    state.counters["block_us_median"] = blockMedian(chain);
}

/// Where in the chain an adapter is removed.
enum class Place { first, middle };

/// The chain's first (or middle) adapter removed and the node before it wired to the one after it
/// (every later node moves in the order), then, untimed, an adapter appended at the chain's end, so
/// that the chain keeps its length.
void removeAChainsAdapter(benchmark::State& state, Place place, Rebuild rebuild) {
    ChainGraph chain(state.range(0));
    auto& g = *chain.graph;
    std::vector<double> times;
    for (auto _ : state) {
        const std::size_t at = place == Place::first ? 0 : chain.adapters.size() / 2;
        const auto gone = chain.adapters[at];
        const std::shared_ptr<ProcessorNode> before =
            at == 0 ? std::shared_ptr<ProcessorNode>(g.getStartNode()) : chain.adapters[at - 1]->getOutputNode(0);
        chain.adapters.erase(chain.adapters.begin() + static_cast<std::ptrdiff_t>(at));
        if (rebuild == Rebuild::full) processing::testkit::GraphAccess::requestFullRebuild(g);
        const auto begin = std::chrono::steady_clock::now();
        {
            auto j = g.getJanitor();
            j->removeProcessAdapter(gone);
            j->connect(before, chain.adapters[at]->getInputNode(0));
        }
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
        times.push_back(microseconds(end - begin));
        auto a = makePObject<PassThrough>(chain.host);
        auto j = g.getJanitor();
        j->removeConnection(chain.last, g.getEndNode());
        j->addProcessAdapter(a);
        j->connect(chain.last, a->getInputNode(0));
        j->connect(a->getOutputNode(0), g.getEndNode());
        chain.last = a->getOutputNode(0);
        chain.adapters.push_back(a);
    }
    state.counters["nodes"] = static_cast<double>(g.getNumVertices());
    state.counters["lock_us_median"] = benchkit::percentile(times, 0.5);
    state.counters["lock_us_p99"] = benchkit::percentile(times, 0.99);
    state.counters["block_us_median"] = blockMedian(chain);
}

void BM_AddOneAdapterAndWireIt(benchmark::State& state) { timedEdits(state, Edit::addAndWire, Rebuild::update); }
void BM_RemoveOneWiredAdapter(benchmark::State& state) { timedEdits(state, Edit::removal, Rebuild::update); }
void BM_RemoveTheChainsFirstAdapter(benchmark::State& state) {
    removeAChainsAdapter(state, Place::first, Rebuild::update);
}
void BM_RemoveTheChainsMiddleAdapter(benchmark::State& state) {
    removeAChainsAdapter(state, Place::middle, Rebuild::update);
}
void BM_AddOneAdapterAndWireItFullRebuild(benchmark::State& state) {
    timedEdits(state, Edit::addAndWire, Rebuild::full);
}
void BM_RemoveOneWiredAdapterFullRebuild(benchmark::State& state) { timedEdits(state, Edit::removal, Rebuild::full); }
void BM_RemoveTheChainsFirstAdapterFullRebuild(benchmark::State& state) {
    removeAChainsAdapter(state, Place::first, Rebuild::full);
}

/// The chain lengths, timed by hand (the edit alone, without making its adapter).
void chainLengths(benchmark::internal::Benchmark* b) {
    b->Arg(200)->Arg(1000)->Arg(4000)->UseManualTime()->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_AddOneAdapterAndWireIt)->Apply(chainLengths);
BENCHMARK(BM_RemoveOneWiredAdapter)->Apply(chainLengths);
BENCHMARK(BM_RemoveTheChainsFirstAdapter)->Apply(chainLengths);
BENCHMARK(BM_RemoveTheChainsMiddleAdapter)->Apply(chainLengths);
BENCHMARK(BM_AddOneAdapterAndWireItFullRebuild)->Apply(chainLengths);
BENCHMARK(BM_RemoveOneWiredAdapterFullRebuild)->Apply(chainLengths);
BENCHMARK(BM_RemoveTheChainsFirstAdapterFullRebuild)->Apply(chainLengths);

}  // namespace
