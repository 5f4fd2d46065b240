// ctest-label: subsystem-2
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "com/kexError/DeadlockPolicy.h"
#include "com/kexError/KEXError.h"
#include "processing/Graph.h"
#include "processing/GraphIdleHandler.h"
#include "processing/IMidiEventProcessor.h"
#include "processing/parameter/Parameter.h"
#include "processing/testing/GraphAccess.h"
#include "processing/testing/GraphKit.h"
#include "tarsel/com/Exception.h"
#include "tarsel/com/testing/LockTimeouts.h"
#include "tarsel/dsp/MidiEvents.h"

namespace {

using namespace processing;
using namespace processing::testkit;

// Each test gets its own graph and host info. The host member is what keeps the host info alive:
// as HostInfoGoneOrMissing shows, the graph alone does not hold it, and a rebuild without it
// throws. So a test that drops host can no longer rebuild.
struct GraphFixture : ::testing::Test {
    std::shared_ptr<TestHostInfo> host = std::make_shared<TestHostInfo>();
    std::shared_ptr<Graph> graph = Graph::create(host);
    std::shared_ptr<ProcessorNode> start() { return graph->getStartNode(); }
    std::shared_ptr<ProcessorNode> end() { return graph->getEndNode(); }
    // Makes an adapter with the given pin counts and adds it to the graph without connecting it.
    // Until a test connects it on a path to the end node, it stays inactive and is left out of the
    // processing order.
    std::shared_ptr<TestAdapter> adapter(std::uint64_t in, std::uint64_t out, std::uint64_t latency = 0,
                                         float gain = 1.0f) {
        auto a = makePObject<TestAdapter>(host, in, out, latency, gain);
        addAdapter(*graph, a);
        return a;
    }
};

/// Two inputs summed into one output, delayed by its latency.
class SumAdapter : public ProcessAdapter {
public:
    SumAdapter(const std::shared_ptr<IHostInfo>& host, std::uint64_t latency)
        : ProcessAdapter(host, 2, 1), latency(latency) {}
    std::uint64_t getLatency() override { return latency; }
    // Pops both pins on every block, connected or not, so an unconnected pin must still supply a
    // block. The result is written into the block of the first pin, which is possible because each
    // sample pair is summed into the line before that sample is overwritten.
    void process(std::uint32_t n) override {
        Frames* a = inputNodes[0]->popFrames();
        Frames* b = inputNodes[1]->popFrames();
        for (int c = 0; c < 2; ++c)
            for (std::uint32_t k = 0; k < n; ++k) {
                line[c].push_back(a->getChannel(c)[k] + b->getChannel(c)[k]);
                // The line holds at most latency samples between frames. With latency 16 the first
                // 16 outputs are 0, then the 17th push makes the size 17 and the oldest sum goes
                // out. With latency 0 the sample just pushed is taken again at once.
                a->getChannel(c)[k] = line[c].size() > latency ? line[c].front() : 0.0f;
                if (line[c].size() > latency) line[c].pop_front();
            }
        outputNodes[0]->PushAndCopy(a, n);
    }

private:
    std::uint64_t latency;
    // One delay line for each channel, kept across blocks, so the delay may be longer than a block
    // and the block lengths may vary.
    std::deque<float> line[2];
};

TEST_F(GraphFixture, NewGraphHasFixedNodesAndHostParameters) {
    EXPECT_EQ(graph->getStartNode()->getVertex(), 0u);
    EXPECT_EQ(graph->getEndNode()->getVertex(), 1u);
    EXPECT_EQ(graph->getNode(0), graph->getStartNode());
    EXPECT_EQ(graph->getNumHostParameters(), 512u);
    // 512 host parameters plus the start and the end node make 514.
    EXPECT_EQ(graph->getObjects().size(), 514u);
    for (std::uint64_t i = 0; i < 512; ++i) {
        auto p = graph->getHostParameter(i);
        ASSERT_TRUE(p);
        // Names count from 1 and indices from 0, so index 511 carries the name "host par. 512". An
        // index past the end, up to the largest 64-bit value, gives null and throws nothing.
        ASSERT_EQ(p->getName(), "host par. " + std::to_string(i + 1));
        ASSERT_EQ(p->getIndex(), static_cast<std::int32_t>(i));
        ASSERT_TRUE(graph->contains(p));
        ASSERT_TRUE(p->isOwned());
    }
    EXPECT_EQ(graph->getHostParameter(511)->getName(), "host par. 512");
    EXPECT_EQ(graph->getHostParameter(512), nullptr);
    EXPECT_EQ(graph->getHostParameter(~0ull), nullptr);
    EXPECT_TRUE(graph->contains(graph->getStartNode()));
    EXPECT_EQ(graph->getSelf().lock(), graph);
    EXPECT_EQ(graph->getHostInfo(), host);
    EXPECT_EQ(graph->getNumProcessAdapters(), 0u);
}

// An object has at most one owning graph. Adding it again to its owner returns false, while adding
// it to a second graph throws. Only a removal by the owner frees it for another graph; a removal
// asked of any other graph returns false and changes nothing.
TEST_F(GraphFixture, MembershipAndOwnerLock) {
    auto node = makePObject<NOPNode>();
    EXPECT_FALSE(graph->addObject(nullptr));
    EXPECT_TRUE(graph->addObject(node));
    EXPECT_FALSE(graph->addObject(node));  // again: false, nothing thrown
    auto other = Graph::create(host);
    try {
        other->addObject(node);
        FAIL();
    } catch (const com::kexError::OwnerLock& e) {
        EXPECT_EQ(e.getMessage(), "Object owned by another Graph.");
    }
    EXPECT_FALSE(other->contains(node));
    EXPECT_FALSE(other->removeObject(node));
    EXPECT_TRUE(graph->removeObject(node));
    EXPECT_FALSE(node->isOwned());
    EXPECT_TRUE(other->addObject(node));
}

TEST(Graph, HostInfoGoneOrMissing) {
    // A graph built by its constructor alone has neither fixed nodes nor host parameters; those
    // are there after Graph::create. Without host info the sample rate and the block size throw
    // instead of giving a default.
    Graph empty;
    EXPECT_EQ(empty.getHostInfo(), nullptr);
    try {
        empty.getSampleRate();
        FAIL();
    } catch (const tarsel::com::exceptions::IllegalStateException& e) {
        EXPECT_STREQ(e.what(), "Hostinfo == NULL");
    }
    EXPECT_THROW(empty.getBlockSize(), tarsel::com::exceptions::IllegalStateException);
    EXPECT_EQ(empty.getStartNode(), nullptr);
    EXPECT_EQ(empty.getNumHostParameters(), 0u);

    auto host = std::make_shared<TestHostInfo>();
    auto graph = Graph::create(host);
    graph->setHostInfo(nullptr);  // ignored
    EXPECT_EQ(graph->getHostInfo(), host);
    connect(*graph, graph->getStartNode(), graph->getEndNode());
    EXPECT_TRUE(graph->isEndNodeActive());
    // This drops the last shared pointer to the host info, and the graph's own reference does not
    // keep it alive. The rebuild that follows fails, and it must leave an empty order and an
    // inactive end node, not the order from before.
    host.reset();
    EXPECT_THROW(GraphAccess::rebuildOrder(*graph), tarsel::com::exceptions::IllegalStateException);
    EXPECT_FALSE(graph->isEndNodeActive());  // nothing left to process
    EXPECT_TRUE(graph->getProcessingOrder().empty());
}

TEST_F(GraphFixture, AudioSetupTexts) {
    struct Case {
        std::int32_t block;
        float rate;
        const char* text;
    };
    // The second case has both values invalid and expects the block size text, which fixes the
    // order of the checks: block size first, then sample rate.
    for (Case c : {Case{0, 44100, "Invalid blockSize: 0"}, Case{-5, 0, "Invalid blockSize: -5"},
                   Case{64, 0, "Invalid sampleRate: 0"}, Case{64, -22050.5f, "Invalid sampleRate: -22050.5"}}) {
        host->blockSize = c.block;
        host->sampleRate = c.rate;
        try {
            graph->checkAudioSetup();
            FAIL() << c.text;
        } catch (const com::kexError::KEXError& e) {
            EXPECT_EQ(e.getMessage(), c.text);
            // The exception type has to match the text as well: a block size of 0 or less gives
            // InvalidBlockSize, and with a valid block size the fault is the sample rate's.
            EXPECT_EQ(c.block <= 0, dynamic_cast<const com::kexError::InvalidBlockSize*>(&e) != nullptr);
            EXPECT_EQ(c.block > 0, dynamic_cast<const com::kexError::InvalidSampleRate*>(&e) != nullptr);
        }
    }
    host->blockSize = 64;
    host->sampleRate = 48000;
    EXPECT_NO_THROW(graph->checkAudioSetup());
}

TEST_F(GraphFixture, UnconnectedGraphProcessesNothing) {
    GraphAccess::rebuildOrder(*graph);
    // The start node counts as active even with no edges, whereas the end node becomes active only
    // through a path that reaches it.
    EXPECT_TRUE(graph->getStartNode()->isActive());
    EXPECT_FALSE(graph->isEndNodeActive());
    EXPECT_TRUE(graph->getProcessingOrder().empty());
    EXPECT_EQ(graph->getDelay(), 0u);
    float l[4] = {9, 9, 9, 9}, r[4] = {9, 9, 9, 9}, *out[2] = {l, r};
    Frames input(4);
    // With no successor for the start node, the input must not be pushed: nothing would ever pop
    // it, and it would still lie on the stack when the next block came.
    GraphAccess::processStart(*graph, &input, 4);
    GraphAccess::processOrder(*graph, out, 4);
    EXPECT_EQ(l[0], 9.0f);  // the outputs are the caller's
    EXPECT_EQ(graph->getStartNode()->getFrameStackSize(), 0);
}

TEST_F(GraphFixture, DirectPathReturnsTheInput) {
    ASSERT_EQ(connect(*graph, start(), end()), 0);
    // The order holds only the end node. The start node is not part of it, because processStart
    // feeds the input in before the order runs.
    ASSERT_EQ(graph->getProcessingOrder(), std::vector<ProcessorNode*>{end().get()});
    EXPECT_EQ(graph->getDelay(), 0u);
    EXPECT_EQ(start()->getOutCount(), 1u);
    auto out = runRamp(*graph, {64, 17, 1, 64, 30}, 12);
    for (std::size_t t = 0; t < out[0].size(); ++t) {
        ASSERT_EQ(out[0][t], expectedRamp(t, 0, 1.0f)) << t;
        ASSERT_EQ(out[1][t], -expectedRamp(t, 0, 1.0f)) << t;
    }
    EXPECT_EQ(start()->getFrameStackSize(), 0);
    EXPECT_EQ(end()->getFrameStackSize(), 0);
}

TEST_F(GraphFixture, PathsOfDifferentLatencyMeetAlignedAtTheEnd) {
    auto x = adapter(1, 1, 64, 0.5f);
    ASSERT_EQ(connect(*graph, start(), end()), 0);
    ASSERT_EQ(connect(*graph, start(), x->getInputNode(0)), 0);
    ASSERT_EQ(connect(*graph, x->getOutputNode(0), end()), 0);
    // The graph's delay is that of its slowest path: max(0, 64) = 64. Some of the blocks below are
    // shorter than that, so the waiting samples of the direct path have to carry over from one
    // block to the next.
    EXPECT_EQ(graph->getDelay(), 64u);
    EXPECT_EQ(x->getNode()->getDelay(), 64u);
    // The direct path waits 64 samples in the end node's stream; X's output joins at once.
    auto out = runRamp(*graph, {64, 40, 64, 13}, 16);
    // The gain of 1.5 is the direct path at 1.0 plus the adapter's 0.5. A misaligned path would
    // add a different ramp position and fail at the first sample concerned.
    for (std::size_t t = 0; t < out[0].size(); ++t) ASSERT_EQ(out[0][t], expectedRamp(t, 64, 1.5f)) << t;
}

TEST_F(GraphFixture, NodeDelaysAddLatencyToTheLatestInput) {
    // One input of delay 5 into latency 10: 15. Inputs of delay 0 and 5 into latency 10: 15 too.
    auto five = adapter(1, 1, 5);
    auto ten = adapter(1, 1, 10);
    ASSERT_EQ(connect(*graph, start(), five->getInputNode(0)), 0);
    ASSERT_EQ(connect(*graph, five->getOutputNode(0), ten->getInputNode(0)), 0);
    ASSERT_EQ(connect(*graph, ten->getOutputNode(0), end()), 0);
    EXPECT_EQ(ten->getNode()->getDelay(), 15u);
    EXPECT_EQ(graph->getDelay(), 15u);
    ASSERT_EQ(connect(*graph, start(), ten->getInputNode(0)), 0);
    // The second edge brings an input of delay 0 to a pin that already has one of delay 5. The pin
    // takes the larger, so the direct input waits 5 samples and the adapter stays at 5 + 10 = 15.
    // Both inputs then arrive as one ramp of gain 2.
    EXPECT_EQ(ten->getInputNode(0)->getDelay(), 5u);
    EXPECT_EQ(ten->getNode()->getDelay(), 15u);
    auto out = runRamp(*graph, {64}, 6);
    for (std::size_t t = 0; t < out[0].size(); ++t) ASSERT_EQ(out[0][t], expectedRamp(t, 15, 2.0f)) << t;
}

TEST_F(GraphFixture, AdapterPinsAreAlignedBeforeItsLatency) {
    // start -> pin 1 of S directly, and through X (latency 8) to pin 2; S adds 16 and sums;
    // start -> end as well. Everything must meet at 24 samples.
    auto x = adapter(1, 1, 8);
    auto sum = makePObject<SumAdapter>(host, 16);
    addAdapter(*graph, sum);
    ASSERT_EQ(connect(*graph, start(), sum->getInputNode(0)), 0);
    ASSERT_EQ(connect(*graph, start(), x->getInputNode(0)), 0);
    ASSERT_EQ(connect(*graph, x->getOutputNode(0), sum->getInputNode(1)), 0);
    ASSERT_EQ(connect(*graph, sum->getOutputNode(0), end()), 0);
    ASSERT_EQ(connect(*graph, start(), end()), 0);
    // The input delay is the largest among the pins, max(0, 8) = 8, so pin 1 waits 8 samples. The
    // adapter's own latency comes on top: 8 + 16 = 24, and the direct path to the end waits all
    // 24. The sum counts twice and the direct path once, hence the gain of 3.
    EXPECT_EQ(sum->getNode()->getInputDelay(), 8u);
    EXPECT_EQ(sum->getNode()->getDelay(), 24u);
    EXPECT_EQ(graph->getDelay(), 24u);
    EXPECT_EQ(start()->getOutCount(), 3u);
    auto out = runRamp(*graph, {64, 33}, 10);
    for (std::size_t t = 0; t < out[0].size(); ++t) ASSERT_EQ(out[0][t], expectedRamp(t, 24, 3.0f)) << t;
}

TEST_F(GraphFixture, AdapterPinsWithoutDelayAreGathered) {
    // Only the first pin gets an edge here, yet SumAdapter pops both. The expected gain of 1 shows
    // that the unconnected pin supplies a block that adds nothing.
    auto sum = makePObject<SumAdapter>(host, 0);
    addAdapter(*graph, sum);
    ASSERT_EQ(connect(*graph, start(), sum->getInputNode(0)), 0);
    ASSERT_EQ(connect(*graph, sum->getOutputNode(0), end()), 0);
    EXPECT_EQ(graph->getDelay(), 0u);
    auto out = runRamp(*graph, {64}, 3);  // pin 2 is silent
    for (std::size_t t = 0; t < out[0].size(); ++t) ASSERT_EQ(out[0][t], expectedRamp(t, 0, 1.0f)) << t;
}

TEST_F(GraphFixture, FanOutGivesEverySuccessorItsOwnBlock) {
    std::vector<std::shared_ptr<TestAdapter>> xs;
    // The gains add up to 1 + 2 + 4 = 7, and no other subset gives that sum, so a lost branch
    // shows. If one block were scaled by each adapter in turn, the branches would carry 1, 2 and
    // 8, which makes 11.
    for (float gain : {1.0f, 2.0f, 4.0f}) {
        xs.push_back(adapter(1, 1, 0, gain));
        ASSERT_EQ(connect(*graph, start(), xs.back()->getInputNode(0)), 0);
        ASSERT_EQ(connect(*graph, xs.back()->getOutputNode(0), end()), 0);
    }
    EXPECT_EQ(start()->getOutCount(), 3u);
    // Each adapter scales its block in place: a shared block would compound the gains.
    auto out = runRamp(*graph, {64, 20}, 5);
    for (std::size_t t = 0; t < out[0].size(); ++t) ASSERT_EQ(out[0][t], expectedRamp(t, 0, 7.0f)) << t;

    // The first successor in the order takes the last copy, the third the host's block itself.
    std::vector<float> inL(64), inR(64);
    float* in[2] = {inL.data(), inR.data()};
    Frames input(in, 64);
    // Only the start step runs here, so the three blocks stay on the start node's stack for the
    // test to pop by hand. Three successors need just two copy buffers, since the host's block
    // serves as the third.
    GraphAccess::processStart(*graph, &input, 64);
    const auto& order = graph->getProcessingOrder();
    std::vector<ProcessorNode*> firstPins;
    for (ProcessorNode* node : order)
        for (auto& x : xs)
            if (node == x->getInputNode(0).get()) firstPins.push_back(node);
    ASSERT_EQ(firstPins.size(), 3u);
    // The stack gives back the last block pushed first: copy 1, then copy 0, then the input. The
    // host's block is therefore handed out only when no other successor still has a block to
    // fetch.
    EXPECT_EQ(start()->popFrames(), start()->getCopyBuffers()[1].get());
    EXPECT_EQ(start()->popFrames(), start()->getCopyBuffers()[0].get());
    EXPECT_EQ(start()->popFrames(), &input);
}

TEST_F(GraphFixture, InactiveBranchesAreSkipped) {
    auto used = adapter(1, 1);
    auto deadEnd = adapter(1, 1);  // its output leads nowhere
    auto pinless = adapter(0, 0);  // no pins at all
    auto twoOut = adapter(1, 2);   // only output 1 leads to the end
    ASSERT_EQ(connect(*graph, start(), used->getInputNode(0)), 0);
    ASSERT_EQ(connect(*graph, used->getOutputNode(0), end()), 0);
    ASSERT_EQ(connect(*graph, start(), deadEnd->getInputNode(0)), 0);
    ASSERT_EQ(connect(*graph, start(), twoOut->getInputNode(0)), 0);
    ASSERT_EQ(connect(*graph, twoOut->getOutputNode(0), end()), 0);
    EXPECT_FALSE(deadEnd->getNode()->isActive());
    EXPECT_FALSE(deadEnd->getInputNode(0)->isActive());
    EXPECT_FALSE(pinless->getNode()->isActive());
    EXPECT_FALSE(twoOut->getOutputNode(1)->isActive());
    // Two, not three: the edge to the dead end is not counted. A block pushed for an inactive
    // successor would never be popped and would remain on the stack.
    EXPECT_EQ(start()->getOutCount(), 2u);
    for (ProcessorNode* node : graph->getProcessingOrder()) EXPECT_TRUE(node->isActive());
    auto out = runRamp(*graph, {64}, 4);
    // One call for each of the four blocks. The adapter with two outputs runs because one of them
    // leads to the end, though its other output is inactive. The count of adapters further down
    // still includes all four, active or not.
    EXPECT_EQ(used->calls, 4);
    EXPECT_EQ(twoOut->calls, 4);
    EXPECT_EQ(deadEnd->calls, 0);
    EXPECT_EQ(pinless->calls, 0);
    for (std::size_t t = 0; t < out[0].size(); ++t) ASSERT_EQ(out[0][t], expectedRamp(t, 0, 2.0f)) << t;
    EXPECT_EQ(graph->getNumProcessAdapters(), 4u);
}

TEST_F(GraphFixture, CyclesAreRefusedAndTheEdgeUndone) {
    auto a = makePObject<NOPNode>("a");
    auto b = makePObject<NOPNode>("b");
    addNode(*graph, a);
    addNode(*graph, b);
    ASSERT_EQ(connect(*graph, start(), a), 0);
    ASSERT_EQ(connect(*graph, a, b), 0);
    ASSERT_EQ(connect(*graph, b, end()), 0);
    // b to a would close the loop a, b, a. connect answers 1 for a refusal and 0 for success, and
    // a refused edge must be gone again afterwards, or the next rebuild would find the cycle.
    EXPECT_EQ(connect(*graph, b, a), 1);
    EXPECT_FALSE(graph->findEdge(b, a));
    // b still has its one edge to the end node, so its number of copy buffers must be back at 1
    // after the refused second edge.
    EXPECT_EQ(b->getCopyBufferCount(), 1u);
    EXPECT_EQ(connect(*graph, a, a), 1);
    EXPECT_FALSE(graph->findEdge(a, a));
    EXPECT_EQ(connect(*graph, a, b), 1);  // already there
    GraphAccess::rebuildOrder(*graph);
    EXPECT_FALSE(graph->isCycleFound());
    EXPECT_EQ(graph->getProcessingOrder(), (std::vector<ProcessorNode*>{a.get(), b.get(), end().get()}));
    auto stranger = makePObject<NOPNode>();
    EXPECT_EQ(connect(*graph, a, stranger), 1);  // not in the graph

    // Removing a vertex renumbers the rest.
    GraphAccess::removeVertex(*graph, a);
    graph->removeObject(a);
    GraphAccess::rebuildOrder(*graph);
    // Vertex numbers are positions in the graph, so after a removal each remaining node must know
    // its new number. A number kept from before the removal may name another node or none.
    for (std::uint64_t v = 0; v < graph->getNumVertices(); ++v) EXPECT_EQ(graph->getNode(v)->getVertex(), v);
    EXPECT_FALSE(graph->isEndNodeActive() && graph->getStartNode()->getOutCount() > 0);
}

TEST_F(GraphFixture, ABlockThatFailedLeavesNothingBehind) {
    // A processor that throws, or one that pushes nothing so that the end node's pop fails
    // after it summed the direct path: either way the next block must be exactly right.
    struct Faulty : TestAdapter {
        using TestAdapter::TestAdapter;
        // In mode throws the adapter fails before it pops its pin, so its input block is left on a
        // stack. In mode silent it takes its input but pushes nothing, so the failure comes later,
        // at the end node. The two modes thus leave different remains to clear.
        enum { fine, throws, silent } mode = fine;
        void process(std::uint32_t n) override {
            if (mode == throws) throw std::runtime_error("processor failed");
            if (mode == silent) {
                inputNodes[0]->popFrames();
                return;
            }
            TestAdapter::process(n);
        }
    };
    auto bad = makePObject<Faulty>(host, 1, 1, 0, 1.0f);
    addAdapter(*graph, bad);
    ASSERT_EQ(connect(*graph, start(), end()), 0);
    ASSERT_EQ(connect(*graph, start(), bad->getInputNode(0)), 0);
    ASSERT_EQ(connect(*graph, bad->getOutputNode(0), end()), 0);
    for (auto mode : {Faulty::throws, Faulty::silent}) {
        // Two good blocks come before each fault, so that it hits a graph that is already running,
        // and the second fault does not start from the state of the first.
        bad->mode = Faulty::fine;
        runRamp(*graph, {64}, 2);
        bad->mode = mode;
        EXPECT_ANY_THROW(runRamp(*graph, {64}, 1));
        // Stacks must be empty after the exception reached the caller. A block left over would
        // shift the pops of the next run, and a successor would get old or foreign samples.
        EXPECT_EQ(start()->getFrameStackSize(), 0);
        for (ProcessorNode* node : graph->getProcessingOrder()) EXPECT_EQ(node->getFrameStackSize(), 0);
        bad->mode = Faulty::fine;
        auto out = runRamp(*graph, {64}, 2);
        for (std::size_t t = 0; t < out[0].size(); ++t) ASSERT_EQ(out[0][t], expectedRamp(t, 0, 2.0f)) << t;
    }
}

TEST_F(GraphFixture, BlocksLongerThanTheBlockSizeAreRefused) {
    ASSERT_EQ(connect(*graph, start(), end()), 0);
    // The buffers are longer than any length passed here, so the refusal of 65 rests on the
    // graph's block size and not on the size of the vectors. The 64 afterwards shows that a
    // refused block leaves the graph usable.
    std::vector<float> l(128), r(128), ol(128), orr(128);
    try {
        runBlock(*graph, l, r, ol, orr, 65);
        FAIL();
    } catch (const com::kexError::InvalidBlockSize& e) {
        EXPECT_EQ(e.getMessage(), "Invalid blockSize: 65");
    }
    EXPECT_NO_THROW(runBlock(*graph, l, r, ol, orr, 64));
}

// ---------------------------------------------------------------------------------------------
// Latency changes, delay events and graph tasks (these wait for the 100 ms task timer).

TEST_F(GraphFixture, ProcessDelayChangeRebuildsAndAnnouncesTheNewDelay) {
    auto x = adapter(1, 1);
    ASSERT_EQ(connect(*graph, start(), x->getInputNode(0)), 0);
    ASSERT_EQ(connect(*graph, x->getOutputNode(0), end()), 0);
    // The listener is called from the timer thread while this thread polls, so both take this lock
    // to reach the list.
    std::mutex seenLock;
    std::vector<std::uint64_t> seen;
    graph->addEventListener([&](void* sender, const GraphDelayChanged& e) {
        EXPECT_EQ(sender, graph.get());
        std::lock_guard<std::mutex> guard(seenLock);
        seen.push_back(e.delay);
    });
    // Names that only begin like "process delay" change nothing.
    for (const char* name : {"process dela", "process delays", "Process delay"})
        x->PropertySender::notifyListeners(x.get(), tarsel::com::events::PropertyChanged(name, 0, 1));
    EXPECT_EQ(graph->getIdleHandler()->getPendingCount(), 0u);

    x->announceLatency(64);
    x->announceLatency(64);  // a second request before the rebuild ran is covered by it
    // Two announcements leave one pending task, because the rebuild reads the latency when it runs
    // and so covers both.
    EXPECT_EQ(graph->getIdleHandler()->getPendingCount(), 1u);
    ASSERT_TRUE(waitFor([&] {
        std::lock_guard<std::mutex> guard(seenLock);
        return !seen.empty();
    }));
    EXPECT_EQ(graph->getDelay(), 64u);
    ASSERT_TRUE(waitFor([&] { return graph->getIdleHandler()->getPendingCount() == 0; }));
    // Waits longer than one timer interval after the queue ran empty, so that a second,
    // superfluous event would have arrived before the list is compared with its single entry.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    std::lock_guard<std::mutex> guard(seenLock);
    EXPECT_EQ(seen, std::vector<std::uint64_t>{64});
}

TEST_F(GraphFixture, ARebuildThatKeepsTheDelaySendsNothing) {
    ASSERT_EQ(connect(*graph, start(), end()), 0);
    std::atomic<int> events{0};
    graph->addEventListener([&](void*, const GraphDelayChanged&) { ++events; });
    GraphAccess::rebuildOrder(*graph);
    // An event is delivered by a posted task, so an empty queue already shows that none is on its
    // way; the counter alone could be read too early.
    EXPECT_EQ(graph->getIdleHandler()->getPendingCount(), 0u);
    EXPECT_EQ(events.load(), 0);
}

TEST(GraphTasks, DestroyingTheGraphDropsItsDelayEvent) {
    auto host = std::make_shared<TestHostInfo>();
    auto graph = Graph::create(host);
    auto x = makePObject<TestAdapter>(host, 1, 1, 10);
    addAdapter(*graph, x);
    std::atomic<int> events{0};
    graph->addEventListener([&](void*, const GraphDelayChanged&) { ++events; });
    connect(*graph, graph->getStartNode(), x->getInputNode(0));
    connect(*graph, x->getOutputNode(0), graph->getEndNode());  // the delay becomes 10: a task is queued
    // The test holds the handler itself, so the queue and its timer outlive the graph. The queued
    // task must then find the graph gone and do nothing.
    auto handler = graph->getIdleHandler();
    ASSERT_EQ(handler->getPendingCount(), 1u);
    graph.reset();
    // Long enough for two intervals of 100 ms, so the queued task had its turn before the counter
    // is read.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    EXPECT_EQ(events.load(), 0);
}

TEST(GraphTasks, TasksRunOnceInOrderOnTheTimerThreadAndSurviveFailures) {
    // The temporary graph is destroyed at the end of this statement, and everything below runs on
    // the handler alone.
    auto handler = Graph().getIdleHandler();  // the handler outlives the graph that made it
    std::mutex lock;
    std::vector<std::string> ran;
    std::thread::id poster = std::this_thread::get_id();
    std::atomic<bool> otherThread{true};
    auto record = [&](const std::string& name) {
        if (std::this_thread::get_id() == poster) otherThread = false;
        std::lock_guard<std::mutex> guard(lock);
        ran.push_back(name);
    };
    auto begun = std::chrono::steady_clock::now();
    handler->post([&] { record("a"); });
    // The exception must stay inside this one task: b and c, posted behind it, still have to run,
    // and the timer has to go on.
    handler->post([&] { throw std::runtime_error("task failed on purpose"); });
    handler->post([&] { record("b"); });
    handler->post([&] {
        record("c");
        handler->post([&] { record("d"); });  // a task may post: it runs one interval later
    });
    EXPECT_EQ(handler->getPendingCount(), 4u);
    ASSERT_TRUE(waitFor([&] {
        std::lock_guard<std::mutex> guard(lock);
        return ran.size() == 4;
    }));
    // The first four tasks run after about 100 ms and d one interval later, after about 200 ms.
    // The limit of 150 ms lies between, so it fails if d ran in the same pass as the task that
    // posted it.
    EXPECT_GE(std::chrono::steady_clock::now() - begun, std::chrono::milliseconds(150));
    EXPECT_TRUE(otherThread.load());
    ASSERT_TRUE(waitFor([&] { return handler->getPendingCount() == 0; }));
    // The timer stops once nothing is queued. The sleep after this check leaves time for a task
    // run twice to show in the list.
    EXPECT_FALSE(handler->getTimer()->isRunning());
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    std::lock_guard<std::mutex> guard(lock);
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b", "c", "d"}));
}

// ---------------------------------------------------------------------------------------------
// MIDI.

class MidiRecorder : public ProcessAdapter, public IMidiEventProcessor {
public:
    // Without pins the adapter takes no part in the processing order, so what it records can come
    // only through processMidiEvents.
    explicit MidiRecorder(const std::shared_ptr<IHostInfo>& host) : ProcessAdapter(host, 0, 0) {}
    void process(std::uint32_t) override {}
    void processMidiEvents(tarsel::dsp::IMidiEvents* events) override {
        received.fetch_add(1);
        last = events;
    }
    boost::signals2::connection addMidiEventListener(const MidiEventListener& listener) override {
        return output.connect(listener);
    }
    boost::signals2::connection addTrackedMidiEventListener(const MidiEventListener& listener,
                                                            const std::weak_ptr<void>& owner) override {
        decltype(output)::slot_type slot(listener);
        // Ties the slot to the owner's lifetime: once the owner has expired, the signal no longer
        // calls the listener, even if nobody disconnected it.
        slot.track_foreign(owner);
        return output.connect(slot);
    }
    // Passes itself as the sender, which is how the graph can leave it out when it forwards the
    // events to the other MIDI objects.
    void send(tarsel::dsp::IMidiEvents* events) { output(this, events); }

    // Both fields are atomic because a broadcast may write them on one thread while a test reads
    // them on another.
    std::atomic<int> received{0};
    std::atomic<tarsel::dsp::IMidiEvents*> last{nullptr};

private:
    boost::signals2::signal<void(void*, tarsel::dsp::IMidiEvents* const&)> output;
};

TEST_F(GraphFixture, MidiReachesEveryMidiObjectAndForwardingSkipsTheSender) {
    auto a = makePObject<MidiRecorder>(host);
    auto b = makePObject<MidiRecorder>(host);
    auto c = makePObject<MidiRecorder>(host);
    for (auto& m : {a, b, c}) addAdapter(*graph, m);
    tarsel::dsp::DefaultMidiEvents events;
    graph->broadcastMidi(&events);
    for (auto& m : {a, b, c}) {
        EXPECT_EQ(m->received.load(), 1);
        EXPECT_EQ(m->last.load(), &events);
    }
    // The events go from a through the graph to the others, so b and c rise from 1 to 2 while a
    // stays at 1. Coming back to a, they would be an echo of its own output.
    a->send(&events);
    EXPECT_EQ(a->received.load(), 1);
    EXPECT_EQ(b->received.load(), 2);
    EXPECT_EQ(c->received.load(), 2);

    graph->removeObject(b);
    graph->broadcastMidi(&events);
    EXPECT_EQ(b->received.load(), 2);
    EXPECT_EQ(c->received.load(), 3);
}

TEST_F(GraphFixture, MidiBroadcastWhileTheObjectListChanges) {
    // The broadcast walks a published list while another thread adds and removes MIDI objects.
    std::vector<std::shared_ptr<MidiRecorder>> pool;
    for (int i = 0; i < 8; ++i) pool.push_back(makePObject<MidiRecorder>(host));
    std::atomic<bool> stop{false};
    tarsel::dsp::DefaultMidiEvents events;
    std::thread audio([&] {
        while (!stop.load()) graph->broadcastMidi(&events);
    });
    for (int round = 0; round < 200; ++round) {
        auto& m = pool[round % pool.size()];
        // Only this thread changes the membership, so the answer still holds when the object is
        // added or removed. With 200 rounds over 8 objects each is toggled 25 times, 13 times in
        // and 12 times out, and ends up inside.
        if (graph->contains(m)) {
            graph->removeObject(m);
        } else {
            graph->addObject(m);
        }
    }
    // Every object was toggled an odd number of times, so all are members now: the broadcasts
    // must reach them, however late a loaded machine lets the audio thread run.
    auto received = [&] {
        int total = 0;
        for (auto& m : pool) total += m->received.load();
        return total;
    };
    // The deadline turns a broadcast that never arrives into a failed check below instead of a
    // test that hangs.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (received() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    stop = true;
    audio.join();
    EXPECT_GT(received(), 0);
}

// ---------------------------------------------------------------------------------------------
// The processing lock.

TEST(ProcessingMutex, AnotherThreadMayReleaseIt) {
    ProcessingMutex mutex;
    mutex.lock();
    EXPECT_FALSE(mutex.try_lock());
    // A std::mutex may be unlocked only by the thread that locked it. This lock has no such rule,
    // and the try_lock above, made by the thread that already holds it, simply returns false.
    std::thread([&] { mutex.unlock(); }).join();
    EXPECT_TRUE(mutex.try_lock());
    std::atomic<bool> had{false};
    std::thread waiter([&] {
        mutex.lock();  // waits until the main thread lets go
        had = true;
        mutex.unlock();
    });
    // Gives the waiter time to reach its lock call. If it starts later than this, the check still
    // holds, since the flag cannot be set before the unlock below.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(had.load());
    mutex.unlock();
    waiter.join();
    EXPECT_TRUE(had.load());
}

TEST(ProcessingMutex, GuardedLockGivesUpWithTheDeadlockException) {
    ProcessingMutex mutex;
    mutex.lock();
    {
        // Shortens the lock timeouts until the end of this block, so that the wait below gives up
        // after 20 ms. The block ends before the second attempt, which therefore runs with the
        // usual timeout.
        const tarsel::com::testing::ShortLockTimeouts shortLocks(std::chrono::milliseconds(20));
        try {
            TARSEL_TIMED_LOCK(lock, mutex, tarsel::com::lockTimeouts::tenSeconds, ::com::LockFailure::Plugin);
            ADD_FAILURE() << "the lock was taken while held";
        } catch (const com::kexError::DeadlockException& e) {
            EXPECT_EQ(e.getMessage(), "DeadlockException.");
        }
    }
    mutex.unlock();
    // The earlier timeout must leave the mutex usable: once released it can be taken again, and
    // the guard then holds it until the end of the test.
    TARSEL_TIMED_LOCK(lock, mutex, tarsel::com::lockTimeouts::tenSeconds, ::com::LockFailure::Plugin);
    EXPECT_TRUE(mutex.isHeld());
}

TEST_F(GraphFixture, BlocksAndLatencyRebuildsFromOtherThreads) {
    // The audio thread processes while adapters announce new latencies; the rebuild tasks run on
    // the timer thread under the processing lock. Every block must stay whole.
    auto x = adapter(1, 1);
    ASSERT_EQ(connect(*graph, start(), x->getInputNode(0)), 0);
    ASSERT_EQ(connect(*graph, x->getOutputNode(0), end()), 0);
    ASSERT_EQ(connect(*graph, start(), end()), 0);
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        std::vector<float> l(64, 1.0f), r(64, 1.0f), ol(64), orr(64);
        while (!stop.load()) runBlock(*graph, l, r, ol, orr, 64);
    });
    // The latency is read by the rebuild on the timer thread: the adapter's field is plain, so
    // it changes only between rebuilds here.
    x->announceLatency(0);
    // The audio thread is still running blocks here, so the rebuild has to get the processing lock
    // between two of them. Stopping the audio first would leave nothing to compete with.
    ASSERT_TRUE(waitFor([&] { return graph->getIdleHandler()->getPendingCount() == 0; }));
    stop = true;
    audio.join();
    EXPECT_EQ(graph->getDelay(), 0u);
}

}  // namespace
