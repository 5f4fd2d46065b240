// The graph's adjacency of processor nodes, kept out of Graph.h so that only the units that
// change or walk the structure (the graph, its edit session, its saved form) include the boost
// graph library.
#pragma once

#include <memory>

#include <boost/graph/adjacency_list.hpp>

#include "processing/Graph.h"

namespace processing {

namespace bgl {
/// The vertex property of the graph's adjacency: the node of the vertex.
struct processor_node_t {
    typedef boost::vertex_property_tag kind;
};
}  // namespace bgl

struct Graph::Structure {
    using NodeProperty = boost::property<bgl::processor_node_t, std::shared_ptr<ProcessorNode>>;
    using AdjacencyList = boost::adjacency_list<boost::listS, boost::vecS, boost::bidirectionalS, NodeProperty>;
    using Vertex = AdjacencyList::vertex_descriptor;
    using VertexView = boost::property_map<AdjacencyList, bgl::processor_node_t>::type;

    Structure() : view(boost::get(bgl::processor_node_t(), adjacency)) {}

    /// Whether the node is the node of its vertex here.
    bool holds(const std::shared_ptr<ProcessorNode>& node) const {
        return node && node->getVertex() < boost::num_vertices(adjacency) && view[node->getVertex()] == node;
    }

    AdjacencyList adjacency;
    VertexView view;
};

}  // namespace processing
