// The graph's adjacency of processor nodes, kept out of Graph.h so that only the units that
// change or walk the structure (the graph, its edit session, its saved form) include the boost
// graph library.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include <boost/graph/adjacency_list.hpp>

#include "processing/Graph.h"

namespace processing {

namespace bgl {
/// The vertex property of the graph's adjacency: the node of the vertex.
struct processor_node_t {
    typedef boost::vertex_property_tag kind;
};
}  // namespace bgl

/// What one rebuild changes for processing: the changed nodes with their new resources, the new
/// order, the block size and the total delay. After it was applied it holds what it replaced,
/// which is freed with it on the editing thread.
struct OrderCommit {
    std::vector<ProcessorNode::Change> changes;
    // The changed nodes' plans, one per change, given to the nodes once every change was made.
    std::vector<ProcessorNode::Plan> plans;
    std::vector<ProcessorNode*> order;
    // The nodes of the order whose step does anything, in the order's order (see listSteps).
    std::vector<ProcessorNode*> steps;
    std::uint64_t block = 0;
    std::uint64_t totalDelay = 0;
    std::atomic<bool> done{false};
    // Commits handed over while an earlier one still waited: the audio thread takes them all at
    // once and applies the earliest first. Set before the hand-over, reordered by the audio thread.
    OrderCommit* previous = nullptr;
    // What the edits before this rebuild took out of the graph: the order it replaces may still
    // run it, so it goes with the commit, after the commit is in force.
    std::vector<std::shared_ptr<PObject>> keepAlive;

    /// Whether the node has a step of its own: every node but an adapter's pins, which their
    /// adapter's node feeds and which have no step and no latency of their own.
    static bool hasStep(const ProcessorNode& node);
    /// The steps of the order, from whether each of its nodes has one (`stepAt`, one per node of
    /// the order). A block walks only these, so that it touches a pin's memory only where the block
    /// passes through it; the list is made without looking at the nodes, whose memory an edit of a
    /// large circuit would otherwise have to fetch one by one.
    void listSteps(const std::vector<std::uint8_t>& stepAt);
};

struct Graph::Structure {
    using NodeProperty = boost::property<bgl::processor_node_t, std::shared_ptr<ProcessorNode>>;
    using AdjacencyList = boost::adjacency_list<boost::listS, boost::vecS, boost::bidirectionalS, NodeProperty>;
    using Vertex = AdjacencyList::vertex_descriptor;
    using VertexView = boost::property_map<AdjacencyList, bgl::processor_node_t>::type;
    using InEdgeIterator = boost::graph_traits<AdjacencyList>::in_edge_iterator;

    /// The order rebuild's working state, indexed by vertex and kept between rebuilds, so that a
    /// rebuild of a graph that did not grow allocates nothing.
    struct Rebuild {
        struct Step {
            Vertex vertex;
            InEdgeIterator next, last;
        };
        /// Where the search stands with a vertex.
        enum class Colour : std::uint8_t {
            unmet,      // not met yet
            searching,  // met, its inputs being searched: on the search's path
            finished,   // every input searched, the vertex placed (or left out)
        };
        std::vector<Colour> colour;
        std::vector<Step> stack;
        std::vector<Vertex> order;
        std::vector<std::uint64_t> finished;  // position in finishing order from 1, 0 while not finished
        std::vector<std::uint8_t> active;
        std::vector<std::uint64_t> outCount, delay, inputDelay;
        // The stream set-up each vertex's stream ends with (the last one asked for wins).
        std::vector<std::uint8_t> hasTarget;
        std::vector<std::uint64_t> targetBlock, targetDelay;
        // Whether the processing road reads the vertex's stream (it aligns several inputs there):
        // such streams are reserved larger, so that a latency change is taken in place.
        std::vector<std::uint8_t> readsStream;
        // Input pins of adapters with several of them: their own block takes the aligned input.
        std::vector<std::uint8_t> alignedPin;
    };

    /// What the edits since the last rebuild changed, for the next one to start where they did.
    struct Edits {
        // Nodes whose inputs changed (each keeps how many at the front stayed in its mark).
        std::vector<std::shared_ptr<ProcessorNode>> inputsChanged;
        // Nodes whose successors or copy buffers changed, and new vertices.
        std::vector<std::shared_ptr<ProcessorNode>> countsChanged;
        // Removed vertices: the last order may still name them until the next rebuild.
        std::vector<std::shared_ptr<ProcessorNode>> removed;
        // Whether an edge was added: until one is, the last order's marks say which node cannot
        // lead to which (a walk would cost the nodes that follow).
        bool edgesAdded = false;
    };

    /// The scratch of an update, kept so that updates of a graph that did not grow allocate little.
    struct Update {
        std::vector<Rebuild::Step> stack;
        std::vector<ProcessorNode*> path, oldTail, planning, unplaced;
        std::vector<std::uint8_t> oldTailSteps;  // `orderSteps` of the old tail
        ProcessorNode::Plan plan;                // the plan being made, whose predecessor list keeps its room
        // A search of one node's inputs alone: the marks it overwrote (given back when the rest of
        // the search turns out to change after all), and the later nodes whose delays it changed
        // (a heap by position).
        std::vector<std::pair<ProcessorNode*, ProcessorNode::OrderMark>> saved;
        std::vector<std::pair<std::uint64_t, ProcessorNode*>> retime;
    };

    Structure() : view(boost::get(bgl::processor_node_t(), adjacency)) {}

    /// Appends the node to the order.
    void place(ProcessorNode* node) {
        order.push_back(node);
        orderSteps.push_back(OrderCommit::hasStep(*node) ? 1 : 0);
    }
    /// The order up to `kept` nodes.
    void cutOrder(std::size_t kept) {
        order.resize(kept);
        orderSteps.resize(kept);
    }

    /// Whether the node is the node of its vertex here.
    bool holds(const std::shared_ptr<ProcessorNode>& node) const { return node && holds(*node); }
    bool holds(const ProcessorNode& node) const {
        return node.getVertex() < boost::num_vertices(adjacency) && view[node.getVertex()].get() == &node;
    }

    AdjacencyList adjacency;
    VertexView view;
    Rebuild rebuild;
    // The cycle check's working state: a vertex is seen in the current walk when it holds the mark.
    mutable std::vector<std::uint32_t> seen;
    mutable std::uint32_t seenMark = 0;
    mutable std::vector<Vertex> pending;

    // What the last rebuild left for the next one to start from (editing side only).
    std::vector<ProcessorNode*> order;          // the order of the last commit
    std::vector<std::uint8_t> orderSteps;       // one per node of `order`: whether it has a step
    std::vector<ProcessorNode*> foundUnplaced;  // nodes its search met but did not place (the start node)
    bool orderKnown = false;                    // the nodes' order marks are those of `order`
    bool nullVertex = false;                    // a vertex without a node (the marks cannot say)
    std::uint64_t orderBlock = 0;               // the block size it planned for
    std::uint64_t updates = 0;                  // updates made, each marking the nodes it meets
    std::uint64_t fullRebuilds = 0;             // rebuilds made over the whole graph
    Edits edits;
    Update update;

    // The hand-over (editing side): what the last commit handed over holds, the commits the audio
    // thread has not taken yet (or whose replaced resources were not freed yet), and what the
    // current edits removed, to go with their commit.
    std::vector<ProcessorNode*> handedOrder;
    std::uint64_t handedBlock = 0;
    std::uint64_t handedDelay = 0;
    std::vector<std::unique_ptr<OrderCommit>> inFlight;
    std::vector<std::shared_ptr<PObject>> retiring;
    // The copy buffers that commits on their way give nodes: the next commit keeps what it can of
    // these, not of the lists the audio thread is about to replace. Empty once none is on its way.
    std::unordered_map<const ProcessorNode*, std::vector<std::shared_ptr<Frames>>> stagedCopies;
    /// Frees the commits the audio thread has applied, with the resources they replaced.
    void reapCommits() {
        std::erase_if(inFlight,
                      [](const std::unique_ptr<OrderCommit>& c) { return c->done.load(std::memory_order_acquire); });
        if (inFlight.empty()) stagedCopies.clear();
    }
};

}  // namespace processing
