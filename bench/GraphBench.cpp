// The processing road's cost: a chain of 32 pass-through adapters and a 16-way fan-out, at
// blocks of 64, 512 and 4096 frames. Reports ns per adapter per block, the heap allocations
// after warm-up (a replaced operator new counts them; the figure must be 0), and the same run's
// memcpy baseline over buffers laid out as the graph's are, with the ratio graph / memcpy.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "com/kexError/DeadlockPolicy.h"
#include "processing/Frames.h"
#include "processing/Graph.h"
#include "processing/ProcessAdapter.h"
#include "processing/testing/GraphAccess.h"
#include "tarsel/com/testing/AllocationCounter.h"

TARSEL_COUNT_OPERATOR_NEW();

namespace {

using namespace processing;
using processing::testkit::GraphAccess;

class BenchHost : public IHostInfo {
public:
    explicit BenchHost(std::int32_t block) : block(block) {}
    float getSampleRate() override { return 48000.0f; }
    std::int32_t getBlockSize() override { return block; }
    tarsel::dsp::TimeInfo* getTimeInfo(std::uint32_t) override { return nullptr; }
    boost::signals2::connection addHostIOChangedListener(const HostIOListener&, const std::weak_ptr<void>&) override {
        return {};
    }

private:
    std::int32_t block;
};

/// Hands its input block on unchanged.
class PassThrough : public ProcessAdapter {
public:
    explicit PassThrough(const std::shared_ptr<IHostInfo>& host) : ProcessAdapter(host, 1, 1) {}
    void process(std::uint32_t n) override { outputNodes[0]->PushAndCopy(inputNodes[0]->popFrames(), n); }
};

/// The edit primitives, used the way the edit session uses them.
void connect(Graph& graph, const std::shared_ptr<ProcessorNode>& from, const std::shared_ptr<ProcessorNode>& to) {
    GraphAccess::addEdge(graph, from, to);
    from->setCopyBufferCount(from->getCopyBufferCount() + 1);
}

std::shared_ptr<PassThrough> addPassThrough(Graph& graph, const std::shared_ptr<IHostInfo>& host) {
    auto a = makePObject<PassThrough>(host);
    graph.addObject(a);
    for (const std::shared_ptr<ProcessorNode>& node : {std::static_pointer_cast<ProcessorNode>(a->getInputNode(0)),
                                                       std::static_pointer_cast<ProcessorNode>(a->getNode()),
                                                       std::static_pointer_cast<ProcessorNode>(a->getOutputNode(0))}) {
        graph.addObject(node);
        GraphAccess::addVertex(graph, node);
    }
    connect(graph, a->getInputNode(0), a->getNode());
    connect(graph, a->getNode(), a->getOutputNode(0));
    return a;
}

struct Setup {
    std::shared_ptr<IHostInfo> host;
    std::shared_ptr<Graph> graph;
    std::vector<std::shared_ptr<PassThrough>> adapters;
};

Setup makeChain(std::int32_t block, int length) {
    Setup s{std::make_shared<BenchHost>(block), nullptr, {}};
    s.graph = Graph::create(s.host);
    std::shared_ptr<ProcessorNode> previous = s.graph->getStartNode();
    for (int i = 0; i < length; ++i) {
        s.adapters.push_back(addPassThrough(*s.graph, s.host));
        connect(*s.graph, previous, s.adapters.back()->getInputNode(0));
        previous = s.adapters.back()->getOutputNode(0);
    }
    connect(*s.graph, previous, s.graph->getEndNode());
    GraphAccess::rebuildOrder(*s.graph);
    return s;
}

Setup makeFanOut(std::int32_t block, int width) {
    Setup s{std::make_shared<BenchHost>(block), nullptr, {}};
    s.graph = Graph::create(s.host);
    for (int i = 0; i < width; ++i) {
        s.adapters.push_back(addPassThrough(*s.graph, s.host));
        connect(*s.graph, s.graph->getStartNode(), s.adapters.back()->getInputNode(0));
        connect(*s.graph, s.adapters.back()->getOutputNode(0), s.graph->getEndNode());
    }
    GraphAccess::rebuildOrder(*s.graph);
    return s;
}

/// Stereo host buffers from the same allocator as the graph's blocks.
struct HostBuffers {
    explicit HostBuffers(std::uint32_t n) {
        for (int c = 0; c < 2; ++c) {
            in[c] = audioMemory::allocate(n);
            out[c] = audioMemory::allocate(n);
            for (std::uint32_t k = 0; k < n; ++k) in[c][k] = static_cast<float>(k % 97) * 0.01f;
        }
    }
    ~HostBuffers() {
        for (int c = 0; c < 2; ++c) {
            audioMemory::release(in[c]);
            audioMemory::release(out[c]);
        }
    }
    float* in[2];
    float* out[2];
};

/// ns to copy `copies` stereo blocks of n frames from the input to their own destinations.
double memcpyNs(std::uint32_t n, int copies, long iterations) {
    HostBuffers io(n);
    std::vector<float*> targets;
    for (int i = 0; i < 2 * copies; ++i) targets.push_back(audioMemory::allocate(n));
    auto begin = std::chrono::steady_clock::now();
    for (long it = 0; it < iterations; ++it) {
        for (int i = 0; i < copies; ++i) {
            std::memcpy(targets[2 * i], io.in[0], n * sizeof(float));
            std::memcpy(targets[2 * i + 1], io.in[1], n * sizeof(float));
        }
        benchmark::ClobberMemory();
    }
    double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - begin).count();
    for (float* t : targets) audioMemory::release(t);
    return ns / static_cast<double>(iterations);
}

void runGraph(benchmark::State& state, Setup setup, int copies) {
    const auto n = static_cast<std::uint32_t>(state.range(0));
    HostBuffers io(n);
    Graph& graph = *setup.graph;
    auto block = [&] {
        Frames input(io.in, n);
        graph.processBlock(&input, io.out, n);
    };
    for (int i = 0; i < 10; ++i) block();  // warm-up
    long before = tarsel::com::testing::allocationCounter::total();
    auto begin = std::chrono::steady_clock::now();
    for (auto _ : state) {
        block();
        benchmark::ClobberMemory();
    }
    double graphNs = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - begin).count() /
                     static_cast<double>(state.iterations());
    long allocations = tarsel::com::testing::allocationCounter::total() - before;
    double copyNs = memcpyNs(n, copies, std::max<long>(state.iterations(), 1000));
    state.counters["ns_per_adapter"] = graphNs / static_cast<double>(setup.adapters.size());
    state.counters["allocs_after_warmup"] = static_cast<double>(allocations);
    state.counters["memcpy_ns"] = copyNs;
    state.counters["graph_over_memcpy"] = graphNs / copyNs;
}

// The chain moves one stereo block from input to output: the baseline is one block copy.
void BM_Chain32(benchmark::State& state) {
    runGraph(state, makeChain(static_cast<std::int32_t>(state.range(0)), 32), 1);
}
// The fan-out hands every branch its own block: the baseline is 16 block copies.
void BM_FanOut16(benchmark::State& state) {
    runGraph(state, makeFanOut(static_cast<std::int32_t>(state.range(0)), 16), 16);
}

BENCHMARK(BM_Chain32)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_FanOut16)->Arg(64)->Arg(512)->Arg(4096);

}  // namespace
