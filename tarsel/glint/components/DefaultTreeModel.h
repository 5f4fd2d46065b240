// The tree behind a column browser: nodes with a value each, children in the order they were
// added, and one event (TreeModelStateChanged) after every change. Node ids are dense indices
// that are never reused: removing a node only unlinks it and the nodes below it, so an id once
// handed out keeps naming the same node.
//
// Every operation checks the node id it is given: an id the model never handed out is refused
// with IllegalArgumentException before it reaches the graph, where it would index past the
// vertex storage.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <boost/graph/adjacency_list.hpp>

#include "tarsel/com/Exception.h"
#include "tarsel/com/events/EventSender.h"

namespace tarsel::glint::components {

namespace events {
/// Some node of the tree, its value or its children changed; the model is the sender.
struct TreeModelStateChanged {};
}  // namespace events

template <class T>
class DefaultTreeModel : public tarsel::com::events::EventSender<events::TreeModelStateChanged> {
public:
    using Node = std::uint64_t;
    using NodeValue = T;
    using StateSender = tarsel::com::events::EventSender<events::TreeModelStateChanged>;

    /// The root with the empty value; one node.
    DefaultTreeModel() { rootNode = static_cast<Node>(boost::add_vertex(T{}, graph)); }
    virtual ~DefaultTreeModel() = default;

    Node getRootNode() const { return rootNode; }
    int getNumNodes() const { return numNodes; }
    /// Whether the model handed out this id (an unlinked node counts; it keeps its id).
    bool holdsNode(Node node) const { return node < boost::num_vertices(graph); }

    const T& getNodeValue(Node node) const { return graph[vertex(node)]; }
    T& getNodeValue(Node node) { return graph[vertex(node)]; }
    void setNodeValue(Node node, const T& value) {
        graph[vertex(node)] = value;
        fireStateChanged();
    }
    int getNumChildren(Node node) const { return static_cast<int>(boost::out_degree(vertex(node), graph)); }
    /// Appends the children's ids to `out`, in the order they were added.
    void getChildren(Node node, std::vector<Node>& out) const {
        auto [first, last] = boost::out_edges(vertex(node), graph);
        for (; first != last; ++first) out.push_back(static_cast<Node>(boost::target(*first, graph)));
    }
    /// The parent of a linked node other than the root; false for the root and unlinked nodes.
    bool getParent(Node node, Node& parent) const {
        auto [first, last] = boost::in_edges(vertex(node), graph);
        if (first == last) return false;
        parent = static_cast<Node>(boost::source(*first, graph));
        return true;
    }

    /// A new child at the end of `parent`'s children, with the empty value.
    Node addNode(Node parent) { return addNode(parent, T{}); }
    Node addNode(Node parent, const T& value) {
        const Vertex p = vertex(parent);
        const Vertex child = boost::add_vertex(value, graph);
        boost::add_edge(p, child, graph);
        ++numNodes;
        fireStateChanged();
        return static_cast<Node>(child);
    }
    /// Unlinks the node and every node below it; their ids stay. The root, and a node that is
    /// unlinked already, are left alone (no event), so the count never drops twice for a node.
    void removeNode(Node node) {
        const Vertex v = vertex(node);
        if (node == rootNode || boost::in_degree(v, graph) == 0) return;
        numNodes -= unlink(v);
        fireStateChanged();
    }
    /// Removes each child of the node in turn.
    void removeChildren(Node node) {
        std::vector<Node> children;
        getChildren(node, children);
        for (Node child : children) removeNode(child);
    }

    StateSender& stateEvents() { return *this; }

protected:
    void fireStateChanged() { StateSender::notifyListeners(this, events::TreeModelStateChanged{}); }

private:
    using Graph = boost::adjacency_list<boost::vecS, boost::vecS, boost::bidirectionalS, T>;
    using Vertex = typename boost::graph_traits<Graph>::vertex_descriptor;

    Vertex vertex(Node node) const {
        if (!holdsNode(node))
            TARSEL_THROW(tarsel::com::exceptions::IllegalArgumentException, "no tree node " + std::to_string(node));
        return static_cast<Vertex>(node);
    }
    /// Clears the edges of v and of its subtree (children first collected, so no edge list is
    /// changed while it is walked); the number of nodes unlinked.
    int unlink(Vertex v) {
        std::vector<Vertex> pending{v};
        int count = 0;
        while (!pending.empty()) {
            const Vertex at = pending.back();
            pending.pop_back();
            auto [first, last] = boost::out_edges(at, graph);
            for (; first != last; ++first) pending.push_back(boost::target(*first, graph));
            boost::clear_vertex(at, graph);
            ++count;
        }
        return count;
    }

    Graph graph;
    Node rootNode = 0;
    std::int32_t numNodes = 1;
};

}  // namespace tarsel::glint::components
