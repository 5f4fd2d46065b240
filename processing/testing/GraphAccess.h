// The tests' way to the graph's structure primitives and its processing lock, which the graph
// keeps to its edit session: tests build graphs with them directly and look at the lock.
#pragma once

#include <cstdint>
#include <memory>

#include "processing/Graph.h"

namespace processing::testkit {

struct GraphAccess {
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
    static void processStart(Graph& graph, Frames* input, std::uint32_t n) { graph.processStart(input, n); }
    static void processOrder(Graph& graph, float** outputs, std::uint32_t n) { graph.processOrder(outputs, n); }
    static ProcessingMutex& processingMutex(Graph& graph) { return graph.processingMutex; }
    static std::uint64_t rebuilds(const Graph& graph) { return graph.rebuilds; }
};

}  // namespace processing::testkit
