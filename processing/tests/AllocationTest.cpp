// ctest-label: subsystem-2
// Counts the heap allocations of the processing road after warm-up: there must be none. The
// replaced operator new counts only on the thread that asked for counting.
#include <gtest/gtest.h>

#include "processing/testing/GraphKit.h"
#include "tarsel/com/testing/AllocationCounter.h"

TARSEL_COUNT_OPERATOR_NEW();

namespace {

using namespace processing;
using namespace processing::testkit;

/// Passes its input on unchanged, as cheaply as an adapter can.
class PassThrough : public ProcessAdapter {
public:
    PassThrough(const std::shared_ptr<IHostInfo>& host, std::uint64_t in, std::uint64_t out, std::uint64_t latency = 0)
        : ProcessAdapter(host, in, out), latency(latency) {}
    std::uint64_t getLatency() override { return latency; }
    std::uint64_t latency;
    void process(std::uint32_t n) override {
        Frames* block = inputNodes[0]->popFrames();
        for (std::size_t i = 1; i < inputNodes.size(); ++i) inputNodes[i]->popFrames();
        outputNodes[0]->PushAndCopy(block, n);
    }
};

long allocationsOver(Graph& graph, std::uint32_t n, int blocks, const std::vector<std::uint32_t>& lengths) {
    std::vector<float> inL(n, 0.5f), inR(n, 0.25f), outL(n), outR(n);
    for (int b = 0; b < 3; ++b) runBlock(graph, inL, inR, outL, outR, n);  // warm-up
    return tarsel::com::testing::allocationCounter::countOnThisThread([&] {
        for (int b = 0; b < blocks; ++b) runBlock(graph, inL, inR, outL, outR, lengths[b % lengths.size()]);
    });
}

TEST(Allocation, TheProcessingRoadAllocatesNothingAfterWarmUp) {
    auto host = std::make_shared<TestHostInfo>();
    host->blockSize = 512;
    auto graph = Graph::create(host);
    std::shared_ptr<ProcessorNode> previous = graph->getStartNode();
    for (int i = 0; i < 8; ++i) {  // a chain
        auto a = makePObject<PassThrough>(host, 1, 1);
        addAdapter(*graph, a);
        connect(*graph, previous, a->getInputNode(0));
        previous = a->getOutputNode(0);
    }
    connect(*graph, previous, graph->getEndNode());
    for (int i = 0; i < 4; ++i) {  // a fan-out with latencies, summed at the end node
        auto a = makePObject<PassThrough>(host, 1, 1, 16 * i);
        addAdapter(*graph, a);
        connect(*graph, graph->getStartNode(), a->getInputNode(0));
        connect(*graph, a->getOutputNode(0), graph->getEndNode());
    }
    auto sum = makePObject<PassThrough>(host, 2, 1);  // two pins through their streams
    addAdapter(*graph, sum);
    auto late = makePObject<PassThrough>(host, 1, 1, 8);
    addAdapter(*graph, late);
    connect(*graph, graph->getStartNode(), sum->getInputNode(0));
    connect(*graph, graph->getStartNode(), late->getInputNode(0));
    connect(*graph, late->getOutputNode(0), sum->getInputNode(1));
    connect(*graph, sum->getOutputNode(0), graph->getEndNode());
    ASSERT_TRUE(graph->isEndNodeActive());
    // Shorter host blocks than the block size, too.
    EXPECT_EQ(allocationsOver(*graph, 512, 50, {512, 100, 512, 1}), 0);
}

}  // namespace
