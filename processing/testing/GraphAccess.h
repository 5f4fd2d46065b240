// The tests' way to the graph's structure primitives and its processing lock, which the graph
// keeps to its edit session: tests build graphs with them directly and look at the lock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "processing/Graph.h"
#include "processing/GraphStructure.h"
#include "processing/ProcessAdapter.h"

namespace processing::testkit {

struct GraphAccess {
    /// The line of a field's first and last byte, when both lie on one (else the two differ by
    /// one and a test that compares lines sees it).
    template <class Field>
    static std::uintptr_t lineOf(const Field* field, std::uintptr_t line) {
        const auto first = reinterpret_cast<std::uintptr_t>(field);
        // NOLINTNEXTLINE(bugprone-sizeof-expression): a pointer field's own bytes are a pointer's
        const auto last = first + sizeof(Field) - 1;
        return first / line == last / line ? first / line : ~std::uintptr_t{0};
    }
    /// The object's name field itself (where it lies, for the tests of the objects' layout).
    static const std::string& nameFieldOf(const PObject& object) { return object.name; }
    static std::uint64_t addVertex(Graph& graph, const std::shared_ptr<ProcessorNode>& node) {
        return graph.addVertex(node);
    }
    static bool addEdge(Graph& graph, const std::shared_ptr<ProcessorNode>& source,
                        const std::shared_ptr<ProcessorNode>& target) {
        return graph.addEdge(source, target);
    }
    static bool removeEdge(Graph& graph, const std::shared_ptr<ProcessorNode>& source,
                           const std::shared_ptr<ProcessorNode>& target) {
        return graph.removeEdge(source, target);
    }
    static void removeVertex(Graph& graph, const std::shared_ptr<ProcessorNode>& node) { graph.removeVertex(node); }
    static void rebuildOrder(Graph& graph) { graph.rebuildOrder(); }
    /// The rebuild from the end node over the whole graph, whatever the edits were.
    static void rebuildFully(Graph& graph) {
        graph.fullRebuildDue.store(true);
        graph.rebuildOrder();
    }
    /// Makes the next rebuild a full one.
    static void requestFullRebuild(Graph& graph) { graph.fullRebuildDue.store(true); }
    static void processStart(Graph& graph, Frames* input, std::uint32_t n) { graph.processStart(input, n); }
    static void processOrder(Graph& graph, float** outputs, std::uint32_t n) { graph.processOrder(outputs, n); }
    static ProcessingMutex& processingMutex(Graph& graph) { return graph.processingMutex; }
    /// Where the first of the fields that every block writes lies in the node.
    static const void* frameStackOf(const ProcessorNode& node) { return &node.frameStack; }
    /// The cache lines (address / line) of the fields a block touches of a node it passes with
    /// one input and one successor: the stack, the inputs and the successor count.
    static std::vector<std::uintptr_t> passingLines(const ProcessorNode& node, std::uintptr_t line) {
        return {lineOf(&node.frameStack, line), lineOf(&node.predecessors, line), lineOf(&node.outCount, line)};
    }
    /// The cache lines of the delays, which the block compares with the node's latency.
    static std::vector<std::uintptr_t> delayLines(const ProcessorNode& node, std::uintptr_t line) {
        return {lineOf(&node.delay, line), lineOf(&node.inputDelay, line)};
    }
    /// The cache line of the adapter an adapter's node runs.
    static std::uintptr_t adapterLine(const ProcessAdapterNode& node, std::uintptr_t line) {
        return lineOf(&node.adapter, line);
    }
    /// The nodes a block walks.
    static const std::vector<ProcessorNode*>& processingSteps(const Graph& graph) { return graph.processingSteps; }
    static std::uint64_t rebuilds(const Graph& graph) { return graph.rebuilds; }
    /// Rebuilds over the whole graph, and the nodes the last update planned.
    static std::uint64_t fullRebuilds(const Graph& graph) { return graph.structure->fullRebuilds; }
    static std::size_t nodesLastPlanned(const Graph& graph) { return graph.structure->update.planning.size(); }

    /// What a full rebuild would make differently from the graph as its last rebuild left it: the
    /// vertices whose plan or order marks would differ, the order, the total delay. Empty when
    /// nothing would; the graph is left as it was (nothing is committed).
    static std::string fullRebuildDiffers(Graph& graph) {
        auto& s = *graph.structure;
        std::vector<std::pair<ProcessorNode*, ProcessorNode::OrderMark>> marks;
        for (Graph::Structure::Vertex v = 0; v < boost::num_vertices(s.adjacency); ++v)
            if (ProcessorNode* node = s.view[v].get()) marks.emplace_back(node, node->orderMark);
        const auto order = s.order;
        const auto orderSteps = s.orderSteps;
        const auto unplaced = s.foundUnplaced;
        const bool nullVertex = s.nullVertex;
        const bool cycle = graph.cycleFound;

        graph.searchOrder();
        graph.planStreams(graph.orderBlockSize);
        const auto commit = graph.prepareCommit(graph.orderBlockSize);
        std::string differs;
        for (const auto& change : commit->changes)
            differs += "plan of vertex " + std::to_string(change.node->getVertex()) + "; ";
        if (commit->order != graph.processingOrder) differs += "the order; ";
        if (s.order != order) differs += "the editing side's order; ";
        if (s.orderSteps != orderSteps) differs += "the steps of the editing side's order; ";
        if (commit->steps != graph.processingSteps) differs += "the steps; ";
        if (commit->totalDelay != graph.getDelay()) differs += "the total delay; ";
        for (auto& [node, kept] : marks) {
            const auto& full = node->orderMark;
            const bool same = full.position == kept.position && full.found == kept.found &&
                              (full.found == ProcessorNode::OrderMark::none ||
                               (full.placedBefore == kept.placedBefore && full.foundByEnd == kept.foundByEnd &&
                                full.placedByEnd == kept.placedByEnd && full.parent == kept.parent)) &&
                              full.delay == kept.delay && full.inputDelay == kept.inputDelay &&
                              full.outCount == kept.outCount;
            if (!same) differs += "marks of vertex " + std::to_string(node->getVertex()) + "; ";
            node->orderMark = kept;
        }
        s.order = order;
        s.orderSteps = orderSteps;
        s.foundUnplaced = unplaced;
        s.nullVertex = nullVertex;
        graph.cycleFound = cycle;
        return differs;
    }
};

}  // namespace processing::testkit
