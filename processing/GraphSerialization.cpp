// The graph in the saved state: eight members in a fixed order, read back into a
// default-constructed graph. Run-time state (order, delays, frame stacks, locks, listeners) is
// rebuilt, not stored.
#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/graph/adj_list_serialize.hpp>
// list.hpp of this boost uses the library version type without including it.
#include <boost/serialization/library_version_type.hpp>
#include <boost/serialization/list.hpp>
#include <boost/serialization/shared_ptr.hpp>
#include <boost/serialization/vector.hpp>
#include <boost/serialization/weak_ptr.hpp>

#include "processing/Graph.h"
#include "processing/GraphStructure.h"
#include "processing/Janitor.h"
#include "processing/ProcessAdapter.h"
#include "processing/parameter/ParameterConnectionSet.h"

namespace processing {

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
    ar << structure->adjacency;
}

template <class Archive>
void Graph::load(Archive& ar, const unsigned int /*version*/) {
    ar >> self;  // the pointer that owns this graph: it is owned from here on
    ar >> hostInfo;
    ar >> startNode;
    ar >> endNode;
    ar >> objects;
    indexObjects();
    ar >> hostParameters;
    auto set = std::make_shared<parameter::ParameterConnectionSet>();
    ar >> *set;
    connections = set;
    ar >> structure->adjacency;

    // The MIDI objects were read into the list directly.
    publishMidiTargets();
    reconnectAdapterListeners();
    if (auto owner = self.lock()) {
        // Every node's vertex field is its index again, and the close rebuilds the order.
        owner->getJanitor()->renumberVertices();
    }
}

void Graph::reconnectAdapterListeners() {
    for (const auto& object : objects)
        if (auto adapter = std::dynamic_pointer_cast<ProcessAdapter>(object)) connectAdapterListeners(adapter);
}

template void Graph::save(boost::archive::text_oarchive&, const unsigned int) const;
template void Graph::load(boost::archive::text_iarchive&, const unsigned int);

}  // namespace processing
