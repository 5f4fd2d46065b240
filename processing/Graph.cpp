#include "processing/Graph.h"

#include <algorithm>
#include <locale>
#include <sstream>
#include <string>

#include <boost/graph/depth_first_search.hpp>
#include <boost/graph/reverse_graph.hpp>

#include "com/kexError/KEXError.h"
#include "processing/GraphStructure.h"
#include "processing/GraphIdleHandler.h"
#include "processing/IMidiEventProcessor.h"
#include "processing/ProcessAdapter.h"
#include "processing/parameter/Parameter.h"
#include "processing/parameter/ParameterConnectionSet.h"
#include "tarsel/com/Exception.h"
#include "com/kexError/DeadlockPolicy.h"

namespace processing {

// ---------------------------------------------------------------------------------------------
// MIDI targets: the list the readers walk without a lock.

struct Graph::MidiTargets {
    std::vector<std::shared_ptr<PObject>> owners;  // keeps the targets alive while listed
    std::vector<IMidiEventProcessor*> targets;
    MidiTargets* retired = nullptr;  // older lists that a reader may still be walking
};

namespace {

struct MidiReading {
    std::atomic<int>& readers;
    explicit MidiReading(std::atomic<int>& readers) : readers(readers) { readers.fetch_add(1); }
    ~MidiReading() { readers.fetch_sub(1); }
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction.

Graph::Graph() : structure(std::make_unique<Structure>()) {}

Graph::~Graph() {
    MidiTargets* list = midiTargets.exchange(nullptr);
    while (list) {
        MidiTargets* older = list->retired;
        delete list;
        list = older;
    }
}

std::shared_ptr<Graph> Graph::create(const std::shared_ptr<IHostInfo>& hostInfo) {
    std::shared_ptr<Graph> graph(new Graph());
    graph->startNode = makePObject<StartNode>();
    graph->endNode = makePObject<EndNode>();
    graph->addObject(graph->startNode);
    graph->addVertex(graph->startNode);
    graph->addObject(graph->endNode);
    graph->addVertex(graph->endNode);
    graph->hostParameters.reserve(512);
    for (std::int32_t i = 0; i < 512; ++i) {
        auto parameter = parameter::Parameter::create(i);
        parameter->setName("host par. " + std::to_string(i + 1));
        graph->hostParameters.push_back(parameter);
        graph->addObject(parameter);
    }
    graph->connections = std::make_shared<parameter::ParameterConnectionSet>();
    graph->self = graph;
    // The host listener is tracked by the graph's own pointer, so it is connected once that exists.
    graph->setHostInfo(hostInfo);
    return graph;
}

// ---------------------------------------------------------------------------------------------
// Host info.

void Graph::setHostInfo(const std::shared_ptr<IHostInfo>& info) {
    if (!info) return;
    if (hostListener.connected()) hostListener.disconnect();
    hostInfo = info;
    hostListener =
        info->addHostIOChangedListener([](void*, const gwl::processing::HostIOChanged&) {}, std::weak_ptr<void>(self));
}

float Graph::getSampleRate() const {
    auto info = hostInfo.lock();
    if (!info) TARSEL_THROW(tarsel::com::exceptions::IllegalStateException, "Hostinfo == NULL");
    return info->getSampleRate();
}

std::int32_t Graph::getBlockSize() const {
    auto info = hostInfo.lock();
    if (!info) TARSEL_THROW(tarsel::com::exceptions::IllegalStateException, "Hostinfo == NULL");
    return info->getBlockSize();
}

void Graph::checkAudioSetup() const {
    std::int32_t blockSize = getBlockSize();
    float sampleRate = getSampleRate();
    if (blockSize <= 0) KEX_THROW(com::kexError::InvalidBlockSize, "Invalid blockSize: " + std::to_string(blockSize));
    if (!(sampleRate > 0.0f)) {
        std::ostringstream text;
        text.imbue(std::locale::classic());
        text << "Invalid sampleRate: " << sampleRate;
        KEX_THROW(com::kexError::InvalidSampleRate, text.str());
    }
}

std::uint64_t Graph::getDelay() const { return totalDelay.load(); }

std::shared_ptr<parameter::Parameter> Graph::getHostParameter(std::uint64_t index) const {
    if (index >= hostParameters.size()) return {};
    return hostParameters[index];
}

// ---------------------------------------------------------------------------------------------
// Membership.

bool Graph::contains(const std::shared_ptr<PObject>& object) const {
    return std::find(objects.begin(), objects.end(), object) != objects.end();
}

bool Graph::addObject(const std::shared_ptr<PObject>& object) {
    if (!object || contains(object)) return false;
    if (!object->claimOwned()) KEX_THROW(com::kexError::OwnerLock, "Object owned by another Graph.");
    objects.push_back(object);
    if (dynamic_cast<IMidiEventProcessor*>(object.get())) publishMidiTargets();
    return true;
}

bool Graph::removeObject(const std::shared_ptr<PObject>& object) {
    auto at = std::find(objects.begin(), objects.end(), object);
    if (!object || at == objects.end()) return false;
    object->setOwned(false);
    objects.erase(at);
    if (dynamic_cast<IMidiEventProcessor*>(object.get())) publishMidiTargets();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Structure primitives.

std::uint64_t Graph::addVertex(const std::shared_ptr<ProcessorNode>& node) {
    const auto v = boost::add_vertex(Structure::NodeProperty(node), structure->adjacency);
    if (node) node->setVertex(v);
    return v;
}

bool Graph::findEdge(const std::shared_ptr<ProcessorNode>& source, const std::shared_ptr<ProcessorNode>& target) const {
    if (!structure->holds(source) || !structure->holds(target)) return false;
    return boost::edge(source->getVertex(), target->getVertex(), structure->adjacency).second;
}

bool Graph::addEdge(const std::shared_ptr<ProcessorNode>& source, const std::shared_ptr<ProcessorNode>& target) {
    if (!structure->holds(source) || !structure->holds(target)) return false;
    if (findEdge(source, target)) return false;
    boost::add_edge(source->getVertex(), target->getVertex(), structure->adjacency);
    return true;
}

bool Graph::removeEdge(const std::shared_ptr<ProcessorNode>& source, const std::shared_ptr<ProcessorNode>& target) {
    if (!findEdge(source, target)) return false;
    boost::remove_edge(source->getVertex(), target->getVertex(), structure->adjacency);
    return true;
}

void Graph::removeVertex(const std::shared_ptr<ProcessorNode>& node) {
    if (!structure->holds(node)) return;
    // The order must never point at a node that may be gone before the next rebuild.
    processingOrder.erase(std::remove(processingOrder.begin(), processingOrder.end(), node.get()),
                          processingOrder.end());
    const Structure::Vertex v = node->getVertex();
    boost::clear_vertex(v, structure->adjacency);
    boost::remove_vertex(v, structure->adjacency);
    renumberVertices();
}

void Graph::renumberVertices() {
    for (Structure::Vertex v = 0; v < boost::num_vertices(structure->adjacency); ++v)
        if (structure->view[v]) structure->view[v]->setVertex(v);
}

std::shared_ptr<ProcessorNode> Graph::getNode(std::uint64_t vertex) const {
    if (vertex >= boost::num_vertices(structure->adjacency)) return {};
    return structure->view[vertex];
}

std::uint64_t Graph::getNumVertices() const { return boost::num_vertices(structure->adjacency); }

std::uint64_t Graph::getNumEdges() const { return boost::num_edges(structure->adjacency); }

std::vector<std::pair<std::uint64_t, std::uint64_t>> Graph::getEdges() const {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> edges;
    for (auto [e, last] = boost::edges(structure->adjacency); e != last; ++e)
        edges.emplace_back(boost::source(*e, structure->adjacency), boost::target(*e, structure->adjacency));
    return edges;
}

// ---------------------------------------------------------------------------------------------
// Adapter listeners and graph tasks.

void Graph::connectAdapterListeners(const std::shared_ptr<ProcessAdapter>& adapter) {
    if (!adapter) return;
    std::weak_ptr<Graph> graph = self;
    std::weak_ptr<ProcessAdapter> weakAdapter = adapter;
    static_cast<ProcessAdapter::PropertySender&>(*adapter).addTrackedEventListener(
        [graph, weakAdapter](void*, const tarsel::com::events::PropertyChanged& event) {
            auto g = graph.lock();
            auto a = weakAdapter.lock();
            if (!g || !a) return;
            if (event.name == "process delay") g->postRebuild();
        },
        self);
    if (auto* midi = dynamic_cast<IMidiEventProcessor*>(adapter.get())) {
        midi->addTrackedMidiEventListener(
            [graph, midi](void*, tarsel::dsp::IMidiEvents* const& events) {
                if (auto g = graph.lock()) g->distributeMidi(events, midi);
            },
            std::weak_ptr<void>(self));
    }
}

std::shared_ptr<Graph::IdleHandler> Graph::getIdleHandler() {
    std::call_once(idleHandlerMade, [this] { idleHandler = IdleHandler::create(); });
    return idleHandler;
}

void Graph::postTask(const Task& task) { getIdleHandler()->post(task); }

void Graph::postDelayChanged() {
    std::weak_ptr<Graph> graph = self;
    postTask([graph] {
        if (auto g = graph.lock()) g->notifyListeners(g.get(), GraphDelayChanged(g->getDelay()));
    });
}

void Graph::postRebuild() {
    // One queued rebuild covers every request made before it starts.
    if (rebuildPending.exchange(true)) return;
    std::weak_ptr<Graph> graph = self;
    try {
        postTask([graph] {
            if (auto g = graph.lock()) {
                g->rebuildPending.store(false);
                g->rebuildNow();
            }
        });
    } catch (...) {
        rebuildPending.store(false);
        throw;
    }
}

void Graph::rebuildNow() {
    // What opening an edit session and letting it go at once does: join an open session (whose
    // close rebuilds), or take the processing lock, rebuild and let go.
    {
        TARSEL_TIMED_LOCK(edit, editMutex, tarsel::com::lockTimeouts::thirtySeconds, tarsel::com::LockFailure::InHouse);
        if (!session.expired()) return;
        processingMutex.lock();
    }
    std::unique_lock<ProcessingMutex> hold(processingMutex, std::adopt_lock);
    rebuildOrder();
}

// ---------------------------------------------------------------------------------------------
// The processing road.

bool Graph::isEndNodeActive() const { return endNode && endNode->isActive(); }

void Graph::checkBlockLength(std::uint32_t n) const {
    // The nodes' own blocks and streams hold the block size of the last rebuild.
    if (n > orderBlockSize) KEX_THROW(com::kexError::InvalidBlockSize, "Invalid blockSize: " + std::to_string(n));
}

void Graph::processStart(Frames* input, std::uint32_t n) {
    if (!isEndNodeActive() || n == 0) return;
    checkBlockLength(n);
    // Whatever a failed block left on the stacks goes now.
    startNode->clearFrameStack();
    for (ProcessorNode* node : processingOrder) node->clearFrameStack();
    startNode->PushAndCopy(input, n);
}

void Graph::processOrder(float** outputs, std::uint32_t n) {
    if (!isEndNodeActive() || n == 0) return;
    checkBlockLength(n);
    try {
        for (ProcessorNode* node : processingOrder) node->processIn(n);
        endNode->getStream().read(n, outputs);
    } catch (...) {
        discardFailedBlock();
        throw;
    }
}

void Graph::processBlock(Frames* input, float** outputs, std::uint32_t n) {
    TARSEL_TIMED_LOCK(lock, processingMutex, tarsel::com::lockTimeouts::tenSeconds, tarsel::com::LockFailure::Plugin);
    // Asked under the lock: an edit session clears and sets the active flags while it rebuilds,
    // and a block that saw them half-way would go silent in the middle of a circuit that plays.
    if (!isEndNodeActive()) {
        for (int c = 0; c < 2; ++c) std::fill(outputs[c], outputs[c] + n, 0.0f);
        return;
    }
    processStart(input, n);
    processOrder(outputs, n);
}

void Graph::discardFailedBlock() noexcept {
    // Half-summed streams would sound twice at the next block: start them again from silence.
    startNode->clearFrameStack();
    for (ProcessorNode* node : processingOrder) {
        node->clearFrameStack();
        node->getStream().clear();
    }
}

std::uint64_t Graph::getNumProcessAdapters() const {
    std::uint64_t count = 0;
    for (const auto& object : objects)
        if (dynamic_cast<const ProcessAdapter*>(object.get())) ++count;
    return count;
}

void Graph::broadcastMidi(tarsel::dsp::IMidiEvents* events) { distributeMidi(events, nullptr); }

void Graph::distributeMidi(tarsel::dsp::IMidiEvents* events, const IMidiEventProcessor* except) {
    MidiReading reading(midiReaders);
    MidiTargets* list = midiTargets.load();
    if (!list) return;
    for (IMidiEventProcessor* target : list->targets)
        if (target != except) target->processMidiEvents(events);
}

void Graph::publishMidiTargets() {
    std::lock_guard<std::mutex> publishing(midiPublishing);
    auto* fresh = new MidiTargets;
    for (const auto& object : objects) {
        if (auto* midi = dynamic_cast<IMidiEventProcessor*>(object.get())) {
            fresh->owners.push_back(object);
            fresh->targets.push_back(midi);
        }
    }
    MidiTargets* old = midiTargets.exchange(fresh);
    // A reader that comes after the exchange finds the new list; with no reader inside now,
    // nobody can be walking an older one.
    if (midiReaders.load() == 0) {
        while (old) {
            MidiTargets* older = old->retired;
            delete old;
            old = older;
        }
    } else {
        fresh->retired = old;
    }
}

// ---------------------------------------------------------------------------------------------
// Order and delay compensation.

struct OrderVisitor : boost::default_dfs_visitor {
    Graph* graph;
    explicit OrderVisitor(Graph* graph) : graph(graph) {}
    template <class E, class G>
    void back_edge(E, const G&) {
        graph->cycleFound = true;
    }
    template <class V, class G>
    void finish_vertex(V v, const G&) {
        graph->onFinishVertex(v);
    }
};

void Graph::rebuildOrder() {
    std::int32_t blockSize;
    try {
        blockSize = getBlockSize();
    } catch (...) {
        // Without the host's block size nothing can be sized: leave nothing to process.
        processingOrder.clear();
        for (Structure::Vertex v = 0; v < boost::num_vertices(structure->adjacency); ++v)
            if (structure->view[v]) structure->view[v]->resetRebuildState();
        throw;
    }
    const std::uint64_t before = totalDelay.load();
    cycleFound = false;
    processingOrder.clear();
    endReached = false;
    orderBlockSize = blockSize > 0 ? static_cast<std::uint64_t>(blockSize) : 0;

    auto& adjacency = structure->adjacency;
    const std::size_t count = boost::num_vertices(adjacency);
    for (Structure::Vertex v = 0; v < count; ++v) {
        ProcessorNode* node = structure->view[v].get();
        if (!node) continue;
        node->resetRebuildState();
        node->getFrames().setLength(orderBlockSize);
    }

    if (count > 0) {
        // Backwards from the end node: it reaches exactly the nodes that feed the end node and
        // finishes each after all of its predecessors.
        std::vector<boost::default_color_type> colours(count, boost::white_color);
        auto colourMap = boost::make_iterator_property_map(colours.begin(), boost::get(boost::vertex_index, adjacency));
        Structure::Vertex start = (endNode && structure->holds(endNode)) ? endNode->getVertex() : 0;
        boost::depth_first_search(boost::make_reverse_graph(adjacency), OrderVisitor(this), colourMap, start);
    }

    // Pushing one entry per successor never allocates during processing.
    for (Structure::Vertex v = 0; v < count; ++v) {
        ProcessorNode* node = structure->view[v].get();
        if (node) node->reserveFrameStack(std::max<std::uint64_t>(node->getOutCount(), 1));
    }

    totalDelay.store(endNode ? endNode->getDelay() : 0);
    if (totalDelay.load() != before) postDelayChanged();
}

void Graph::onFinishVertex(std::uint64_t v) {
    ProcessorNode* node = structure->view[v].get();
    if (!node) return;
    if (node->isStart()) {
        node->setActive(true);
        return;
    }
    if (node == endNode.get()) {
        endReached = true;
        if (boost::in_degree(v, structure->adjacency) > 0) {
            node->setActive(true);
            addToOrder(*node);
        }
        return;
    }
    if (!endReached) {
        node->setActive(true);
        addToOrder(*node);
    }
}

void Graph::addToOrder(ProcessorNode& node) {
    const Structure::Vertex v = node.getVertex();
    const auto& adjacency = structure->adjacency;
    const std::uint64_t latency = node.getLatency();
    std::uint64_t latestInput = 0;
    for (auto [edge, last] = boost::in_edges(v, adjacency); edge != last; ++edge) {
        ProcessorNode& predecessor = *structure->view[boost::source(*edge, adjacency)];
        predecessor.setOutCount(predecessor.getOutCount() + 1);
        if (predecessor.isActive()) node.addPredecessor(&predecessor);
        latestInput = std::max(latestInput, predecessor.getDelay());
    }
    // One input or several: the inputs are aligned to the latest of them, and the node's own
    // latency comes on top of that.
    node.setInputDelay(latestInput);
    const std::uint64_t delay = latency + latestInput;
    node.setDelay(delay);
    node.getStream().setup(orderBlockSize, delay);
    processingOrder.push_back(&node);
}

}  // namespace processing
