/*
 * Builds pins and audio connections with their self links set, and passes a connection's removal
 * to the controller. A pin agrees to removal without using the controller.
 */
#include "processing/NodeAdapter.h"

#include "processing/IModelController.h"
#include "tarsel/com/Exception.h"

namespace gwl::processing {

std::shared_ptr<NodeAdapter> NodeAdapter::create(const NodePtr& node) {
    auto adapter = makeModelObject<NodeAdapter>();
    adapter->setNode(node);
    return adapter;
}

bool NodeAdapter::removeFrom(const std::shared_ptr<IModelController>& /*controller*/) { return true; }

std::shared_ptr<NodeConnection> NodeConnection::create(const std::shared_ptr<NodeAdapter>& source,
                                                       const std::shared_ptr<NodeAdapter>& destination) {
    auto connection = makeModelObject<NodeConnection>();
    // Going through the setters means a null end throws and the unfinished connection is
    // destroyed; with both ends null, the source is reported.
    connection->setSource(source);
    connection->setDestination(destination);
    return connection;
}

void NodeConnection::setSource(const std::shared_ptr<NodeAdapter>& pin) {
    // getSourceNode dereferences this end, so null is kept out here.
    if (!pin) TARSEL_THROW(tarsel::com::exceptions::IllegalArgumentException, "source node cannot be NULL");
    source = pin;
}

void NodeConnection::setDestination(const std::shared_ptr<NodeAdapter>& pin) {
    if (!pin) TARSEL_THROW(tarsel::com::exceptions::IllegalArgumentException, "destintaion node cannot be NULL");
    destination = pin;
}

bool NodeConnection::removeFrom(const std::shared_ptr<IModelController>& controller) {
    // The controller must not be null. It receives the connection through the self link, which
    // yields an empty pointer if unset.
    return controller->removeConnection(selfAs<IConnection>());
}

}  // namespace gwl::processing
