// ctest-label: subsystem-2
// What a user hears while the circuit is edited: delayed audio in flight survives an edit that
// does not change its delay, no block goes silent while another thread edits, and a session of
// many edits rebuilds the order once.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "processing/Graph.h"
#include "processing/Janitor.h"
#include "processing/testing/GraphAccess.h"
#include "processing/testing/GraphKit.h"

namespace {

using namespace processing;
using namespace processing::testkit;
using namespace std::chrono_literals;

/// Plays `blocks` blocks of 64 samples of the ramp that runs on from sample `t`, appending both
/// output channels to `out`.
void play(Graph& graph, int blocks, std::uint64_t& t, std::vector<std::vector<float>>& out) {
    constexpr std::uint32_t n = 64;
    // Keeps what earlier calls appended, so a test can play, edit and play on into the same
    // vectors.
    out.resize(2);
    // t belongs to the caller and moves on by 64 per block, so the next call continues the ramp
    // without a jump.
    for (int b = 0; b < blocks; ++b, t += n) {
        // The outputs start at 99, so samples the graph does not write show up as wrong instead of
        // passing for silence. The inputs are made anew for each block because the graph may work
        // in them.
        std::vector<float> inL(n), inR(n), outL(n, 99.0f), outR(n, 99.0f);
        float* in[2] = {inL.data(), inR.data()};
        ramp(in, n, t);
        runBlock(graph, inL, inR, outL, outR, n);
        out[0].insert(out[0].end(), outL.begin(), outL.end());
        out[1].insert(out[1].end(), outR.begin(), outR.end());
    }
}

struct EditSound : ::testing::Test {
    std::shared_ptr<TestHostInfo> host = std::make_shared<TestHostInfo>();

    /// start -> end, and start -> a node of 48 samples' latency -> mixer <- start, mixer -> end:
    /// the end node and the mixer both align a direct path to a delayed one.
    struct Circuit {
        std::shared_ptr<Graph> graph;
        std::shared_ptr<TestAdapter> delayed;
        std::shared_ptr<NOPNode> mixer;
    };
    // Uses EXPECT because ASSERT returns without a value and does not compile in a function that
    // returns one. The session closes as the function returns, so the caller gets a graph with its
    // order built.
    Circuit circuit() {
        // The 48 samples are less than a block of 64 but more than none, so audio is in flight at
        // each block boundary, in the adapter and in the two places that hold back a direct path.
        Circuit c{Graph::create(host), makePObject<TestAdapter>(host, 1, 1, 48, 0.5f), makePObject<NOPNode>("mixer")};
        auto j = c.graph->getJanitor();
        const auto start = c.graph->getStartNode();
        const auto end = c.graph->getEndNode();
        EXPECT_EQ(j->addProcessAdapter(c.delayed), 0);
        EXPECT_EQ(j->addNode(c.mixer), 0);
        EXPECT_EQ(j->connect(start, end), 0);
        EXPECT_EQ(j->connect(start, c.delayed->getInputNode(0)), 0);
        EXPECT_EQ(j->connect(c.delayed->getOutputNode(0), c.mixer), 0);
        EXPECT_EQ(j->connect(start, c.mixer), 0);
        EXPECT_EQ(j->connect(c.mixer, end), 0);
        return c;
    }
};

TEST_F(EditSound, DelayedAudioInFlightSurvivesAnUnrelatedEdit) {
    struct Case {
        const char* what;
        // The second argument takes the adapters an edit makes and keeps them alive until its case
        // is over.
        std::function<void(Graph&, std::vector<std::shared_ptr<TestAdapter>>&)> edit;
    };
    const std::vector<Case> cases = {
        {"a session that changes nothing", [](Graph& g, auto&) { g.getJanitor(); }},
        {"an adapter added and fed, leading nowhere",
         [this](Graph& g, auto& keep) {
             // Its output is not wired, so it is on no path to the end node and cannot change the
             // graph's delay.
             auto a = makePObject<TestAdapter>(host, 1, 1);
             keep.push_back(a);
             auto j = g.getJanitor();
             j->addProcessAdapter(a);
             j->connect(g.getStartNode(), a->getInputNode(0));
         }},
        {"an unrelated adapter removed",
         [this](Graph& g, auto& keep) {
             auto a = makePObject<TestAdapter>(host, 1, 1);
             keep.push_back(a);
             {
                 // The inner block closes a first session, so the removal below works on a graph
                 // that was rebuilt with the adapter in it. In a single session the two edits
                 // would cancel out before any rebuild.
                 auto j = g.getJanitor();
                 j->addProcessAdapter(a);
                 j->connect(g.getStartNode(), a->getInputNode(0));
             }
             // The temporary janitor lives to the end of the statement, so this line is a whole
             // session.
             g.getJanitor()->removeProcessAdapter(a);
         }},
        {"a connection into an inactive corner made and removed",
         [this](Graph& g, auto& keep) {
             auto a = makePObject<TestAdapter>(host, 1, 1);
             auto b = makePObject<TestAdapter>(host, 1, 1);
             keep.push_back(a);
             keep.push_back(b);
             // Neither adapter is wired to the start or the end node, so the wire made and removed
             // here lies outside of what is heard.
             auto j = g.getJanitor();
             j->addProcessAdapter(a);
             j->addProcessAdapter(b);
             j->connect(a->getOutputNode(0), b->getInputNode(0));
             j->removeConnection(a->getOutputNode(0), b->getInputNode(0));
         }},
    };
    // The same circuit without any edit: what the user must hear.
    Circuit reference = circuit();
    std::uint64_t t = 0;
    std::vector<std::vector<float>> expected;
    play(*reference.graph, 8, t, expected);
    ASSERT_EQ(reference.graph->getDelay(), 48u);
    // Guards against comparing silence with silence. Sample 300 lies beyond the delay of 48 and
    // beyond the edit, which comes after sample 191.
    ASSERT_NE(expected[0][300], 0.0f);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new circuit for each case, so that no edit is heard in the next one.
        Circuit edited = circuit();
        std::vector<std::shared_ptr<TestAdapter>> keep;
        std::vector<std::vector<float>> out;
        t = 0;
        // Three blocks before the edit and five after it make the 8 of the reference. The edit
        // falls after 3 * 64 = 192 samples; if it emptied the delay lines, the 48 samples from 192
        // to 239 would differ.
        play(*edited.graph, 3, t, out);
        c.edit(*edited.graph, keep);
        play(*edited.graph, 5, t, out);
        ASSERT_EQ(out[0].size(), expected[0].size());
        for (int ch = 0; ch < 2; ++ch)
            for (std::size_t s = 0; s < out[ch].size(); ++s)
                ASSERT_EQ(out[ch][s], expected[ch][s]) << "channel " << ch << " sample " << s;
    }
}

TEST_F(EditSound, EveryBlockSoundsWhileAnotherThreadEdits) {
    auto graph = Graph::create(host);
    // This direct wire stays for the whole test, so the end node has a source at every moment and
    // neither a silent block nor an inactive end node has an excuse.
    graph->getJanitor()->connect(graph->getStartNode(), graph->getEndNode());
    std::atomic<bool> stop{false};
    std::atomic<int> silentBlocks{0}, blocks{0}, inactiveReads{0};
    std::atomic<bool> wrongSample{false};
    std::thread audio([&] {
        constexpr std::uint32_t n = 64;
        std::vector<float> inL(n, 1.0f), inR(n, 1.0f), outL(n), outR(n);
        while (!stop.load()) {
            // Refilled before each block, since the graph may have worked in the input buffers.
            std::fill(inL.begin(), inL.end(), 1.0f);
            std::fill(inR.begin(), inR.end(), 1.0f);
            runBlock(*graph, inL, inR, outL, outR, n);
            bool silent = true;
            // One sample other than 0 keeps a block from counting as silent. A 0 still sets
            // wrongSample, so a block that drops out only in part is caught as well.
            for (std::uint32_t k = 0; k < n; ++k) {
                if (outL[k] != 0.0f) silent = false;
                // The direct path gives 1; an edited-in adapter adds its gain of 1 on top.
                if (outL[k] != 1.0f && outL[k] != 2.0f) wrongSample.store(true);
            }
            if (silent) silentBlocks.fetch_add(1);
            blocks.fetch_add(1);
        }
    });
    // A reader that asks without the lock, as a host-side check would.
    std::thread watcher([&] {
        while (!stop.load())
            if (!graph->isEndNodeActive()) inactiveReads.fetch_add(1);
    });
    const auto until = std::chrono::steady_clock::now() + 300ms;
    int edits = 0;
    // Runs for at least 300 ms and until 50 blocks were played, so a slow machine cannot pass with
    // an audio thread that hardly ran.
    while (std::chrono::steady_clock::now() < until || blocks.load() < 50) {
        auto a = makePObject<TestAdapter>(host, 1, 1);
        {
            // The adapter and both its wires go in during one session, so its path becomes audible
            // as a whole when the block ends. The removal below is a session of its own.
            auto j = graph->getJanitor();
            j->addProcessAdapter(a);
            j->connect(graph->getStartNode(), a->getInputNode(0));
            j->connect(a->getOutputNode(0), graph->getEndNode());
        }
        graph->getJanitor()->removeProcessAdapter(a);
        ++edits;
    }
    // Both threads use locals of this function by reference, so they are stopped and joined before
    // the counters are judged and the graph goes away.
    stop.store(true);
    audio.join();
    watcher.join();
    EXPECT_GT(edits, 10);
    EXPECT_EQ(silentBlocks.load(), 0) << "of " << blocks.load() << " blocks";
    EXPECT_EQ(inactiveReads.load(), 0);
    EXPECT_FALSE(wrongSample.load());
}

TEST_F(EditSound, ASessionOfFiftyEditsRebuildsOnceAndKeepsItsRefusals) {
    auto graph = Graph::create(host);
    const auto start = graph->getStartNode();
    const auto end = graph->getEndNode();
    std::vector<std::shared_ptr<TestAdapter>> adapters;
    // Creating the graph may count rebuilds of its own, so the test compares with this starting
    // value and not with 0.
    const std::uint64_t before = GraphAccess::rebuilds(*graph);
    int edits = 0;
    {
        auto j = graph->getJanitor();
        // Declared with the base type because it moves from the start node to the output pin of
        // each adapter in turn; the loop strings twelve of them in a row.
        std::shared_ptr<ProcessorNode> last = start;
        for (int i = 0; i < 12; ++i) {
            auto a = makePObject<TestAdapter>(host, 1, 1);
            adapters.push_back(a);
            EXPECT_EQ(j->addProcessAdapter(a), 0);
            EXPECT_EQ(j->connect(last, a->getInputNode(0)), 0);
            last = a->getOutputNode(0);
            edits += 2;
        }
        EXPECT_EQ(j->connect(last, end), 0);
        // Refusals stay refusals without a rebuild: a cycle, an edge made twice, a node to itself.
        EXPECT_EQ(j->connect(adapters[5]->getOutputNode(0), adapters[2]->getInputNode(0)), 1);
        // adapters[2] already leads to adapters[5], so the wire back closes a cycle. The refusal
        // must also leave no edge behind.
        EXPECT_FALSE(graph->findEdge(adapters[5]->getOutputNode(0), adapters[2]->getInputNode(0)));
        // The refusal sets the flag while the session is open; after the close it must be cleared
        // again, as the check further down shows.
        EXPECT_TRUE(graph->isCycleFound());
        EXPECT_EQ(j->connect(last, end), 1);
        EXPECT_EQ(j->connect(last, last), 1);
        // This pin has one wire, to adapters[6]. The refused one must not show in the count.
        EXPECT_EQ(adapters[5]->getOutputNode(0)->getCopyBufferCount(), 1u);
        // Takes the last adapter out of the chain, and its wire to the end node with it. The next
        // line joins adapters[10] to the end node, which leaves 11 adapters in the row.
        EXPECT_EQ(j->removeProcessAdapter(adapters[11]), 0);
        EXPECT_EQ(j->connect(adapters[10]->getOutputNode(0), end), 0);
        edits += 7;
        // Each adapter is added and removed within the same session, so none of them may show in
        // the final order.
        for (int i = 0; i < 10; ++i) {
            auto a = makePObject<TestAdapter>(host, 1, 1);
            EXPECT_EQ(j->addProcessAdapter(a), 0);
            EXPECT_EQ(j->removeProcessAdapter(a), 0);
            edits += 2;
        }
        // Still inside the session: no edit or refusal so far may have caused a rebuild. The
        // single one comes when the block ends.
        EXPECT_EQ(GraphAccess::rebuilds(*graph), before);
    }
    EXPECT_GE(edits, 50);
    EXPECT_EQ(GraphAccess::rebuilds(*graph), before + 1);
    EXPECT_FALSE(graph->isCycleFound());
    // 11 adapters of three nodes each, in order, then the end node.
    EXPECT_EQ(graph->getProcessingOrder().size(), 11u * 3u + 1u);
    const auto out = runRamp(*graph, {64}, 2);
    // Eleven adapters in a row, each with a gain of 1, still give a gain of 1, so the ramp must
    // come out at its own level.
    for (std::size_t t = 0; t < out[0].size(); ++t) ASSERT_EQ(out[0][t], expectedRamp(t, 0, 1.0f)) << t;
}

}  // namespace
