// The worst stall a user can hear from an edit: how long an edit session holds the processing
// lock (every block waits that long) when it adds one adapter to a graph of 200 nodes, alone or
// wired into the chain. The time runs from the session's opening (the lock is taken) to the end
// of its close (rebuild done, lock released). Reported per edit; the removal that undoes each
// edit is not timed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "processing/Graph.h"
#include "processing/Janitor.h"
#include "processing/ProcessAdapter.h"

namespace {

using namespace processing;

class BenchHost : public IHostInfo {
public:
    float getSampleRate() override { return 48000.0f; }
    std::int32_t getBlockSize() override { return 512; }
    tarsel::dsp::TimeInfo* getTimeInfo(std::uint32_t) override { return nullptr; }
    boost::signals2::connection addHostIOChangedListener(const HostIOListener&, const std::weak_ptr<void>&) override {
        return {};
    }
};

class PassThrough : public ProcessAdapter {
public:
    explicit PassThrough(const std::shared_ptr<IHostInfo>& host) : ProcessAdapter(host, 1, 1) {}
    void process(std::uint32_t n) override { outputNodes[0]->PushAndCopy(inputNodes[0]->popFrames(), n); }
};

/// start -> 66 chained pass-through adapters -> end: 2 + 66 * 3 = 200 nodes.
struct ChainGraph {
    std::shared_ptr<BenchHost> host = std::make_shared<BenchHost>();
    std::shared_ptr<Graph> graph = Graph::create(host);
    std::shared_ptr<ProcessorNode> last;

    ChainGraph() {
        auto j = graph->getJanitor();
        last = graph->getStartNode();
        for (int i = 0; i < 66; ++i) {
            auto a = makePObject<PassThrough>(host);
            j->addProcessAdapter(a);
            j->connect(last, a->getInputNode(0));
            last = a->getOutputNode(0);
        }
        j->connect(last, graph->getEndNode());
    }
    std::size_t nodes() { return graph->getNumVertices(); }
};

void timedEdits(benchmark::State& state, bool wire) {
    ChainGraph chain;
    if (chain.nodes() != 200) state.SkipWithError("the graph does not have 200 nodes");
    for (auto _ : state) {
        auto a = makePObject<PassThrough>(chain.host);
        const auto begin = std::chrono::steady_clock::now();
        {
            auto j = chain.graph->getJanitor();
            j->addProcessAdapter(a);
            if (wire) {
                j->connect(chain.last, a->getInputNode(0));
                j->connect(a->getOutputNode(0), chain.graph->getEndNode());
            }
        }
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
        chain.graph->getJanitor()->removeProcessAdapter(a);
    }
}

void BM_AddOneAdapter(benchmark::State& state) { timedEdits(state, false); }
void BM_AddOneAdapterAndWireIt(benchmark::State& state) { timedEdits(state, true); }

BENCHMARK(BM_AddOneAdapter)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AddOneAdapterAndWireIt)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
