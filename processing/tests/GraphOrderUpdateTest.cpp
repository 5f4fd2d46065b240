// ctest-label: subsystem-2
// An edit session's close searches the order again only from where its edits changed it: the
// order, every node's plan (delays, rings, blocks, copies) and the marks the next update starts
// from are exactly what a rebuild over the whole graph gives, after every edit of long random
// sequences, and an edit at the end of a long chain plans a handful of nodes, not the chain.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "processing/Graph.h"
#include "processing/Janitor.h"
#include "processing/testing/GraphAccess.h"
#include "processing/testing/GraphKit.h"
#include "processing/testing/HostFakes.h"
#include "processing/testing/TestAdapter.h"

namespace {

using namespace processing;
using namespace processing::testkit;

/// A circuit edited at random: adapters of one to three inputs and one or two outputs with
/// latencies, plain nodes, wires between any source and any target, unwiring (the adapters' own
/// pin wires too), removals; one to four edits per session.
class RandomEditor {
public:
    RandomEditor(const std::shared_ptr<TestHostInfo>& host, std::uint32_t seed)
        : graph(Graph::create(host)), host(host), random(seed) {}

    std::shared_ptr<Graph> graph;

    void session() {
        auto j = graph->getJanitor();
        const int edits = pick(1, 4);
        for (int e = 0; e < edits; ++e) edit(*j);
    }

private:
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }
    template <class T>
    const T& any(const std::vector<T>& from) {
        return from[static_cast<std::size_t>(pick(0, static_cast<int>(from.size()) - 1))];
    }

    /// What a wire may start from (outputs) or lead to (inputs): the start or the end node, the
    /// plain nodes, and the adapters' pins of that side.
    std::vector<std::shared_ptr<ProcessorNode>> wireEnds(bool outputs) const {
        std::vector<std::shared_ptr<ProcessorNode>> out{outputs ? std::shared_ptr<ProcessorNode>(graph->getStartNode())
                                                                : std::shared_ptr<ProcessorNode>(graph->getEndNode())};
        out.insert(out.end(), nodes.begin(), nodes.end());
        for (const auto& a : adapters) {
            if (outputs)
                out.insert(out.end(), a->getOutputNodes().begin(), a->getOutputNodes().end());
            else
                out.insert(out.end(), a->getInputNodes().begin(), a->getInputNodes().end());
        }
        return out;
    }

    void edit(Graph::Janitor& j) {
        const int what = pick(0, 99);
        if (what < 14 || adapters.size() + nodes.size() < 3) {
            auto a = makePObject<TestAdapter>(host, static_cast<std::uint64_t>(pick(1, 3)),
                                              static_cast<std::uint64_t>(pick(1, 2)),
                                              static_cast<std::uint64_t>(pick(0, 3) == 0 ? pick(1, 40) : 0));
            ASSERT_EQ(j.addProcessAdapter(a), 0);
            adapters.push_back(a);
        } else if (what < 20) {
            auto n = makePObject<NOPNode>("plain");
            ASSERT_EQ(j.addNode(n), 0);
            nodes.push_back(n);
        } else if (what < 70) {
            // Refused when it exists or would close a cycle: the refusal is an edit too.
            const auto source = any(wireEnds(true));
            const auto target =
                pick(0, 3) == 0 ? std::shared_ptr<ProcessorNode>(graph->getEndNode()) : any(wireEnds(false));
            const bool refused = source == target || graph->findEdge(source, target) ||
                                 walksTo(target->getVertex(), source->getVertex());
            EXPECT_EQ(j.connect(source, target), refused ? 1 : 0);
        } else if (what < 88) {
            const auto edges = graph->getEdges();
            if (edges.empty()) return;
            const auto [from, to] = any(edges);
            EXPECT_EQ(j.removeConnection(graph->getNode(from), graph->getNode(to)), 0);
        } else if (what < 95 && !adapters.empty()) {
            const auto at = adapters.begin() + pick(0, static_cast<int>(adapters.size()) - 1);
            ASSERT_EQ(j.removeProcessAdapter(*at), 0);
            adapters.erase(at);
        } else if (!nodes.empty()) {
            const auto at = nodes.begin() + pick(0, static_cast<int>(nodes.size()) - 1);
            ASSERT_EQ(j.removeVertex(*at), 0);
            ASSERT_EQ(j.removeObject(*at), 0);
            nodes.erase(at);
        }
    }

    /// Whether the edges as they stand lead from vertex `from` to vertex `to`, walked here.
    bool walksTo(std::uint64_t from, std::uint64_t to) const {
        const auto edges = graph->getEdges();
        std::vector<std::uint64_t> pending{from};
        std::vector<bool> seen(graph->getNumVertices(), false);
        seen[from] = true;
        while (!pending.empty()) {
            const std::uint64_t v = pending.back();
            pending.pop_back();
            if (v == to) return true;
            for (const auto& [source, target] : edges)
                if (source == v && !seen[target]) {
                    seen[target] = true;
                    pending.push_back(target);
                }
        }
        return false;
    }

    std::shared_ptr<TestHostInfo> host;
    std::mt19937 random;
    std::vector<std::shared_ptr<TestAdapter>> adapters;
    std::vector<std::shared_ptr<NOPNode>> nodes;
};

/// The nodes of the order a block walks: all but the adapters' pins, which have no step of their
/// own (their adapter's node feeds them).
std::vector<ProcessorNode*> stepsOf(const std::vector<ProcessorNode*>& order) {
    std::vector<ProcessorNode*> steps;
    for (ProcessorNode* node : order)
        if (!dynamic_cast<ProcessAdapter::InputNode*>(node) && !dynamic_cast<ProcessAdapter::OutputNode*>(node))
            steps.push_back(node);
    return steps;
}

TEST(GraphOrderUpdate, EveryEditOfRandomSequencesGivesWhatTheFullRebuildGives) {
    auto host = std::make_shared<TestHostInfo>();
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        RandomEditor editor(host, seed);
        const std::uint64_t fullBefore = GraphAccess::fullRebuilds(*editor.graph);
        constexpr int sessions = 400;
        int playing = 0;  // sessions after which a circuit of several nodes reached the end node
        for (int s = 0; s < sessions; ++s) {
            editor.session();
            if (::testing::Test::HasFatalFailure()) return;
            const std::string differs = GraphAccess::fullRebuildDiffers(*editor.graph);
            ASSERT_EQ(differs, "") << "seed " << seed << ", session " << s;
            ASSERT_EQ(GraphAccess::processingSteps(*editor.graph), stepsOf(editor.graph->getProcessingOrder()))
                << "seed " << seed << ", session " << s;
            if (editor.graph->getProcessingOrder().size() > 6) ++playing;
        }
        // The updates were made, not full rebuilds in their place (a session whose edits were all
        // refused looks at the graph anew), and on circuits that play.
        EXPECT_LT(GraphAccess::fullRebuilds(*editor.graph) - fullBefore, sessions / 5u) << "seed " << seed;
        EXPECT_GT(playing, sessions / 2) << "seed " << seed;
    }
}

TEST(GraphOrderUpdate, AnEditAtTheEndOfALongChainPlansAHandfulOfNodes) {
    auto host = std::make_shared<TestHostInfo>();
    auto graph = Graph::create(host);
    std::shared_ptr<ProcessorNode> last = graph->getStartNode();
    {
        auto j = graph->getJanitor();
        for (int i = 0; i < 300; ++i) {
            auto a = makePObject<TestAdapter>(host, 1, 1, i % 7 == 0 ? 3 : 0);
            j->addProcessAdapter(a);
            j->connect(last, a->getInputNode(0));
            last = a->getOutputNode(0);
        }
        j->connect(last, graph->getEndNode());
    }
    const std::uint64_t delay = graph->getDelay();
    ASSERT_EQ(delay, 3u * 43u);
    const std::uint64_t fullBefore = GraphAccess::fullRebuilds(*graph);
    auto added = makePObject<TestAdapter>(host, 1, 1, 5);
    {
        auto j = graph->getJanitor();
        j->addProcessAdapter(added);
        j->connect(last, added->getInputNode(0));
        j->connect(added->getOutputNode(0), graph->getEndNode());
    }
    EXPECT_EQ(GraphAccess::fullRebuilds(*graph), fullBefore);
    // The new adapter's three vertices, the end node and the chain's last pin (a second successor).
    EXPECT_LE(GraphAccess::nodesLastPlanned(*graph), 6u);
    EXPECT_EQ(graph->getDelay(), delay + 5);
    EXPECT_EQ(graph->getProcessingOrder().size(), 3u * 301u + 1u);
    EXPECT_EQ(GraphAccess::fullRebuildDiffers(*graph), "");

    graph->getJanitor()->removeProcessAdapter(added);
    EXPECT_EQ(GraphAccess::fullRebuilds(*graph), fullBefore);
    EXPECT_LE(GraphAccess::nodesLastPlanned(*graph), 3u);
    EXPECT_EQ(graph->getDelay(), delay);
    EXPECT_EQ(GraphAccess::fullRebuildDiffers(*graph), "");
}

TEST(GraphOrderUpdate, RemovingFromALongChainSearchesOnlyWhatLeadsToItAgain) {
    auto host = std::make_shared<TestHostInfo>();
    auto graph = Graph::create(host);
    std::vector<std::shared_ptr<TestAdapter>> chain;
    std::shared_ptr<ProcessorNode> last = graph->getStartNode();
    {
        auto j = graph->getJanitor();
        for (int i = 0; i < 300; ++i) {
            // The first adapter and every tenth after it delay by two samples.
            chain.push_back(makePObject<TestAdapter>(host, 1, 1, i % 10 == 0 ? 2 : 0));
            j->addProcessAdapter(chain.back());
            j->connect(last, chain.back()->getInputNode(0));
            last = chain.back()->getOutputNode(0);
        }
        j->connect(last, graph->getEndNode());
    }
    ASSERT_EQ(graph->getDelay(), 2u * 30u);
    const std::uint64_t fullBefore = GraphAccess::fullRebuilds(*graph);
    struct Removal {
        const char* what;
        std::size_t at;           // in the chain as it stands
        std::uint64_t delay;      // the graph's delay after it
        std::size_t mostPlanned;  // nodes planned
    };
    // The search meets the nodes before the removed adapter again (three per adapter, the start
    // node and the pin wired anew); the nodes after it keep their places, and only those whose
    // delay moved are planned again.
    const Removal removals[] = {
        {"the second adapter, without a delay of its own", 1, 60, 3 * 1 + 2},
        {"the first adapter, whose delay every later node loses", 0, 58, 2 + 3 * 298},
        {"one in the middle", 140, 58, 3 * 140 + 2},
        {"one of the chain's first third", 100, 58, 3 * 100 + 2},
    };
    for (const Removal& removal : removals) {
        SCOPED_TRACE(removal.what);
        {
            auto j = graph->getJanitor();
            const auto gone = chain[removal.at];
            std::shared_ptr<ProcessorNode> before = removal.at == 0
                                                        ? std::shared_ptr<ProcessorNode>(graph->getStartNode())
                                                        : chain[removal.at - 1]->getOutputNode(0);
            ASSERT_EQ(j->removeProcessAdapter(gone), 0);
            ASSERT_EQ(j->connect(before, chain[removal.at + 1]->getInputNode(0)), 0);
            chain.erase(chain.begin() + static_cast<std::ptrdiff_t>(removal.at));
        }
        EXPECT_EQ(GraphAccess::fullRebuilds(*graph), fullBefore);
        EXPECT_LE(GraphAccess::nodesLastPlanned(*graph), removal.mostPlanned);
        EXPECT_EQ(graph->getDelay(), removal.delay);
        EXPECT_EQ(graph->getProcessingOrder().size(), 3u * chain.size() + 1u);
        EXPECT_EQ(GraphAccess::fullRebuildDiffers(*graph), "");
    }
    // The chain plays, as late as its delay says: the host's input is worked on in place, so each
    // block gets it anew.
    std::vector<float> inL(64), inR(64), outL(64), outR(64);
    std::vector<float> heard;
    for (int block = 0; block < 2; ++block) {
        std::fill(inL.begin(), inL.end(), 0.5f);
        std::fill(inR.begin(), inR.end(), 0.5f);
        runBlock(*graph, inL, inR, outL, outR, 64);
        heard.insert(heard.end(), outL.begin(), outL.end());
    }
    EXPECT_FLOAT_EQ(heard[57], 0.0f);
    EXPECT_FLOAT_EQ(heard[58], 0.5f);
    EXPECT_FLOAT_EQ(heard[127], 0.5f);
}

TEST(GraphOrderUpdate, AWireIsRefusedExactlyWhenItClosesACycleWhateverTheSessionDidBefore) {
    auto host = std::make_shared<TestHostInfo>();
    auto graph = Graph::create(host);
    std::vector<std::shared_ptr<TestAdapter>> chain;
    {
        auto j = graph->getJanitor();
        std::shared_ptr<ProcessorNode> last = graph->getStartNode();
        for (int i = 0; i < 6; ++i) {
            chain.push_back(makePObject<TestAdapter>(host, 1, 1));
            j->addProcessAdapter(chain.back());
            j->connect(last, chain.back()->getInputNode(0));
            last = chain.back()->getOutputNode(0);
        }
        j->connect(last, graph->getEndNode());
    }
    // Beside the chain, from the start node to the end node, and after it in the order; its second
    // input is free.
    auto side = makePObject<TestAdapter>(host, 2, 1);
    {
        auto j = graph->getJanitor();
        j->addProcessAdapter(side);
        j->connect(graph->getStartNode(), side->getInputNode(0));
        j->connect(side->getOutputNode(0), graph->getEndNode());
    }
    enum class Before { nothing, aRemoval, aWireAdded };
    struct Wire {
        const char* what;
        Before before;
        std::shared_ptr<ProcessorNode> source, target;
        std::int32_t result;
    };
    auto out = [&](int i) -> std::shared_ptr<ProcessorNode> { return chain[i]->getOutputNode(0); };
    auto in = [&](int i) -> std::shared_ptr<ProcessorNode> { return chain[i]->getInputNode(0); };
    const Wire wires[] = {
        {"forwards along the chain", Before::nothing, out(1), in(4), 0},
        {"backwards along the chain", Before::nothing, out(4), in(1), 1},
        {"backwards after a removal elsewhere", Before::aRemoval, out(1), in(0), 1},
        {"backwards over the removed wire", Before::aRemoval, out(5), in(2), 0},
        {"forwards after a removal", Before::aRemoval, out(0), in(3), 0},
        // The wire added leads from the side adapter, later in the last order, into the chain.
        {"backwards through a wire added before", Before::aWireAdded, out(4), side->getInputNode(1), 1},
        {"forwards through a wire added before", Before::aWireAdded, out(2), side->getInputNode(1), 0},
        {"from the start node", Before::nothing, graph->getStartNode(), in(5), 0},
        {"into the start node", Before::nothing, out(2), graph->getStartNode(), 1},
        {"a node to itself", Before::aRemoval, in(2), in(2), 1},
    };
    for (const Wire& wire : wires) {
        SCOPED_TRACE(wire.what);
        const auto edgesBefore = graph->getEdges();
        {
            auto j = graph->getJanitor();
            // Cut between the third and the fourth adapter; or the side adapter's output wired into
            // the fourth adapter too.
            if (wire.before == Before::aRemoval) {
                ASSERT_EQ(j->removeConnection(out(2), in(3)), 0);
            }
            if (wire.before == Before::aWireAdded) {
                ASSERT_EQ(j->connect(side->getOutputNode(0), in(3)), 0);
            }
            EXPECT_EQ(j->connect(wire.source, wire.target), wire.result);
            // The chain as it was, for the next case.
            if (wire.result == 0) {
                ASSERT_EQ(j->removeConnection(wire.source, wire.target), 0);
            }
            if (wire.before == Before::aRemoval) {
                ASSERT_EQ(j->connect(out(2), in(3)), 0);
            }
            if (wire.before == Before::aWireAdded) {
                ASSERT_EQ(j->removeConnection(side->getOutputNode(0), in(3)), 0);
            }
        }
        EXPECT_FALSE(graph->isCycleFound());
        EXPECT_EQ(graph->getEdges().size(), edgesBefore.size());
        EXPECT_EQ(GraphAccess::fullRebuildDiffers(*graph), "");
    }
}

TEST(GraphOrderUpdate, WhatTheEditsRecordDoesNotHoldMakesTheNextRebuildAFullOne) {
    auto host = std::make_shared<TestHostInfo>();
    auto graph = Graph::create(host);
    auto a = makePObject<TestAdapter>(host, 1, 1, 4);
    auto b = makePObject<TestAdapter>(host, 1, 1, 0);
    {
        auto j = graph->getJanitor();
        j->addProcessAdapter(a);
        j->addProcessAdapter(b);
        j->connect(graph->getStartNode(), a->getInputNode(0));
        j->connect(a->getOutputNode(0), b->getInputNode(0));
        j->connect(b->getOutputNode(0), graph->getEndNode());
    }
    ASSERT_EQ(graph->getDelay(), 4u);
    // A latency that changed without a word, which the processing road found and took on, then
    // an edit elsewhere: an update would keep a's old delay in the marks it starts from.
    const std::uint64_t fullBefore = GraphAccess::fullRebuilds(*graph);
    a->setLatency(9);
    std::vector<float> inL(64, 0.5f), inR(64, 0.5f), outL(64), outR(64);
    runBlock(*graph, inL, inR, outL, outR, 64);
    ASSERT_EQ(graph->getDelay(), 9u);
    auto side = makePObject<NOPNode>("side");
    {
        auto j = graph->getJanitor();
        j->addNode(side);
        j->connect(graph->getStartNode(), side);
    }
    EXPECT_EQ(graph->getDelay(), 9u);
    EXPECT_EQ(GraphAccess::fullRebuilds(*graph), fullBefore + 1);
    EXPECT_EQ(GraphAccess::fullRebuildDiffers(*graph), "");

    // A new block size sizes everything anew.
    host->blockSize = 128;
    {
        auto j = graph->getJanitor();
        j->connect(side, graph->getEndNode());
    }
    EXPECT_EQ(GraphAccess::fullRebuilds(*graph), fullBefore + 2);
    EXPECT_EQ(GraphAccess::fullRebuildDiffers(*graph), "");
}

}  // namespace
