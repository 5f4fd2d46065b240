// The graph in the saved state: eight members in a fixed order, read back into a
// default-constructed graph. Run-time state (order, delays, frame stacks, locks, listeners) is
// rebuilt, not stored.
#include <string>
#include <unordered_set>

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/graph/adj_list_serialize.hpp>
// list.hpp of this boost uses the library version type without including it.
#include <boost/serialization/library_version_type.hpp>
#include <boost/serialization/list.hpp>
#include <boost/serialization/shared_ptr.hpp>
#include <boost/serialization/vector.hpp>
#include <boost/serialization/weak_ptr.hpp>

#include "processing/ArchiveOwnership.h"
#include "processing/Graph.h"
#include "processing/GraphStructure.h"
#include "processing/StateTrailer.h"
#include "processing/Janitor.h"
#include "processing/ProcessAdapter.h"
#include "processing/parameter/ParameterConnectionSet.h"

namespace processing {

/// Stands where the adjacency's record is in the archive, with the same class information in
/// front of it (tracking and version, "0 0"), and reads the adjacency through the checked reader.
struct Graph::AdjacencyRecord {
    Graph& graph;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int /*version*/) {
        graph.loadAdjacency(ar);
    }
};

namespace {

/// Writes the adjacency as the archive library does (the same class information in front of it,
/// the same fields in the same order), without the library's map from vertex to index, which
/// took an allocation for every vertex at every save: a vertex of this adjacency is its index.
template <class Adjacency>
struct AdjacencyWriting {
    const Adjacency& adjacency;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int /*version*/) const {
        int V = static_cast<int>(boost::num_vertices(adjacency));
        int E = static_cast<int>(boost::num_edges(adjacency));
        ar << BOOST_SERIALIZATION_NVP(V);
        ar << BOOST_SERIALIZATION_NVP(E);
        for (auto [vertex, last] = boost::vertices(adjacency); vertex != last; ++vertex)
            ar << boost::serialization::make_nvp("vertex_property",
                                                 boost::get(boost::vertex_all_t(), adjacency, *vertex));
        for (auto [edge, last] = boost::edges(adjacency); edge != last; ++edge) {
            const int u = static_cast<int>(boost::source(*edge, adjacency));
            const int v = static_cast<int>(boost::target(*edge, adjacency));
            ar << boost::serialization::make_nvp("u", u);
            ar << boost::serialization::make_nvp("v", v);
            ar << boost::serialization::make_nvp("edge_property", boost::get(boost::edge_all_t(), adjacency, *edge));
        }
        ar << boost::serialization::make_nvp("graph_property", boost::get_property(adjacency, boost::graph_all_t()));
    }
};

}  // namespace

template <class Archive>
void Graph::save(Archive& ar, const unsigned int /*version*/) const {
    ar << self;
    ar << hostInfo;
    ar << startNode;
    ar << endNode;
    ar << objects;
    ar << hostParameters;
    const parameter::ParameterConnectionSet none;
    ar << (connections ? *connections : none);
    const AdjacencyWriting<Structure::AdjacencyList> adjacency{structure->adjacency};
    ar << adjacency;
}

template <class Archive>
void Graph::load(Archive& ar, const unsigned int /*version*/) {
    ownedByArchive(ar, this);  // a read that fails from here on destroys the graph with the archive
    ar >> self;                // the pointer that owns this graph: it is owned from here on
    ar >> hostInfo;
    ar >> startNode;
    ar >> endNode;
    ar >> objects;
    indexObjects();
    ar >> hostParameters;
    auto set = std::make_shared<parameter::ParameterConnectionSet>();
    ar >> *set;
    connections = set;
    AdjacencyRecord adjacency{*this};
    ar >> adjacency;
    // Nothing of a graph that is not sound may run: checked whole before its first rebuild.
    checkLoaded();

    // The MIDI objects were read into the list directly.
    publishMidiTargets();
    reconnectAdapterListeners();
    if (auto owner = self.lock()) {
        // Every node's vertex field is its index again, and the close rebuilds the order.
        owner->getJanitor()->renumberVertices();
    }
}

template <class Archive>
void Graph::loadAdjacency(Archive& ar) {
    // The archive library's form of the adjacency: the vertex count and the edge count, every
    // vertex's property, every edge as its two ends and its (empty) property, the graph's (empty)
    // property. The library's own reader uses the counts and ends as indexes unchecked.
    auto& adjacency = structure->adjacency;
    if (boost::num_vertices(adjacency) != 0) throw gwl::processing::DamagedState("damaged state: graph read twice");
    unsigned int vertexCount = 0, edgeCount = 0;
    ar >> boost::serialization::make_nvp("V", vertexCount);
    ar >> boost::serialization::make_nvp("E", edgeCount);
    // Every vertex is the node of a listed object, and no object is two vertices.
    if (vertexCount > objects.size())
        throw gwl::processing::DamagedState("damaged state: " + std::to_string(vertexCount) + " vertices for " +
                                            std::to_string(objects.size()) + " objects");
    const std::uint64_t vertices = vertexCount;
    if (edgeCount > vertices * (vertices > 0 ? vertices - 1 : 0))
        throw gwl::processing::DamagedState("damaged state: " + std::to_string(edgeCount) + " edges between " +
                                            std::to_string(vertexCount) + " vertices");
    std::unordered_set<const ProcessorNode*> seen;
    for (std::uint64_t i = 0; i < vertices; ++i) {
        const auto v = boost::add_vertex(adjacency);
        ar >> boost::serialization::make_nvp("vertex_property", boost::get(boost::vertex_all_t(), adjacency, v));
        const std::shared_ptr<ProcessorNode>& node = structure->view[v];
        if (!node || !contains(node) || !seen.insert(node.get()).second)
            throw gwl::processing::DamagedState("damaged state: vertex " + std::to_string(i) +
                                                " is not a node of the graph's objects");
    }
    std::unordered_set<std::uint64_t> made;
    for (unsigned int i = 0; i < edgeCount; ++i) {
        int from = 0, to = 0;
        ar >> boost::serialization::make_nvp("u", from);
        ar >> boost::serialization::make_nvp("v", to);
        if (from < 0 || to < 0 || static_cast<std::uint64_t>(from) >= vertices ||
            static_cast<std::uint64_t>(to) >= vertices || from == to ||
            !made.insert(static_cast<std::uint64_t>(from) * vertices + static_cast<std::uint64_t>(to)).second)
            throw gwl::processing::DamagedState("damaged state: edge " + std::to_string(from) + " -> " +
                                                std::to_string(to) + " is not an edge between " +
                                                std::to_string(vertexCount) + " vertices");
        const auto edge =
            boost::add_edge(static_cast<Structure::Vertex>(from), static_cast<Structure::Vertex>(to), adjacency).first;
        ar >> boost::serialization::make_nvp("edge_property", boost::get(boost::edge_all_t(), adjacency, edge));
    }
    ar >> boost::serialization::make_nvp("graph_property", boost::get_property(adjacency, boost::graph_all_t()));
}

void Graph::reconnectAdapterListeners() {
    for (const auto& object : objects)
        if (auto adapter = std::dynamic_pointer_cast<ProcessAdapter>(object)) connectAdapterListeners(adapter);
}

template void Graph::save(boost::archive::text_oarchive&, const unsigned int) const;
template void Graph::load(boost::archive::text_iarchive&, const unsigned int);
template void Graph::loadAdjacency(boost::archive::text_iarchive&);

}  // namespace processing
