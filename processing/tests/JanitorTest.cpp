// ctest-label: subsystem-2
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "com/kexError/KEXError.h"
#include "processing/Graph.h"
#include "processing/Janitor.h"
#include "processing/testing/GraphAccess.h"
#include "processing/testing/GraphKit.h"
#include "tarsel/com/Exception.h"
#include "tarsel/com/TimedLock.h"
#include "tarsel/com/testing/LockTimeouts.h"

namespace {

using namespace processing;
using namespace processing::testkit;
using namespace std::chrono_literals;

// The log is shared by the adapters of a test.
std::mutex watchedLogMutex;

/// Records when the graph asks for its latency (every rebuild that reaches it) and when it gets
/// the new audio set-up; may be told to fail the set-up.
class WatchedAdapter : public TestAdapter {
public:
    // The log pointer is shared by the adapters made from one fixture, so its entries show the
    // order of events across adapters and not just within one.
    WatchedAdapter(const std::shared_ptr<IHostInfo>& host, std::uint64_t in, std::uint64_t out,
                   std::shared_ptr<std::vector<std::string>> log, std::string name, float gain = 1.0f)
        : TestAdapter(host, in, out, 0, gain), log(std::move(log)), name(std::move(name)) {}
    // The answer is 0 whatever the base class was told, so a watched adapter adds no delay that a
    // later node would have to align.
    std::uint64_t getLatency() override {
        // Asked by the rebuild on the editing thread and by every block on the audio thread.
        ++latencyCalls;
        const std::lock_guard<std::mutex> logging(watchedLogMutex);
        // The log may be null, in which case the call is counted but not recorded.
        if (log) log->push_back(name + " rebuilt");
        return 0;
    }
    // Count and log entry are written before the throw, so a refused set-up still shows up as a
    // call.
    void onAudioSetupChanged() override {
        ++setupCalls;
        if (log) log->push_back(name + " set-up");
        if (failSetup) throw std::runtime_error("set-up refused");
    }
    // Tests take the difference between two readings: the count also moves with each block, so it
    // stands for rebuilds only while no block runs.
    std::atomic<int> latencyCalls{0};
    int setupCalls = 0;
    bool failSetup = false;

private:
    std::shared_ptr<std::vector<std::string>> log;
    std::string name;
};

// GoogleTest builds a new fixture for each test, so graph, host and log start fresh. The host is
// declared before the graph because members are initialised in that order and Graph::create needs
// it.
struct JanitorFixture : ::testing::Test {
    std::shared_ptr<TestHostInfo> host = std::make_shared<TestHostInfo>();
    std::shared_ptr<Graph> graph = Graph::create(host);
    std::shared_ptr<std::vector<std::string>> log = std::make_shared<std::vector<std::string>>();

    // Makes an adapter that writes to the fixture's log but leaves it outside the graph; the
    // caller adds and connects it.
    std::shared_ptr<WatchedAdapter> watched(std::uint64_t in, std::uint64_t out, const std::string& name,
                                            float gain = 1.0f) {
        return makePObject<WatchedAdapter>(host, in, out, log, name, gain);
    }
    /// start -> adapter -> end, in one session.
    std::shared_ptr<WatchedAdapter> chained(const std::string& name, float gain = 1.0f) {
        auto a = watched(1, 1, name, gain);
        // When no session is open on this thread, this one closes as the method returns, so its
        // rebuild is over before the caller reads a counter. Calls made one after another put
        // their adapters in parallel between start and end, where the outputs are summed.
        auto j = graph->getJanitor();
        EXPECT_EQ(j->addProcessAdapter(a), 0);
        EXPECT_EQ(j->connect(graph->getStartNode(), a->getInputNode(0)), 0);
        EXPECT_EQ(j->connect(a->getOutputNode(0), graph->getEndNode()), 0);
        return a;
    }
    std::size_t vertices() { return graph->getNumVertices(); }
    std::size_t edges() { return graph->getNumEdges(); }
    // The graph finds a node by its vertex number and the node stores that number too. Both must
    // agree after vertices are renumbered, or a later edit through the node would reach another
    // vertex.
    void expectVertexFieldsMatch() {
        for (std::size_t v = 0; v < vertices(); ++v) EXPECT_EQ(graph->getNode(v)->getVertex(), v);
    }
};

// Opening a session on a thread that already has one returns the same object, so its shared
// ownership does the nesting: the closing work runs when the last pointer goes.
TEST_F(JanitorFixture, NestedSessionsAreOneAndRebuildOnceWhenTheLastGoes) {
    auto a = chained("a");
    // Read after chained() has closed its own session, so that rebuild is already in the number.
    const int before = a->latencyCalls.load();
    auto outer = graph->getJanitor();
    // An open session keeps no block waiting: blocks run on the order of the last commit.
    EXPECT_FALSE(GraphAccess::processingMutex(*graph).isHeld());
    auto inner = graph->getJanitor();
    EXPECT_EQ(inner, outer);
    inner.reset();
    // Releasing the inner pointer leaves outer as an owner, so nothing has been closed or rebuilt
    // yet.
    EXPECT_EQ(a->latencyCalls.load(), before);
    // Holding back the blocks is a separate, explicit step; once taken, the hold lasts until the
    // session closes.
    outer->holdProcessing();
    EXPECT_TRUE(GraphAccess::processingMutex(*graph).isHeld());
    outer.reset();
    // No block runs in this test, so the one extra call comes from the single rebuild of the
    // close.
    EXPECT_EQ(a->latencyCalls.load(), before + 1);
    EXPECT_FALSE(GraphAccess::processingMutex(*graph).isHeld());
}

// Runs a table of sessions on the same graph and compares the rebuild counter before, inside and
// after each one. Whether the close rebuilds depends on how the session was opened and on what
// happened while it was open.
TEST_F(JanitorFixture, ASessionOpenedToReadClosesWithoutARebuildUnlessSomethingAskedForOne) {
    using Use = Graph::SessionUse;
    struct Case {
        const char* name;
        Use use;
        // Run while the session is open; it gets the fixture, the session and the adapter wired
        // for this case.
        std::function<void(JanitorFixture&, const std::shared_ptr<Graph::Janitor>&,
                           const std::shared_ptr<WatchedAdapter>&)>
            inside;
        bool rebuilds;
    };
    const std::vector<Case> cases = {
        {"read, nothing done", Use::read, [](JanitorFixture&, const auto&, const auto&) {}, false},
        {"read, a rebuild asked for from another thread", Use::read,
         [](JanitorFixture& f, const auto&, const auto&) {
             // Joining here makes sure the request has been made before the session closes;
             // otherwise the close could miss it and the expected count would depend on timing.
             std::thread([&] { GraphAccess::requestFullRebuild(*f.graph); }).join();
         },
         true},
        {"read, then an edit in a session joined on this thread", Use::read,
         [](JanitorFixture& f, const auto&, const auto& a) {
             // The outer session was opened to read, yet the edit made through the joined one must
             // still make the shared close rebuild.
             auto joined = f.graph->getJanitor();
             EXPECT_EQ(joined->removeConnection(f.graph->getStartNode(), a->getInputNode(0)), 0);
         },
         true},
        {"read, a new audio set-up", Use::read,
         [](JanitorFixture&, const auto& j, const auto&) { j->updateAudioSetup(); }, true},
        {"edit, nothing done", Use::edit, [](JanitorFixture&, const auto&, const auto&) {}, true},
        {"edit, joined to read", Use::edit,
         [](JanitorFixture& f, const auto& j, const auto&) { EXPECT_EQ(f.graph->getJanitor(Use::read), j); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto a = chained("a", 2.0f);
        // Taken after chained() has returned, so the rebuild that wired the adapter is not
        // counted.
        const std::uint64_t before = GraphAccess::rebuilds(*graph);
        {
            auto j = graph->getJanitor(c.use);
            c.inside(*this, j, a);
            // Even where a rebuild was asked for or an edge removed, the work waits for the close.
            EXPECT_EQ(GraphAccess::rebuilds(*graph), before);
        }
        EXPECT_EQ(GraphAccess::rebuilds(*graph), before + (c.rebuilds ? 1 : 0));
        // Whatever the close did, blocks run on the order the graph's structure gives.
        const bool wired = graph->findEdge(graph->getStartNode(), a->getInputNode(0));
        const auto out = runRamp(*graph, {64}, 1);
        // Sample t of the ramp is t + 1, so a gain of 2 gives 2 at t = 0 and 128 at t = 63. In the
        // case that removed the edge from the start node, the adapter gets no input and the output
        // is 0.
        for (std::size_t t = 0; t < 64; ++t) ASSERT_EQ(out[0][t], wired ? expectedRamp(t, 0, 2.0f) : 0.0f) << t;
        // Takes the adapter out again so that the next case does not sum its output with this
        // one's.
        auto j = graph->getJanitor();
        EXPECT_EQ(j->removeProcessAdapter(a), 0);
    }
}

TEST_F(JanitorFixture, BlocksRunOnTheLastCommittedOrderWhileASessionIsOpen) {
    auto a = chained("a", 2.0f);
    // A weak pointer lets the test see when the adapter is destroyed without keeping it alive
    // itself.
    std::weak_ptr<WatchedAdapter> gone = a;
    std::vector<std::vector<float>> out;
    {
        auto j = graph->getJanitor();
        ASSERT_EQ(j->removeProcessAdapter(a), 0);
        // Drops the test's own reference, so whatever keeps the adapter alive from here on belongs
        // to the graph or its session.
        a.reset();
        // The block does not wait for the session, and still hears the removed adapter: the
        // session keeps it alive until its close hands the new order over.
        out = runRamp(*graph, {64}, 1);
        EXPECT_FALSE(gone.expired());
    }
    // These samples were made while the session was open, after the removal, and still carry the
    // removed adapter's gain of 2.
    for (std::size_t t = 0; t < 64; ++t) ASSERT_EQ(out[0][t], expectedRamp(t, 0, 2.0f)) << t;
    EXPECT_TRUE(gone.expired());
    // With the adapter gone no path leads from start to end, so the end node is inactive, the
    // order is empty and a block gives silence.
    EXPECT_FALSE(graph->getEndNode()->isActive());
    EXPECT_TRUE(graph->getProcessingOrder().empty());
    out = runRamp(*graph, {64}, 1);
    for (std::size_t t = 0; t < 64; ++t) ASSERT_EQ(out[0][t], 0.0f) << t;
}

// Swaps one adapter for another while a second thread keeps running blocks, then checks that the
// new order is in force as soon as the session has closed.
TEST_F(JanitorFixture, AnAudioThreadTakesTheNewOrderAtABlocksStart) {
    auto a = chained("a", 1.0f);
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::thread audio([&] {
        while (!stop.load()) {
            runRamp(*graph, {64}, 1);
            blocks.fetch_add(1);
            std::this_thread::sleep_for(200us);
        }
    });
    // Waits until several blocks have run, so the edit really meets a busy audio thread and not
    // one that is still starting.
    ASSERT_TRUE(waitFor([&] { return blocks.load() > 3; }));
    auto b = watched(1, 1, "b", 3.0f);
    {
        auto j = graph->getJanitor();
        ASSERT_EQ(j->removeProcessAdapter(a), 0);
        ASSERT_EQ(j->addProcessAdapter(b), 0);
        ASSERT_EQ(j->connect(graph->getStartNode(), b->getInputNode(0)), 0);
        ASSERT_EQ(j->connect(b->getOutputNode(0), graph->getEndNode()), 0);
    }
    // The close returned once the order was in force: b is what the graph runs now.
    ASSERT_EQ(graph->getProcessingOrder().size(), 4u);
    // The chain has five nodes but the order has four entries, with b's node at index 1. Only its
    // input pin comes before it, so the start node is not listed; the output pin and the end node
    // follow.
    EXPECT_EQ(graph->getProcessingOrder()[1], b->getNode().get());
    stop.store(true);
    // The audio thread must be finished before the test runs a block of its own, or two threads
    // would process the same graph.
    audio.join();
    const auto out = runRamp(*graph, {64}, 1);
    for (std::size_t t = 0; t < 64; ++t) ASSERT_EQ(out[0][t], expectedRamp(t, 0, 3.0f)) << t;
}

// A node with one input can pass its predecessor's samples on, so it needs no storage. A node that
// sums several inputs needs a block to sum into and a ring to align them.
TEST_F(JanitorFixture, OnlyNodesThatMakeTheirInputGetABlockAndOnlyAligningNodesARing) {
    // start -> a -> c and start -> b -> c: c's input pin sums two inputs; c -> end.
    auto a = watched(1, 1, "a"), b = watched(1, 1, "b"), c = watched(1, 1, "c");
    {
        auto j = graph->getJanitor();
        for (const auto& x : {a, b, c}) ASSERT_EQ(j->addProcessAdapter(x), 0);
        ASSERT_EQ(j->connect(graph->getStartNode(), a->getInputNode(0)), 0);
        ASSERT_EQ(j->connect(graph->getStartNode(), b->getInputNode(0)), 0);
        ASSERT_EQ(j->connect(a->getOutputNode(0), c->getInputNode(0)), 0);
        ASSERT_EQ(j->connect(b->getOutputNode(0), c->getInputNode(0)), 0);
        ASSERT_EQ(j->connect(c->getOutputNode(0), graph->getEndNode()), 0);
    }
    // The nodes here have a single input each. c's input pin is left out because it merges a and b
    // and is checked separately below.
    const std::shared_ptr<ProcessorNode> passing[] = {a->getInputNode(0), a->getNode(),       a->getOutputNode(0),
                                                      b->getInputNode(0), b->getNode(),       b->getOutputNode(0),
                                                      c->getNode(),       c->getOutputNode(0)};
    for (const auto& node : passing) {
        SCOPED_TRACE(node->getName());
        // Shows that the empty buffers below belong to nodes that do run, not to nodes left out of
        // the order.
        EXPECT_TRUE(node->isActive());
        EXPECT_EQ(node->getFrames().getLength(), 0u);
        EXPECT_EQ(node->getStream().getTotal(), 0u);
    }
    // The length of 64 is the block size: the sum of a and b needs one whole block.
    EXPECT_EQ(c->getInputNode(0)->getFrames().getLength(), 64u);
    EXPECT_GE(c->getInputNode(0)->getStream().getTotal(), 64u);
    EXPECT_GE(graph->getEndNode()->getStream().getTotal(), 64u);
    // The start node feeds two: one copy, made ready before any block.
    ASSERT_EQ(graph->getStartNode()->getCopyBuffers().size(), 2u);
    EXPECT_EQ(graph->getStartNode()->getCopyBuffers()[0]->getLength(), 64u);
    const auto out = runRamp(*graph, {64}, 2);
    // Both branches have gain 1 and c adds them, so the input comes out doubled: 1 + 1 = 2 at t =
    // 0.
    for (std::size_t t = 0; t < out[0].size(); ++t) ASSERT_EQ(out[0][t], expectedRamp(t, 0, 2.0f)) << t;
    // The merge goes: c's pin passes its one input on, and its block and ring are gone.
    {
        auto j = graph->getJanitor();
        ASSERT_EQ(j->removeConnection(b->getOutputNode(0), c->getInputNode(0)), 0);
    }
    // Buffers follow the current wiring, so a pin that falls back to one input gives up what it
    // had as a merge.
    EXPECT_EQ(c->getInputNode(0)->getFrames().getLength(), 0u);
    EXPECT_EQ(c->getInputNode(0)->getStream().getTotal(), 0u);
}

// Makes the closing rebuild fail after part of its work is done, then checks that the next close
// does not take the unfinished parts for ready.
TEST_F(JanitorFixture, AClosingRebuildThatFailsHalfWayLeavesTheNextOneEverythingToMake) {
    auto a = makePObject<TestAdapter>(host, 1, 1);
    {
        auto j = graph->getJanitor();
        ASSERT_EQ(j->addProcessAdapter(a), 0);
        ASSERT_EQ(j->connect(graph->getStartNode(), a->getInputNode(0)), 0);
        ASSERT_EQ(j->connect(a->getOutputNode(0), graph->getEndNode()), 0);
    }
    // The start node comes to feed two (its copy is made first), then the end node's ring, which
    // aligns a's output to b's, is too large to be made: the close fails half-way. The latency is
    // announced, as processors do: an edit's close reads the latencies of what it changed only.
    a->announceLatency(std::uint64_t{1} << 62);
    // Putting b beside a gives the end node two inputs whose latencies differ by 2^62, which is
    // what forces the impossible ring.
    auto b = makePObject<TestAdapter>(host, 1, 1, 0, 2.0f);
    {
        auto j = graph->getJanitor();
        ASSERT_EQ(j->addProcessAdapter(b), 0);
        ASSERT_EQ(j->connect(graph->getStartNode(), b->getInputNode(0)), 0);
        ASSERT_EQ(j->connect(b->getOutputNode(0), graph->getEndNode()), 0);
    }
    // The failed close did not put its order in force, so the start node still has the buffers for
    // one target although it now feeds two. The failure also did not leave the scope as an
    // exception.
    EXPECT_EQ(graph->getStartNode()->getCopyBuffers().size(), 1u);
    // Once a's latency is one a ring takes, the next close makes everything the failed one did not.
    a->setLatency(0);
    // Opens a session and closes it at once without an edit. The rebuild in that close has to make
    // what the failed one left out.
    graph->getJanitor().reset();
    ASSERT_EQ(graph->getStartNode()->getCopyBuffers().size(), 2u);
    EXPECT_EQ(graph->getStartNode()->getCopyBuffers()[0]->getLength(), 64u);
    const auto out = runRamp(*graph, {64}, 2);
    // The gains 1 and 2 add up at the end node, so t = 0 gives 3. A missing copy for one of the
    // start node's two targets would show here.
    for (std::size_t t = 0; t < out[0].size(); ++t) ASSERT_EQ(out[0][t], expectedRamp(t, 0, 3.0f)) << t;
}

// Both calls answer 0 when they changed the graph and 1 when they refused, and a refusal must
// leave edges and copy buffers as they were.
TEST_F(JanitorFixture, ConnectAndRemoveConnectionResults) {
    auto a = watched(1, 1, "a");
    auto b = watched(1, 1, "b");
    // A valid node that is never added to the graph, to tell that case from a null pointer.
    auto stranger = makePObject<NOPNode>("stranger");
    auto j = graph->getJanitor();
    ASSERT_EQ(j->addProcessAdapter(a), 0);
    ASSERT_EQ(j->addProcessAdapter(b), 0);
    std::shared_ptr<ProcessorNode> aIn = a->getInputNode(0), aOut = a->getOutputNode(0);
    std::shared_ptr<ProcessorNode> bIn = b->getInputNode(0), bOut = b->getOutputNode(0);
    // Each of the two adapters already brings two inner edges, from input pin to node and from
    // node to output pin, so the counts are taken relative to these.
    const auto base = edges();

    struct Case {
        const char* what;
        std::shared_ptr<ProcessorNode> source, target;
        int result;
        std::size_t edgesAfter;  // over the base
    };
    // The rows run in order on one graph and build on each other: the fourth adds the edge that
    // the fifth tries to repeat. With it in place, an edge from b's output to a's input would
    // close the loop a, b, a, so the sixth is refused.
    const std::vector<Case> cases = {
        {"empty source", nullptr, aIn, 1, 0}, {"node outside the graph", stranger, aIn, 1, 0},
        {"to itself", aIn, aIn, 1, 0},        {"first time", aOut, bIn, 0, 1},
        {"same pair again", aOut, bIn, 1, 1}, {"closing a cycle", bOut, aIn, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(j->connect(c.source, c.target), c.result);
        EXPECT_EQ(edges(), base + c.edgesAfter);
    }
    // The one accepted edge counts once; the refused repeat did not raise the number.
    EXPECT_EQ(aOut->getCopyBufferCount(), 1u);
    EXPECT_EQ(bOut->getCopyBufferCount(), 0u);  // the refused cycle left nothing
    // That edge was refused above, so there is nothing to remove and the answer is 1.
    EXPECT_EQ(j->removeConnection(bOut, aIn), 1);
    EXPECT_EQ(j->removeConnection(aOut, bIn), 0);
    EXPECT_EQ(aOut->getCopyBufferCount(), 0u);
    EXPECT_EQ(edges(), base);
}

// Follows the counts of objects, vertices, edges and copy buffers through adding and removing, and
// expects them to return exactly to where they began.
TEST_F(JanitorFixture, AddingAndRemovingAnAdapterWithItsPinsAndTheirCopyBuffers) {
    auto a = watched(2, 1, "a");
    const auto objects = graph->getObjects().size();
    const auto v0 = vertices();
    const auto e0 = edges();
    {
        auto j = graph->getJanitor();
        EXPECT_EQ(j->addProcessAdapter(a), 0);
        // An adapter with two inputs and one output brings three pins and its own node, which
        // makes 4 vertices. The adapter itself is the fifth object, and one inner edge per pin
        // makes 3 edges.
        EXPECT_EQ(graph->getObjects().size(), objects + 5);
        EXPECT_EQ(vertices(), v0 + 4);
        EXPECT_EQ(edges(), e0 + 3);
        // Adding the same adapter again is refused, and the counts below show that no pin was
        // added twice.
        EXPECT_EQ(j->addProcessAdapter(a), 1);
        EXPECT_EQ(graph->getObjects().size(), objects + 5);
        EXPECT_EQ(vertices(), v0 + 4);
        ASSERT_EQ(j->connect(graph->getStartNode(), a->getInputNode(0)), 0);
        ASSERT_EQ(j->connect(graph->getStartNode(), a->getInputNode(1)), 0);
        ASSERT_EQ(j->connect(a->getOutputNode(0), graph->getEndNode()), 0);
    }
    // The number follows the outgoing edges: the start node feeds both input pins, while the
    // adapter's node feeds its one output pin.
    EXPECT_EQ(graph->getStartNode()->getCopyBufferCount(), 2u);
    EXPECT_EQ(a->getNode()->getCopyBufferCount(), 1u);
    {
        auto j = graph->getJanitor();
        EXPECT_EQ(j->removeProcessAdapter(a), 0);
        // The second removal finds nothing and answers 1, within the same session and before any
        // rebuild.
        EXPECT_EQ(j->removeProcessAdapter(a), 1);
    }
    EXPECT_EQ(graph->getObjects().size(), objects);
    EXPECT_EQ(vertices(), v0);
    EXPECT_EQ(edges(), e0);
    expectVertexFieldsMatch();
    // The edges went, and with them the copy buffers they needed.
    EXPECT_EQ(graph->getStartNode()->getCopyBufferCount(), 0u);
    EXPECT_EQ(a->getNode()->getCopyBufferCount(), 0u);
    EXPECT_EQ(a->getOutputNode(0)->getCopyBufferCount(), 0u);
    // The graph still processes: nothing reaches the end any more.
    EXPECT_FALSE(graph->isEndNodeActive());
}

// The two adapters run in parallel with a's vertices ahead of b's. Taking a out leaves a gap that
// must be closed without losing b's wiring.
TEST_F(JanitorFixture, RemovingAVertexInTheMiddleRenumbersAndKeepsProcessing) {
    auto a = chained("a", 2.0f);
    auto b = chained("b", 3.0f);
    {
        auto j = graph->getJanitor();
        EXPECT_EQ(j->removeProcessAdapter(a), 0);
    }
    expectVertexFieldsMatch();
    auto out = runRamp(*graph, {64}, 2);
    // Only b is left, so t = 0 gives 3; with both adapters it would have been 2 + 3 = 5.
    for (std::size_t t = 0; t < out[0].size(); ++t) ASSERT_FLOAT_EQ(out[0][t], 3.0f * float(t + 1)) << t;
}

// A removed vertex is filled by the last one instead of shifting all that follow. The test checks
// which nodes move and that the order of a node's inputs survives the move.
TEST_F(JanitorFixture, RemovingANodeRenumbersOnlyTheNodesThatTakeItsPlaceAndKeepsEveryInputsPlace) {
    // a, b and c are added in that order (c holds the last vertices); the end node takes c's
    // output before b's.
    auto a = watched(1, 1, "a", 2.0f), b = watched(1, 1, "b", 3.0f), c = watched(1, 1, "c", 5.0f);
    {
        auto j = graph->getJanitor();
        for (const auto& adapter : {a, b, c}) {
            ASSERT_EQ(j->addProcessAdapter(adapter), 0);
            ASSERT_EQ(j->connect(graph->getStartNode(), adapter->getInputNode(0)), 0);
        }
        ASSERT_EQ(j->connect(a->getOutputNode(0), graph->getEndNode()), 0);
        ASSERT_EQ(j->connect(c->getOutputNode(0), graph->getEndNode()), 0);
        ASSERT_EQ(j->connect(b->getOutputNode(0), graph->getEndNode()), 0);
    }
    const std::vector<std::shared_ptr<ProcessorNode>> bNodes = {b->getInputNode(0), b->getNode(), b->getOutputNode(0)};
    std::vector<std::uint64_t> bVertices;
    // The numbers are copied now because the nodes hold whatever is current after the removal.
    for (const auto& node : bNodes) bVertices.push_back(node->getVertex());
    const std::size_t before = vertices();
    {
        auto j = graph->getJanitor();
        EXPECT_EQ(j->removeProcessAdapter(a), 0);
    }
    // Start, end and three nodes for each of three adapters make 11 vertices, so 8 remain.
    EXPECT_EQ(vertices(), before - 3);
    expectVertexFieldsMatch();
    // b was neither first nor last: it keeps its vertices; c's moved into a's.
    for (std::size_t i = 0; i < bNodes.size(); ++i) EXPECT_EQ(bNodes[i]->getVertex(), bVertices[i]) << i;
    const std::vector<std::shared_ptr<ProcessorNode>> cNodes = {c->getInputNode(0), c->getNode(), c->getOutputNode(0)};
    // The numbers 8 to 10, which c held as the last adapter added, no longer exist, so its nodes
    // must now be below 8.
    for (const auto& node : cNodes) EXPECT_LT(node->getVertex(), before - 3);
    auto out = runRamp(*graph, {64}, 2);
    // Gains 3 and 5 of the remaining adapters add up to 8, so both are still wired to start and
    // end.
    for (std::size_t t = 0; t < out[0].size(); ++t) ASSERT_FLOAT_EQ(out[0][t], 8.0f * float(t + 1)) << t;
    // The end node's inputs keep their order: c's output first, then b's.
    const auto& inputs = graph->getEndNode()->getPredecessors();
    ASSERT_EQ(inputs.size(), 2u);
    EXPECT_EQ(inputs[0], c->getOutputNode(0).get());
    EXPECT_EQ(inputs[1], b->getOutputNode(0).get());
}

// Bad values are refused when updateAudioSetup is called; for good ones the call only marks the
// change, and the close does the work.
TEST_F(JanitorFixture, AudioSetupChecksAndTheHookComesBeforeTheRebuild) {
    auto a = chained("a");
    struct Case {
        std::int32_t blockSize;
        float sampleRate;
        const char* message;  // empty: accepted
    };
    // The second row has both values wrong and expects the message about the block size, which
    // fixes the order of the two checks.
    const std::vector<Case> cases = {
        {0, 44100.0f, "Invalid blockSize: 0"},
        {-5, 0.0f, "Invalid blockSize: -5"},
        {64, 0.0f, "Invalid sampleRate: 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        host->blockSize = c.blockSize;
        host->sampleRate = c.sampleRate;
        auto j = graph->getJanitor();
        try {
            j->updateAudioSetup();
            ADD_FAILURE() << "accepted";
        } catch (const com::kexError::KEXError& e) {
            EXPECT_EQ(e.getMessage(), c.message);
            // A refused set-up must not leave the session marked, or its close would tell the
            // adapters of values that were turned down.
            EXPECT_FALSE(j->isAudioSetupChanged());
        }
        host->blockSize = 64;  // the close rebuilds
    }
    // None of the three refused attempts reached the adapter, although each session closed and
    // rebuilt.
    EXPECT_EQ(a->setupCalls, 0);
    host->sampleRate = 48000.0f;
    // The wiring and the refused rounds have logged rebuilds already; clearing leaves just what
    // the next session does.
    log->clear();
    {
        auto j = graph->getJanitor();
        j->updateAudioSetup();
        EXPECT_TRUE(log->empty());
    }
    // One hook call and one rebuild, hook first, so the adapter has taken the new set-up before
    // the rebuild asks for its latency.
    ASSERT_EQ(log->size(), 2u);
    EXPECT_EQ((*log)[0], "a set-up");
    EXPECT_EQ((*log)[1], "a rebuilt");
    EXPECT_EQ(a->setupCalls, 1);
}

// Errors in the closing work must not escape the release of a session pointer, and must not leave
// the graph locked.
TEST_F(JanitorFixture, ASessionWhoseClosingWorkThrowsStillUnlocks) {
    auto failing = chained("failing");
    auto other = chained("other");
    failing->failSetup = true;
    {
        auto j = graph->getJanitor();
        j->updateAudioSetup();
    }
    EXPECT_FALSE(GraphAccess::processingMutex(*graph).isHeld());
    EXPECT_EQ(other->setupCalls, 1);  // the failure of one object does not keep the others out
    failing->failSetup = false;

    // The rebuild itself fails once the host info is gone.
    auto held = graph->getJanitor();
    host.reset();
    // A connection whose rebuild fails is not left half made.
    EXPECT_THROW(held->connect(graph->getStartNode(), graph->getEndNode()),
                 tarsel::com::exceptions::IllegalStateException);
    EXPECT_FALSE(graph->findEdge(graph->getStartNode(), graph->getEndNode()));
    // The close needs the host info as well, yet its failure stays inside and the pointer is
    // released normally.
    EXPECT_NO_THROW(held.reset());
    EXPECT_FALSE(GraphAccess::processingMutex(*graph).isHeld());
    // A new session can still be opened, so the failed close gave up its claim on the graph.
    EXPECT_NE(graph->getJanitor(), nullptr);
}

// A session belongs to whoever holds the pointer, not to the thread that opened it, so its locks
// must be releasable from another thread.
TEST_F(JanitorFixture, TheLastHolderMayBeAnotherThread) {
    auto j = graph->getJanitor();
    // The pointer is moved into the closure so that the new thread holds the last reference;
    // mutable is needed to reset a captured object.
    std::thread closer([session = std::move(j)]() mutable { session.reset(); });
    closer.join();
    EXPECT_FALSE(GraphAccess::processingMutex(*graph).isHeld());
    auto again = graph->getJanitor();
    // The second round repeats the hand-over with the processing lock taken as well, which is
    // locked on this thread and released on the other.
    again->holdProcessing();
    EXPECT_TRUE(GraphAccess::processingMutex(*graph).isHeld());
    std::thread otherCloser([session = std::move(again)]() mutable { session.reset(); });
    otherCloser.join();
    EXPECT_FALSE(GraphAccess::processingMutex(*graph).isHeld());
}

TEST_F(JanitorFixture, ASessionKeepsItsGraphUntilItCloses) {
    std::weak_ptr<Graph> weak = graph;
    auto j = graph->getJanitor();
    // The fixture gives up its reference, so from here the session alone decides how long the
    // graph lives.
    graph.reset();
    ASSERT_FALSE(weak.expired());
    EXPECT_EQ(j->connect(weak.lock()->getStartNode(), weak.lock()->getEndNode()), 0);
    // The close still has work to do on the graph, so the graph may go only after that work is
    // done.
    j.reset();
    EXPECT_TRUE(weak.expired());
}

// Uses a graph built directly and not through Graph::create, where edits work but the closing work
// is skipped.
TEST(Janitor, ASessionOfAGraphNotOwnedNeitherLocksNorRebuilds) {
    auto graph = std::make_shared<Graph>();  // the self pointer is not set: not owned
    auto node = makePObject<NOPNode>("n");
    {
        auto j = graph->getJanitor();
        EXPECT_FALSE(GraphAccess::processingMutex(*graph).isHeld());
        EXPECT_EQ(j->addNode(node), 0);
        EXPECT_EQ(j->addNode(node), 1);
    }
    EXPECT_FALSE(GraphAccess::processingMutex(*graph).isHeld());
    EXPECT_TRUE(graph->getProcessingOrder().empty());
    // The node is the first vertex, so a graph built this way starts without start and end nodes.
    EXPECT_EQ(node->getVertex(), 0u);
}

/// Holds the processing of its block until told to go on.
class HoldingAdapter : public TestAdapter {
public:
    using TestAdapter::TestAdapter;
    // Lets a test stop the audio thread in the middle of a block: it sets hold, waits for inside,
    // edits the graph and then clears hold.
    void process(std::uint32_t n) override {
        if (hold.load()) {
            inside.store(true);
            // The time limit lets the thread go on if a failing test never clears hold, so joining
            // it cannot hang for good.
            auto until = std::chrono::steady_clock::now() + 5s;
            while (hold.load() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
        }
        TestAdapter::process(n);
    }
    std::atomic<bool> hold{false};
    std::atomic<bool> inside{false};
};

// Adding a processor takes nothing away from the running block, so the close need not wait for it.
TEST_F(JanitorFixture, ASessionClosesDuringABlockAndTheNextBlockTakesItsOrder) {
    auto a = makePObject<HoldingAdapter>(host, 1, 1);
    {
        auto j = graph->getJanitor();
        j->addProcessAdapter(a);
        j->connect(graph->getStartNode(), a->getInputNode(0));
        j->connect(a->getOutputNode(0), graph->getEndNode());
    }
    // Set before the audio thread starts, so that its first block is caught.
    a->hold.store(true);
    std::thread audio([&] { runRamp(*graph, {64}, 1); });
    ASSERT_TRUE(waitFor([&] { return a->inside.load(); }));
    std::atomic<bool> closed{false};
    auto b = watched(1, 1, "b");
    // The edit runs on its own thread, so a close that did wait would show as a timeout below. The
    // limit of 2 s is shorter than the 5 s after which the adapter lets go by itself.
    std::thread editor([&] {
        {
            auto j = graph->getJanitor();
            EXPECT_EQ(j->addProcessAdapter(b), 0);
        }
        closed.store(true);
    });
    // The session closes while the block runs: its order waits for the next block, the edit not.
    EXPECT_TRUE(waitFor([&] { return closed.load(); }, 2s));
    EXPECT_TRUE(a->inside.load());
    a->hold.store(false);
    audio.join();
    editor.join();
    // The count belongs to the structure and is current at once, while the buffers themselves
    // appear on the node when a block has taken the new order.
    EXPECT_EQ(b->getNode()->getCopyBufferCount(), 1u);
    runRamp(*graph, {64}, 1);
    EXPECT_EQ(b->getNode()->getCopyBuffers().size(), 1u);
}

// Closes three sessions during one block. The next block must end up with the result of all three,
// not just the first or the last.
TEST_F(JanitorFixture, SessionsClosedBetweenTwoBlocksAreTakenInTheirOrderByTheNextOne) {
    auto h = makePObject<HoldingAdapter>(host, 1, 1);
    {
        auto j = graph->getJanitor();
        j->addProcessAdapter(h);
        j->connect(graph->getStartNode(), h->getInputNode(0));
        j->connect(h->getOutputNode(0), graph->getEndNode());
    }
    h->hold.store(true);
    std::thread audio([&] { runRamp(*graph, {64}, 1); });
    ASSERT_TRUE(waitFor([&] { return h->inside.load(); }));
    // Three sessions while the block runs, each building on the one before: h is replaced by a
    // (x2), then b (x3) is put behind a, then a's direct way to the end goes.
    auto a = makePObject<TestAdapter>(host, 1, 1, 0, 2.0f);
    auto b = makePObject<TestAdapter>(host, 1, 1, 0, 3.0f);
    {
        auto j = graph->getJanitor();
        j->addProcessAdapter(a);
        j->connect(graph->getStartNode(), a->getInputNode(0));
        j->connect(a->getOutputNode(0), graph->getEndNode());
    }
    {
        auto j = graph->getJanitor();
        j->addProcessAdapter(b);
        j->connect(a->getOutputNode(0), b->getInputNode(0));
        j->connect(b->getOutputNode(0), graph->getEndNode());
    }
    {
        auto j = graph->getJanitor();
        j->removeConnection(a->getOutputNode(0), graph->getEndNode());
        // h stays in the graph but no longer leads to the end node, so it must drop out of the
        // order without having been removed.
        j->removeConnection(h->getOutputNode(0), graph->getEndNode());
    }
    EXPECT_TRUE(h->inside.load());  // all three closed while the block still ran
    h->hold.store(false);
    audio.join();
    const auto out = runRamp(*graph, {64}, 1);
    ASSERT_FALSE(out.empty());
    ASSERT_EQ(out[0].size(), 64u);
    // The samples tell the stages apart: at k = 0 the first session gives 1 + 2 = 3, the second 1
    // + 2 + 6 = 9, and the third just 2 * 3 = 6.
    for (std::size_t k = 0; k < 64; ++k) EXPECT_FLOAT_EQ(out[0][k], 6.0f * static_cast<float>(k + 1)) << k;
    const auto& order = graph->getProcessingOrder();
    EXPECT_EQ(std::count(order.begin(), order.end(), h->getNode().get()), 0);
    EXPECT_EQ(std::count(order.begin(), order.end(), b->getNode().get()), 1);
}

// Removes a processor that the running block has not reached yet. Unlike a close that only adds,
// this one has to wait until the old order is no longer in use.
TEST_F(JanitorFixture, ARemovedProcessorOutlivesTheOrderThatRunsIt) {
    auto h = makePObject<HoldingAdapter>(host, 1, 1);
    auto r = makePObject<TestAdapter>(host, 1, 1);
    {
        auto j = graph->getJanitor();
        j->addProcessAdapter(h);
        j->addProcessAdapter(r);
        j->connect(graph->getStartNode(), h->getInputNode(0));
        j->connect(h->getOutputNode(0), r->getInputNode(0));
        j->connect(r->getOutputNode(0), graph->getEndNode());
    }
    std::weak_ptr<TestAdapter> removed = r;
    h->hold.store(true);
    std::thread audio([&] { runRamp(*graph, {64}, 1); });
    ASSERT_TRUE(waitFor([&] { return h->inside.load(); }));
    std::atomic<bool> closed{false};
    // The editor captures its own copy of the pointer and drops it inside the session; the test
    // drops its copy too, so neither decides how long r lives.
    std::thread editor([&, r]() mutable {
        {
            auto j = graph->getJanitor();
            EXPECT_EQ(j->removeProcessAdapter(r), 0);
            r.reset();
        }
        closed.store(true);
    });
    r.reset();
    // The running block goes on to r after h: r is kept, and its session with it.
    std::this_thread::sleep_for(30ms);
    EXPECT_FALSE(closed.load());
    EXPECT_FALSE(removed.expired());
    // The block must be let go before the joins, because the editor is waiting for it to end.
    h->hold.store(false);
    audio.join();
    editor.join();
    EXPECT_TRUE(closed.load());
    // The close has finished by now, and with the old order gone nothing holds r any longer.
    EXPECT_TRUE(removed.expired());
}

// The audio thread checks its output in each block while the main thread puts a doubling adapter
// in place of the direct wire.
TEST_F(JanitorFixture, AnEditWhileAnotherThreadProcessesIsSeenWholeByTheNextBlock) {
    {
        auto j = graph->getJanitor();
        j->connect(graph->getStartNode(), graph->getEndNode());
    }
    std::atomic<bool> stop{false};
    std::atomic<int> edited{0};  // 1 once the edit session has closed
    std::atomic<bool> wrong{false};
    std::atomic<int> afterEdit{0};  // blocks begun after the edit closed
    std::thread audio([&] {
        constexpr std::uint32_t n = 64;
        std::vector<float> inL(n), inR(n), outL(n), outR(n);
        while (!stop.load()) {
            // Read before the block starts: a block that began earlier may rightly use the old
            // order even if the edit closes while it runs.
            const bool editDone = edited.load() == 1;
            float* in[2] = {inL.data(), inR.data()};
            ramp(in, n, 0);
            runBlock(*graph, inL, inR, outL, outR, n);
            // The old graph passes the input, the new one doubles it; nothing in between.
            const float factor = outL[0];  // the first input sample is 1 (the block is changed in place)
            for (std::uint32_t k = 0; k < n; ++k) {
                const float expected = float(k + 1);
                // One factor must fit the whole block, for example 10 or 20 at k = 9. Exact
                // comparison is fine because these small whole numbers are exact in a float.
                if (outL[k] != factor * expected || (factor != 1.0f && factor != 2.0f)) {
                    // The exchange lets only the first mismatch be reported, so a broken run does
                    // not flood the output.
                    if (!wrong.exchange(true)) ADD_FAILURE() << "k " << k << " out " << outL[k] << " factor " << factor;
                }
            }
            if (editDone) {
                if (factor != 2.0f) wrong.store(true);
                afterEdit.fetch_add(1);
            }
        }
    });
    // Gives the audio thread time to run blocks on the old wiring first.
    std::this_thread::sleep_for(5ms);
    auto a = makePObject<TestAdapter>(host, 1, 1, 0, 2.0f);
    {
        auto j = graph->getJanitor();
        j->addProcessAdapter(a);
        j->connect(graph->getStartNode(), a->getInputNode(0));
        j->connect(a->getOutputNode(0), graph->getEndNode());
        // Until this line the direct wire and the adapter both reach the end node, which would
        // give a factor of 1 + 2 = 3. No block may hear that state.
        j->removeConnection(graph->getStartNode(), graph->getEndNode());
    }
    // Set after the session's scope has ended, so seeing 1 means that the close has returned.
    edited.store(1);
    EXPECT_TRUE(waitFor([&] { return afterEdit.load() >= 10; }));
    stop.store(true);
    audio.join();
    EXPECT_FALSE(wrong.load());
}

// Two threads edit the same graph in turn while a third runs blocks; a shared counter shows
// whether two sessions were ever open at once.
TEST_F(JanitorFixture, SessionsOfTwoThreadsDoNotOverlap) {
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    auto editor = [&](int rounds) {
        for (int r = 0; r < rounds; ++r) {
            auto j = graph->getJanitor();
            // fetch_add returns the value from before, so anything but 0 means that the other
            // thread is inside its session.
            if (inside.fetch_add(1) != 0) overlapped.store(true);
            auto nested = graph->getJanitor();  // joins this thread's own session
            if (nested != j) overlapped.store(true);
            auto a = makePObject<TestAdapter>(host, 1, 1);
            j->addProcessAdapter(a);
            nested->connect(graph->getStartNode(), a->getInputNode(0));
            nested->connect(a->getOutputNode(0), graph->getEndNode());
            nested.reset();
            // Undoes the round's edit, edges included, so the graph is the same after any number
            // of rounds.
            j->removeProcessAdapter(a);
            // Counted down while j is still held. After the release the other thread could enter
            // first and see a 1 that is no overlap.
            inside.fetch_sub(1);
        }
    };
    std::thread first(editor, 100), second(editor, 100);
    std::thread audio([&] { runRamp(*graph, {64}, 200); });
    first.join();
    second.join();
    audio.join();
    EXPECT_FALSE(overlapped.load());
    // Only the start and end nodes are left after 200 rounds.
    EXPECT_EQ(vertices(), 2u);
    EXPECT_EQ(edges(), 0u);
    EXPECT_EQ(graph->getStartNode()->getCopyBufferCount(), 0u);
    EXPECT_FALSE(GraphAccess::processingMutex(*graph).isHeld());
}

// A thread that cannot get the session within the lock timeout gets an exception instead of
// waiting for ever.
TEST_F(JanitorFixture, WaitingForAnotherThreadsSessionEndsWithTheDeadlockException) {
    auto held = graph->getJanitor();
    std::string message;
    {
        // Shortens the lock timeouts for this scope, so the test needs about 50 ms.
        const tarsel::com::testing::ShortLockTimeouts shortLocks(std::chrono::milliseconds(50));
        // It has to be another thread, since this one would simply join the session it already
        // holds.
        std::thread other([&] {
            try {
                graph->getJanitor();
            } catch (const tarsel::com::DeadLockException& e) {
                message = e.what();
            }
        });
        other.join();
    }
    // Reading the message needs no lock because the thread that wrote it has been joined.
    EXPECT_EQ(message, "deadlock exception");
    // The other thread's failed attempt did not disturb the open session, which still closes as
    // usual.
    held.reset();
    EXPECT_FALSE(GraphAccess::processingMutex(*graph).isHeld());
}

}  // namespace
