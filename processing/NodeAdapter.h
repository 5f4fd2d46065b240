// The model objects of the circuit's audio wiring: a pin (an input or output node of a processor,
// the graph's start or end node) and an audio connection between two pins. The connection holds its
// two pins; the graph edge itself lives in the graph and is made and removed by the model
// controller.
#pragma once

#include <memory>

#include <boost/serialization/version.hpp>

#include "processing/ModelInterfaces.h"
#include "processing/ProcessorNode.h"

namespace gwl::processing {

class NodeAdapter : public INode {
public:
    using NodePtr = std::shared_ptr<::processing::ProcessorNode>;

    /// An adapter under a shared pointer, bound to `node`, self link set.
    static std::shared_ptr<NodeAdapter> create(const NodePtr& node);

    NodeAdapter() = default;

    void setNode(const NodePtr& n) { node = n; }
    const NodePtr& getNode() const { return node; }

    /// A pin's node leaves the graph with its processor: nothing to do here.
    bool removeFrom(const std::shared_ptr<IModelController>& controller) override;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);  // ModelSerialization.cpp

    NodePtr node;
};

class NodeConnection : public INodeConnection {
public:
    /// A connection under a shared pointer, self link set, with both ends set.
    static std::shared_ptr<NodeConnection> create(const std::shared_ptr<NodeAdapter>& source,
                                                  const std::shared_ptr<NodeAdapter>& destination);

    NodeConnection() = default;

    /// tarsel::com::exceptions::IllegalArgumentException "source node cannot be NULL" for an
    /// empty pointer; the stored end stays.
    void setSource(const std::shared_ptr<NodeAdapter>& pin);
    /// The same for the destination ("destintaion node cannot be NULL").
    void setDestination(const std::shared_ptr<NodeAdapter>& pin);
    /// The graph nodes behind the two ends.
    NodeAdapter::NodePtr getSourceNode() const { return source->getNode(); }
    NodeAdapter::NodePtr getDestinationNode() const { return destination->getNode(); }

    /// Hands the connection to the controller's removeConnection.
    bool removeFrom(const std::shared_ptr<IModelController>& controller) override;
    std::shared_ptr<ModelObject> getSource() const override { return source; }
    std::shared_ptr<ModelObject> getDestination() const override { return destination; }

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);  // ModelSerialization.cpp

    std::shared_ptr<NodeAdapter> source;
    std::shared_ptr<NodeAdapter> destination;
};

}  // namespace gwl::processing

BOOST_CLASS_VERSION(gwl::processing::NodeAdapter, 0)
BOOST_CLASS_VERSION(gwl::processing::NodeConnection, 0)
