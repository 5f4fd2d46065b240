#include "processing/ModelController.h"

#include <functional>
#include <iostream>
#include <stdexcept>

#include "processing/Janitor.h"
#include "processing/ModelFactory.h"
#include "processing/ParameterConnection.h"
#include "processing/Plugin.h"
#include "processing/PluginAdapter.h"
#include "processing/ProcessorAdapter.h"
#include "processing/parameter/Parameter.h"
#include "processing/pluginTypes/VST2xImpl.h"
#include "tarsel/com/TypeName.h"

namespace gwl::processing {

std::shared_ptr<ModelController> ModelController::create() {
    auto controller = std::make_shared<ModelController>();
    controller->self = controller;
    return controller;
}

ModelController::~ModelController() = default;

void ModelController::setGraph(const std::shared_ptr<::processing::Graph>& newGraph) {
    std::lock_guard<std::mutex> lock(boundMutex);
    const bool changed = newGraph != boundGraph;
    boundGraph = newGraph;
    if (!boundGraph) return;
    // Adapters made for another graph stand for nodes and parameters that are not in this one.
    hostParameters.assign(boundGraph->getNumHostParameters(), nullptr);
    if (changed) {
        entryNode.reset();
        exitNode.reset();
    }
}

std::shared_ptr<::processing::Graph> ModelController::getGraph() const {
    std::lock_guard<std::mutex> lock(boundMutex);
    return boundGraph;
}

std::shared_ptr<IProcessor> ModelController::createNode(std::string typeName, bool connectToExit) {
    const std::shared_ptr<::processing::Graph> graph = getGraph();
    if (!graph) return {};
    try {
        return createNodeIn(typeName, connectToExit);
    } catch (const ::processing::ShellPluginException&) {
        throw;  // the editor offers the choice of sub-plug-in
    } catch (const std::exception& e) {
        throw std::runtime_error("creating " + typeName + " failed: " + e.what());
    } catch (...) {
        throw std::runtime_error("creating " + typeName + " failed: unknown error.");
    }
}

std::shared_ptr<IProcessor> ModelController::createNodeIn(const std::string& typeName, bool connectToExit) {
    const std::shared_ptr<::processing::Graph> graph = getGraph();
    if (!graph) return {};
    if (tarsel::com::TypeName::parse(typeName).name == "Plugin") return createPlugin(typeName);

    // The processor is built before the session opens: building it takes no part of the graph.
    auto object = ModelFactory::instance().create(typeName, getHostInfo());
    if (!object) return {};  // e.g. the receiver of a channel that is not published
    auto janitor = graph->getJanitor();
    const bool added = janitor->addProcessAdapter(object) == 0;
    try {
        if (connectToExit) janitor->connect(object->getOutputNode(0), graph->getEndNode());
        auto adapter = std::make_shared<ProcessorAdapter>();
        adapter->setProcessAdapter(object);
        adapter->setSelf(adapter);
        return adapter;
    } catch (...) {
        // A processor without a model object could never be reached again: it leaves the graph
        // in the same session, so no block ever runs it.
        if (added) {
            try {
                janitor->removeProcessAdapter(object);
            } catch (const std::exception& e) {
                std::cerr << "model controller: removing " << typeName << " again failed: " << e.what() << std::endl;
            }
        }
        throw;
    }
}

std::shared_ptr<IProcessor> ModelController::createPlugin(std::string typeName) {
    const std::shared_ptr<::processing::Graph> graph = getGraph();
    if (!graph) return {};
    // Loading the plug-in happens outside the session: it does not hold up the audio.
    auto node = ModelFactory::instance().createPlugin<Plugin>(typeName, getHostInfo());
    if (!node) return {};
    // A plug-in that did not load (its file gone, its library refused) would sit in the circuit
    // doing nothing: a new one is refused with the reason. A saved state keeps such a node, so
    // that a missing file loses nothing; that road does not come here.
    if (const std::shared_ptr<APluginImpl> impl = node->getImpl();
        impl && !impl->isValid() && !impl->getErrorText().empty())
        throw std::runtime_error(impl->getErrorText());
    bool refused;
    {
        auto janitor = graph->getJanitor();
        refused = janitor->addProcessAdapter(node) != 0;
    }
    if (refused) return {};
    auto adapter = makeModelObject<PluginAdapter>();
    adapter->setProcessAdapter(node);
    return adapter;
}

std::shared_ptr<IConnection> ModelController::connectParameters(std::shared_ptr<IParameter> source,
                                                                std::shared_ptr<IParameter> target) {
    const std::shared_ptr<::processing::Graph> graph = getGraph();
    auto connection = ParameterConnection::create(source, target);
    // No edit session sees it: the graph is told of it as of an edit.
    if (connection && graph) graph->tellEdited();
    return connection;
}

std::shared_ptr<IConnection> ModelController::connectNodes(std::shared_ptr<INode> source,
                                                           std::shared_ptr<INode> target) {
    const std::shared_ptr<::processing::Graph> graph = getGraph();
    if (!graph) return {};
    auto from = std::dynamic_pointer_cast<NodeAdapter>(source);
    auto to = std::dynamic_pointer_cast<NodeAdapter>(target);
    if (!from || !to) return {};
    bool refused;
    {
        auto janitor = graph->getJanitor();
        refused = janitor->connect(from->getNode(), to->getNode()) != 0;
    }
    if (refused) return {};
    return NodeConnection::create(from, to);
}

bool ModelController::removeConnection(std::shared_ptr<IConnection> connection) {
    const std::shared_ptr<::processing::Graph> graph = getGraph();
    if (!graph) return false;
    auto audio = std::dynamic_pointer_cast<NodeConnection>(connection);
    if (!audio) return false;
    auto janitor = graph->getJanitor();
    return janitor->removeConnection(audio->getSourceNode(), audio->getDestinationNode()) == 0;
}

bool ModelController::removeProcessor(std::shared_ptr<IProcessor> processor) {
    const std::shared_ptr<::processing::Graph> graph = getGraph();
    if (!graph) return false;
    auto adapter = std::dynamic_pointer_cast<ProcessorAdapter>(processor);
    if (!adapter || !adapter->getProcessAdapter()) return false;
    auto janitor = graph->getJanitor();
    return janitor->removeProcessAdapter(adapter->getProcessAdapter()) == 0;
}

std::shared_ptr<INode> ModelController::fixedNode(std::shared_ptr<NodeAdapter>& cache,
                                                  const NodeAdapter::NodePtr& node) {
    if (!cache) cache = NodeAdapter::create(node);
    return cache;
}

std::shared_ptr<INode> ModelController::getEntryNode() {
    std::lock_guard<std::mutex> lock(boundMutex);
    if (!boundGraph) return {};
    return fixedNode(entryNode, boundGraph->getStartNode());
}

std::shared_ptr<INode> ModelController::getExitNode() {
    std::lock_guard<std::mutex> lock(boundMutex);
    if (!boundGraph) return {};
    return fixedNode(exitNode, boundGraph->getEndNode());
}

std::shared_ptr<IHostInfo> ModelController::getHostInfo() {
    const std::shared_ptr<::processing::Graph> graph = getGraph();
    return graph ? graph->getHostInfo() : nullptr;
}

std::shared_ptr<IParameter> ModelController::createParameter() {
    const std::shared_ptr<::processing::Graph> graph = getGraph();
    if (!graph) return {};
    auto adapter = makeModelObject<ParameterAdapter>();
    auto parameter = ::processing::parameter::Parameter::create(0);
    bool refused;
    {
        auto janitor = graph->getJanitor();
        refused = janitor->addObject(parameter) != 0;
    }
    if (refused) return {};
    adapter->setParameter(parameter);
    return adapter;
}

bool ModelController::removeParameter(std::shared_ptr<IParameter> parameter) {
    const std::shared_ptr<::processing::Graph> graph = getGraph();
    auto adapter = std::dynamic_pointer_cast<ParameterAdapter>(parameter);
    if (!adapter) return false;
    if (adapter->isHostParameter()) return true;  // host parameters stay
    if (!graph) return false;
    auto janitor = graph->getJanitor();
    return janitor->removeObject(adapter->getParameter()) == 0;
}

std::shared_ptr<IParameter> ModelController::getHostParameter(std::int32_t index) {
    std::lock_guard<std::mutex> lock(boundMutex);
    if (!boundGraph || index < 0 || static_cast<std::size_t>(index) >= hostParameters.size()) return {};
    auto& entry = hostParameters[static_cast<std::size_t>(index)];
    if (!entry) entry = ParameterAdapter::create(boundGraph->getHostParameter(static_cast<std::uint64_t>(index)), true);
    return entry;
}

std::int64_t ModelController::getNumHostParameters() {
    const std::shared_ptr<::processing::Graph> graph = getGraph();
    return graph ? static_cast<std::int64_t>(graph->getNumHostParameters()) : 0;
}

namespace {

// Asks the processor model object for a new pin inside the session and puts the pin's node into
// the graph with `add`; empty when either refuses.
template <class PinNode>
std::shared_ptr<INode> addPinTo(::processing::Graph& graph, const std::function<std::shared_ptr<INode>()>& ask,
                                std::int32_t (::processing::Graph::Janitor::*add)(const std::shared_ptr<PinNode>&)) {
    auto janitor = graph.getJanitor();
    // The processor's processing walks its pins: no block may run it while one is added.
    janitor->holdProcessing();
    auto pin = std::dynamic_pointer_cast<NodeAdapter>(ask());
    if (!pin) return {};
    if (((*janitor).*add)(std::dynamic_pointer_cast<PinNode>(pin->getNode())) != 0) return {};
    return pin;
}

}  // namespace

std::shared_ptr<INode> ModelController::addInput(std::shared_ptr<IProcessor> processor) {
    const std::shared_ptr<::processing::Graph> graph = getGraph();
    if (!graph || !processor) return {};
    return addPinTo<::processing::ProcessAdapter::InputNode>(
        *graph, [&] { return processor->addInput(); }, &::processing::Graph::Janitor::addInputNode);
}

std::shared_ptr<INode> ModelController::addOutput(std::shared_ptr<IProcessor> processor) {
    const std::shared_ptr<::processing::Graph> graph = getGraph();
    if (!graph || !processor) return {};
    return addPinTo<::processing::ProcessAdapter::OutputNode>(
        *graph, [&] { return processor->addOutput(); }, &::processing::Graph::Janitor::addOutputNode);
}

void ModelController::getOperatorNames(std::vector<std::string>& names) {
    names.reserve(names.size() + 6);
    ParameterConnection::collectOperatorNames(names);
}

void ModelController::addOperator(std::shared_ptr<IConnection> connection, std::string operatorName) {
    const std::shared_ptr<::processing::Graph> graph = getGraph();
    if (auto parameterConnection = std::dynamic_pointer_cast<ParameterConnection>(connection)) {
        parameterConnection->addOperator(operatorName);
        if (graph) graph->tellEdited();
    }
}

std::int64_t ModelController::getGraphDelay() {
    const std::shared_ptr<::processing::Graph> graph = getGraph();
    return graph ? static_cast<std::int64_t>(graph->getDelay()) : 0;
}

void ModelController::updateGraph() {
    if (const std::shared_ptr<::processing::Graph> graph = getGraph())
        graph->getJanitor();  // opened and let go at once
}

}  // namespace gwl::processing
