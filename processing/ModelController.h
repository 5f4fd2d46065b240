// The model controller of one plug-in instance: the IModelController over the instance's graph.
// It keeps only the node adapters of the start and end node and one adapter per host parameter,
// each made on first request; everything else it makes belongs to the caller.
//
// The graph it is bound to and the adapters it keeps are guarded by a lock of their own: a state
// load may bind a new graph on the host's thread while the GUI thread edits (a script, the mouse).
// Every operation works on the graph bound when it began. Every graph edit runs inside the graph's
// edit session, which keeps audio blocks out while it is open.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "processing/Graph.h"
#include "processing/IModelController.h"
#include "processing/NodeAdapter.h"
#include "processing/ParameterAdapter.h"

namespace gwl::processing {

class ModelController : public IModelController {
public:
    /// A controller under a shared pointer with its self link set, without a graph.
    static std::shared_ptr<ModelController> create();

    ModelController() = default;
    ~ModelController() override;
    ModelController(const ModelController&) = delete;
    ModelController& operator=(const ModelController&) = delete;

    /// Creates the processor named by `typeName` and puts it into the graph; with
    /// `connectToExit` its output 0 feeds the end node. Any "<package>.Plugin" type goes to
    /// createPlugin. Empty when the type's creator gives no object. Failures throw
    /// std::runtime_error "creating <typeName> failed: <what>" (a shell plug-in's
    /// processing::ShellPluginException passes unchanged) and leave the graph as it was.
    std::shared_ptr<IProcessor> createNode(std::string typeName, bool connectToExit) override;
    /// A parameter connection between two parameter adapters (the graph's session is not used).
    std::shared_ptr<IConnection> connectParameters(std::shared_ptr<IParameter> source,
                                                   std::shared_ptr<IParameter> target) override;
    /// Empty when either is no pin, or the graph refuses the edge (a node outside the graph, an
    /// edge that exists, or one that would close a cycle).
    std::shared_ptr<IConnection> connectNodes(std::shared_ptr<INode> source, std::shared_ptr<INode> target) override;
    /// False for anything but an audio connection and for an edge that is gone.
    bool removeConnection(std::shared_ptr<IConnection> connection) override;
    bool removeProcessor(std::shared_ptr<IProcessor> processor) override;
    std::shared_ptr<INode> getEntryNode() override;
    std::shared_ptr<INode> getExitNode() override;
    std::shared_ptr<IHostInfo> getHostInfo() override;
    std::shared_ptr<IParameter> createParameter() override;
    bool removeParameter(std::shared_ptr<IParameter> parameter) override;
    /// The same adapter for an index until the next setGraph; empty outside 0 .. count - 1.
    std::shared_ptr<IParameter> getHostParameter(std::int32_t index) override;
    std::int64_t getNumHostParameters() override;
    /// The new pin, put into the graph; empty for a processor that cannot grow one.
    std::shared_ptr<INode> addInput(std::shared_ptr<IProcessor> processor) override;
    std::shared_ptr<INode> addOutput(std::shared_ptr<IProcessor> processor) override;
    void getOperatorNames(std::vector<std::string>& names) override;
    /// Appends the operator to a parameter connection; ignored for any other connection.
    void addOperator(std::shared_ptr<IConnection> connection, std::string operatorName) override;
    /// The circuit's total latency in samples.
    std::int64_t getGraphDelay() override;
    /// Opens the edit session and lets go of it: the graph rebuilds when no one else holds it.
    void updateGraph() override;

    /// A hosted plug-in node through the model factory, loaded before the edit session opens.
    /// A plug-in that does not load throws its error text ("could not load <location>").
    virtual std::shared_ptr<IProcessor> createPlugin(std::string typeName);

    /// Binds the controller to `graph` (the plug-in object's after opening and after every state
    /// load). A new graph gets fresh adapters: host parameters, start and end node.
    void setGraph(const std::shared_ptr<::processing::Graph>& graph);
    std::shared_ptr<::processing::Graph> getGraph() const;

private:
    std::shared_ptr<IProcessor> createNodeIn(const std::string& typeName, bool connectToExit);
    std::shared_ptr<INode> fixedNode(std::shared_ptr<NodeAdapter>& cache, const NodeAdapter::NodePtr& node);

    std::weak_ptr<ModelController> self;
    mutable std::mutex boundMutex;  // guards the four fields below
    std::shared_ptr<::processing::Graph> boundGraph;
    std::shared_ptr<NodeAdapter> entryNode;
    std::shared_ptr<NodeAdapter> exitNode;
    std::vector<std::shared_ptr<ParameterAdapter>> hostParameters;
};

}  // namespace gwl::processing
