// ctest-label: subsystem-4
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "processing/Graph.h"
#include "processing/Janitor.h"
#include "processing/NodeAdapter.h"
#include "processing/ParameterAdapter.h"
#include "processing/testing/ModelKit.h"
#include "processing/testing/HostFakes.h"
#include "processing/testing/TestAdapter.h"

namespace {

using namespace gwl::processing;
using namespace processing::testkit;
using ::processing::Graph;

// Removes what model objects hand it from a real graph, each request in one edit session of its own.
class GraphController : public RecordingController {
public:
    // The graph is shared, not borrowed, so the controller keeps it alive however long a test
    // holds the controller.
    explicit GraphController(std::shared_ptr<Graph> graph) : graph(std::move(graph)) {}

    // The request is logged before the type check, so a call that ends in false still shows up in
    // `calls`. A connection that is null or not a `NodeConnection` fails the cast and is refused
    // without opening an edit session.
    bool removeConnection(std::shared_ptr<IConnection> connection) override {
        calls.push_back("removeConnection");
        auto wire = std::dynamic_pointer_cast<NodeConnection>(connection);
        if (!wire) return false;
        // The janitor answers 0 on success; a nonzero result becomes false, which is how the
        // graph's own refusal reaches `remove()`.
        return graph->getJanitor()->removeConnection(wire->getSourceNode(), wire->getDestinationNode()) == 0;
    }
    bool removeParameter(std::shared_ptr<IParameter> parameter) override {
        calls.push_back("removeParameter");
        auto adapter = std::dynamic_pointer_cast<ParameterAdapter>(parameter);
        if (!adapter) return false;
        // A host parameter is answered with true and no edit session is opened: the caller hears
        // success while the object stays in the graph.
        if (adapter->isHostParameter()) return true;
        return graph->getJanitor()->removeObject(adapter->getParameter()) == 0;
    }

private:
    std::shared_ptr<Graph> graph;
};

// Looks for the very same object: shared pointers compare by address, so an equal-looking
// parameter elsewhere does not count.
bool holds(const Graph& graph, const std::shared_ptr<::processing::PObject>& object) {
    const auto& objects = graph.getObjects();
    return std::find(objects.begin(), objects.end(), object) != objects.end();
}

// Whether the edge is there: connecting it again is refused exactly when it is.
bool hasEdge(Graph& graph, const NodeConnection& wire) {
    // One session spans the probe and its undoing. Every nonzero result of `connect` is read as
    // "already there", so use this only with a wire whose two ends the graph would otherwise
    // accept.
    auto session = graph.getJanitor();
    if (session->connect(wire.getSourceNode(), wire.getDestinationNode()) != 0) return true;
    // The probe has just made the edge, so it must be taken out again, or asking the question
    // would change the graph under test.
    session->removeConnection(wire.getSourceNode(), wire.getDestinationNode());
    return false;
}

// Member initialisers run in declaration order: the graph needs `host`, and the controller needs
// `graph`, so these three must stay in this order.
struct Circuit {
    std::shared_ptr<::processing::testkit::TestHostInfo> host = std::make_shared<::processing::testkit::TestHostInfo>();
    std::shared_ptr<Graph> graph = Graph::create(host);
    std::shared_ptr<GraphController> controller = std::make_shared<GraphController>(graph);
    std::shared_ptr<NodeConnection> wire;
    std::shared_ptr<ParameterAdapter> knob;

    Circuit() {
        auto start = NodeAdapter::create(graph->getStartNode());
        auto end = NodeAdapter::create(graph->getEndNode());
        // The edge is made in the graph itself; the model's `wire` is created separately from the
        // same two adapters, so both sides describe one connection.
        EXPECT_EQ(graph->getJanitor()->connect(start->getNode(), end->getNode()), 0);
        wire = NodeConnection::create(start, end);
        knob = ParameterAdapter::create(::processing::parameter::Parameter::create(0));
        // The parameter is created on its own and then added, so that `removeObject` later has
        // something to take out.
        EXPECT_EQ(graph->getJanitor()->addObject(knob->getParameter()), 0);
    }
};

TEST(ModelRemovalInGraph, RefusedLeavesModelAndGraphAsTheyWere) {
    Circuit c;
    std::vector<std::string> log;
    c.wire->connectRemovalListener(listener(log, "wire", false));
    c.knob->connectRemovalListener(listener(log, "knob", false));
    // `auto` without a reference copies the list, so the later comparison is with a snapshot and
    // not with the live list itself.
    const auto objectsBefore = c.graph->getObjects();

    EXPECT_FALSE(c.wire->remove(c.controller));
    EXPECT_FALSE(c.knob->remove(c.controller));
    EXPECT_TRUE(c.controller->calls.empty());  // the controller was never asked
    EXPECT_TRUE(hasEdge(*c.graph, *c.wire));
    EXPECT_EQ(c.graph->getObjects(), objectsBefore);
    EXPECT_TRUE(c.wire->getSource() && c.wire->getDestination());
    // `rfind` with position 0 matches at the start only, so this says that the name still begins
    // with the prefix a new parameter is given.
    EXPECT_EQ(c.knob->getParameter()->getName().rfind("Parameter:", 0), 0u);
}

TEST(ModelRemovalInGraph, ConfirmedRemovesFromTheGraphWithOneRequest) {
    Circuit c;
    std::vector<std::string> log;
    c.wire->connectRemovalListener(listener(log, "wire", true));
    c.knob->connectRemovalListener(listener(log, "knob", true));

    EXPECT_TRUE(c.wire->remove(c.controller));
    EXPECT_TRUE(c.knob->remove(c.controller));
    // One entry per removal: a listener's consent leads to a single request, not to repeated ones.
    EXPECT_EQ(c.controller->calls, (std::vector<std::string>{"removeConnection", "removeParameter"}));
    EXPECT_FALSE(hasEdge(*c.graph, *c.wire));
    EXPECT_FALSE(holds(*c.graph, c.knob->getParameter()));
    // The edge is gone: removing the same connection again is the graph's refusal.
    EXPECT_FALSE(c.wire->remove(c.controller));
    // The model objects live on with their last owners.
    EXPECT_TRUE(c.wire->getSourceNode());
    // The second "wire" comes from the repeated removal: the listener is asked and agrees before
    // the graph refuses.
    EXPECT_EQ(log, (std::vector<std::string>{"wire", "knob", "wire"}));
}

TEST(ModelRemovalInGraph, HostParametersStay) {
    Circuit c;
    auto hostKnob = ParameterAdapter::create(c.graph->getHostParameter(0), true);
    ASSERT_TRUE(hostKnob->getParameter());
    // True here means only that nobody objected; the next check shows that the parameter is still
    // in the graph.
    EXPECT_TRUE(hostKnob->remove(c.controller));
    EXPECT_TRUE(holds(*c.graph, hostKnob->getParameter()));
}

}  // namespace
