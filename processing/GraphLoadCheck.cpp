// The check of a graph just read from a saved state, before anything runs it. A saved state can
// come back damaged; every field the archive reads may be anything, so the graph is only run once
// its parts are known to fit together as the edit session keeps them.
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "processing/Graph.h"
#include "processing/GraphStructure.h"
#include "processing/HostParameterCount.h"
#include "processing/ProcessAdapter.h"
#include "processing/StateTrailer.h"
#include "processing/parameter/HasParameter.h"
#include "processing/parameter/Parameter.h"
#include "processing/parameter/ParameterConnection.h"
#include "processing/parameter/ParameterConnectionSet.h"

namespace processing {

namespace {

// A delay no circuit reaches: more than a minute and a half at 44.1 kHz. The order rebuild sizes
// every node's delay line by its delay.
constexpr std::uint64_t maxLoadedDelay = std::uint64_t{1} << 22;

[[noreturn]] void damaged(const std::string& what) { throw gwl::processing::DamagedState("damaged state: " + what); }

std::string nameOf(const PObject& object) { return "\"" + object.getName() + "\""; }

}  // namespace

void Graph::checkLoaded() {
    if (self.lock().get() != this) damaged("the graph's own pointer is not the graph");
    const auto& adjacency = structure->adjacency;
    const auto& view = structure->view;
    const std::size_t count = boost::num_vertices(adjacency);
    std::unordered_map<const ProcessorNode*, Structure::Vertex> vertexOf;
    for (Structure::Vertex v = 0; v < count; ++v) vertexOf.emplace(view[v].get(), v);
    auto vertex = [&](const ProcessorNode* node) {
        const auto at = vertexOf.find(node);
        if (at == vertexOf.end()) damaged("node " + nameOf(*node) + " is not a vertex");
        return at->second;
    };

    // The start and end node.
    if (!startNode || !endNode) damaged("no start or end node");
    const auto& startObject = *startNode;
    const auto& endObject = *endNode;
    if (typeid(startObject) != typeid(StartNode) || typeid(endObject) != typeid(EndNode))
        damaged("the start or end node is of another kind");
    if (!contains(startNode) || !contains(endNode)) damaged("the start or end node is not among the objects");
    if (boost::in_degree(vertex(startNode.get()), adjacency) != 0) damaged("the start node has inputs");
    if (boost::out_degree(vertex(endNode.get()), adjacency) != 0) damaged("the end node has outputs");

    // No object is listed twice; every node among the objects is a vertex; the adapters.
    if (members.size() != objects.size()) damaged("an object is listed twice");
    std::unordered_set<const ProcessAdapter*> adapters;
    for (const auto& object : objects) {
        if (!object) damaged("an empty object");
        if (auto* node = dynamic_cast<const ProcessorNode*>(object.get())) vertex(node);
        if (auto* adapter = dynamic_cast<const ProcessAdapter*>(object.get())) adapters.insert(adapter);
    }

    // Every adapter is wired to its own pins and only to them, and every pin and adapter node
    // belongs to an adapter of this graph.
    std::unordered_set<const ProcessorNode*> belonging;
    for (const ProcessAdapter* adapter : adapters) {
        const auto& node = adapter->getNode();
        if (!node || node->getAdapter() != adapter || !contains(node))
            damaged("processor " + nameOf(*adapter) + " has no node of its own");
        const Structure::Vertex v = vertex(node.get());
        if (boost::in_degree(v, adjacency) != adapter->getNumInputNodes() ||
            boost::out_degree(v, adjacency) != adapter->getNumOutputNodes())
            damaged("the pins and edges of processor " + nameOf(*adapter) + " disagree");
        belonging.insert(node.get());
        for (const auto& pin : adapter->getInputNodes()) {
            if (!pin || pin->getAdapter() != adapter || !contains(pin) || !belonging.insert(pin.get()).second)
                damaged("an input pin of processor " + nameOf(*adapter) + " is not its own");
            const Structure::Vertex p = vertex(pin.get());
            if (!boost::edge(p, v, adjacency).second || boost::out_degree(p, adjacency) != 1)
                damaged("an input pin of processor " + nameOf(*adapter) + " does not lead to it");
        }
        for (const auto& pin : adapter->getOutputNodes()) {
            if (!pin || pin->getAdapter() != adapter || !contains(pin) || !belonging.insert(pin.get()).second)
                damaged("an output pin of processor " + nameOf(*adapter) + " is not its own");
            const Structure::Vertex p = vertex(pin.get());
            if (!boost::edge(v, p, adjacency).second || boost::in_degree(p, adjacency) != 1)
                damaged("an output pin of processor " + nameOf(*adapter) + " is not fed by it");
        }
    }
    for (Structure::Vertex v = 0; v < count; ++v) {
        const ProcessorNode* node = view[v].get();
        const bool pinLike = dynamic_cast<const ProcessAdapter::InputNode*>(node) ||
                             dynamic_cast<const ProcessAdapter::OutputNode*>(node) ||
                             dynamic_cast<const ProcessAdapterNode*>(node);
        if (pinLike && !belonging.count(node)) damaged("node " + nameOf(*node) + " belongs to no processor");
    }

    // The host parameters.
    if (hostParameters.size() != static_cast<std::size_t>(hostParameterCount))
        damaged(std::to_string(hostParameters.size()) + " host parameters");
    std::unordered_set<const parameter::Parameter*> hosts;
    for (const auto& parameter : hostParameters)
        if (!parameter || !contains(parameter) || !hosts.insert(parameter.get()).second)
            damaged("a host parameter is not among the objects");

    // The parameter connections join two parameters each.
    if (!connections) damaged("no parameter connections");
    for (const auto& connection : connections->getConnections()) {
        if (!connection->getSource() || !connection->getTarget()) damaged("a parameter connection without its ends");
        for (const auto& op : *connection->getOperators()) {
            if (!op) damaged("a parameter connection with an empty operator");
            // An operator's parameters are read through pointers that a damaged state can empty.
            if (auto* holder = dynamic_cast<parameter::HasParameter*>(op.get()))
                for (std::uint64_t i = 0; i < holder->numParameters(); ++i)
                    if (!holder->getParameter(i)) damaged("an operator without its parameter");
        }
    }

    // No cycle, every delay within bounds: a depth-first walk gives the order of the delays.
    std::vector<std::uint8_t> colour(count, 0);  // 0 new, 1 on the walk, 2 done
    std::vector<Structure::Vertex> finished;
    finished.reserve(count);
    std::vector<std::pair<Structure::Vertex, boost::graph_traits<Structure::AdjacencyList>::out_edge_iterator>> walk;
    for (Structure::Vertex root = 0; root < count; ++root) {
        if (colour[root] != 0) continue;
        colour[root] = 1;
        walk.emplace_back(root, boost::out_edges(root, adjacency).first);
        while (!walk.empty()) {
            auto& [v, next] = walk.back();
            if (next == boost::out_edges(v, adjacency).second) {
                colour[v] = 2;
                finished.push_back(v);
                walk.pop_back();
                continue;
            }
            const Structure::Vertex w = boost::target(*next, adjacency);
            ++next;
            if (colour[w] == 1) damaged("the connections form a cycle");
            if (colour[w] == 0) {
                colour[w] = 1;
                walk.emplace_back(w, boost::out_edges(w, adjacency).first);
            }
        }
    }
    std::vector<std::uint64_t> delay(count, 0);
    for (auto at = finished.rbegin(); at != finished.rend(); ++at) {  // every node after its inputs
        const Structure::Vertex v = *at;
        std::uint64_t latest = 0;
        for (auto [edge, last] = boost::in_edges(v, adjacency); edge != last; ++edge)
            latest = std::max(latest, delay[boost::source(*edge, adjacency)]);
        const std::uint64_t latency = view[v]->getLatency();
        if (latency > maxLoadedDelay || latest + latency > maxLoadedDelay)
            damaged("node " + nameOf(*view[v]) + " would delay by more than " + std::to_string(maxLoadedDelay) +
                    " samples");
        delay[v] = latest + latency;
    }

    // The copy buffers: one per successor, as the edit session keeps them. A record that counted
    // more than the node has successors is damaged; the buffers are made only now.
    for (Structure::Vertex v = 0; v < count; ++v) {
        ProcessorNode& node = *view[v];
        const std::uint64_t successors = boost::out_degree(v, adjacency);
        if (node.getStoredCopyBufferCount() > successors)
            damaged("node " + nameOf(node) + " counts " + std::to_string(node.getStoredCopyBufferCount()) +
                    " copy buffers for " + std::to_string(successors) + " successors");
        node.setCopyBufferCount(successors);
    }
}

}  // namespace processing
