#include "processing/Graph.h"

#include <algorithm>
#include <iterator>
#include <locale>
#include <sstream>
#include <string>
#include <typeinfo>

#include "com/kexError/KEXError.h"
#include "processing/GraphStructure.h"
#include "processing/HostParameterCount.h"
#include "processing/GraphIdleHandler.h"
#include "processing/IMidiEventProcessor.h"
#include "processing/ProcessAdapter.h"
#include "processing/parameter/Parameter.h"
#include "processing/parameter/ParameterConnectionSet.h"
#include "tarsel/com/AudioHandoff.h"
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
    graph->hostParameters.reserve(hostParameterCount);
    for (std::int32_t i = 0; i < hostParameterCount; ++i) {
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
    return object && members.count(object.get()) != 0;
}

void Graph::indexObjects() {
    members.clear();
    for (auto at = objects.begin(); at != objects.end(); ++at) members.emplace(at->get(), at);
}

bool Graph::addObject(const std::shared_ptr<PObject>& object) {
    if (!object || contains(object)) return false;
    if (!object->claimOwned()) KEX_THROW(com::kexError::OwnerLock, "Object owned by another Graph.");
    objects.push_back(object);
    members.emplace(object.get(), std::prev(objects.end()));
    if (dynamic_cast<IMidiEventProcessor*>(object.get())) publishMidiTargets();
    return true;
}

bool Graph::removeObject(const std::shared_ptr<PObject>& object) {
    const auto at = object ? members.find(object.get()) : members.end();
    if (at == members.end()) return false;
    object->setOwned(false);
    objects.erase(at->second);
    members.erase(at);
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
    // Posting a task allocates: the audio thread hands that to the handoff thread.
    if (tarsel::com::audioHandoff::onAudioThread() &&
        tarsel::com::audioHandoff::post(
            [](const std::shared_ptr<void>& target) { static_cast<Graph*>(target.get())->postRebuildTask(); },
            std::weak_ptr<void>(self)))
        return;
    postRebuildTask();
}

void Graph::postRebuildTask() {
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
    endNode->dropInputs();
    startNode->PushAndCopy(input, n);
}

void Graph::processOrder(float** outputs, std::uint32_t n) {
    if (!isEndNodeActive() || n == 0) return;
    checkBlockLength(n);
    const DirectOutputScope direct(*endNode, outputs);
    try {
        for (ProcessorNode* node : processingOrder) {
            node->processIn(n);
            // A latency that changed (a plug-in may report its own while it processes) retimes
            // what follows in this very block: the nodes after this one have not run yet.
            if (node->getLatency() + node->getInputDelay() != node->getDelay()) followLatency();
        }
        endNode->writeOutput(outputs, n);
    } catch (...) {
        discardFailedBlock();
        throw;
    }
}

void Graph::processBlock(Frames* input, float** outputs, std::uint32_t n) {
    TARSEL_TIMED_LOCK(lock, processingMutex, tarsel::com::lockTimeouts::tenSeconds, ::com::LockFailure::Plugin);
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
    endNode->dropInputs();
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

namespace {

/// Sets the stream up for (block, delay) unless it is set up for them already: a stream whose
/// timing stays keeps the audio it holds.
void keepOrSetUp(GenericDCStream<float>& stream, std::uint64_t block, std::uint64_t delay) {
    if (!stream.isSetUpFor(block, delay)) stream.setup(block, delay);
}

}  // namespace

bool Graph::reaches(const ProcessorNode& from, const ProcessorNode& to) const {
    const auto& adjacency = structure->adjacency;
    auto& seen = structure->seen;
    auto& pending = structure->pending;
    if (seen.size() < boost::num_vertices(adjacency)) seen.resize(boost::num_vertices(adjacency), 0);
    if (++structure->seenMark == 0) {  // the marks wrapped: start them again
        std::fill(seen.begin(), seen.end(), 0);
        structure->seenMark = 1;
    }
    const std::uint32_t mark = structure->seenMark;
    const Structure::Vertex goal = to.getVertex();
    pending.clear();
    pending.push_back(from.getVertex());
    seen[from.getVertex()] = mark;
    while (!pending.empty()) {
        const Structure::Vertex v = pending.back();
        pending.pop_back();
        if (v == goal) return true;
        for (auto [edge, last] = boost::out_edges(v, adjacency); edge != last; ++edge) {
            const Structure::Vertex w = boost::target(*edge, adjacency);
            if (seen[w] != mark) {
                seen[w] = mark;
                pending.push_back(w);
            }
        }
    }
    return false;
}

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
    ++rebuilds;
    const std::uint64_t before = totalDelay.load();
    cycleFound = false;
    orderBlockSize = blockSize > 0 ? static_cast<std::uint64_t>(blockSize) : 0;

    const auto& adjacency = structure->adjacency;
    const auto& view = structure->view;
    auto& r = structure->rebuild;
    const std::size_t count = boost::num_vertices(adjacency);
    r.colour.assign(count, 0);
    r.finished.assign(count, 0);
    r.active.assign(count, 0);
    r.outCount.assign(count, 0);
    r.delay.assign(count, 0);
    r.inputDelay.assign(count, 0);
    r.order.clear();
    r.stack.clear();

    // The search, on the working state only: depth first backwards along the in-edges, in
    // in-edge order, from the end node, then from every vertex not yet reached. It reaches
    // exactly the nodes that feed the end node first and finishes each after its predecessors;
    // what finishes after the end node cannot reach it and stays inactive.
    bool endReached = false;
    std::uint64_t finishedSoFar = 0;
    auto place = [&](Structure::Vertex v, ProcessorNode& node) {
        std::uint64_t latestInput = 0;
        for (auto [edge, last] = boost::in_edges(v, adjacency); edge != last; ++edge) {
            const Structure::Vertex u = boost::source(*edge, adjacency);
            ++r.outCount[u];
            latestInput = std::max(latestInput, r.delay[u]);
        }
        // One input or several: the inputs are aligned to the latest of them, and the node's own
        // latency comes on top of that.
        r.inputDelay[v] = latestInput;
        r.delay[v] = node.getLatency() + latestInput;
        r.order.push_back(v);
    };
    auto finish = [&](Structure::Vertex v) {
        r.colour[v] = 2;
        r.finished[v] = ++finishedSoFar;
        ProcessorNode* node = view[v].get();
        if (!node) return;
        if (node->isStart()) {
            r.active[v] = 1;
        } else if (node == endNode.get()) {
            endReached = true;
            if (boost::in_degree(v, adjacency) > 0) {
                r.active[v] = 1;
                place(v, *node);
            }
        } else if (!endReached) {
            r.active[v] = 1;
            place(v, *node);
        }
    };
    auto search = [&](Structure::Vertex root) {
        r.colour[root] = 1;
        auto [first, last] = boost::in_edges(root, adjacency);
        r.stack.push_back({root, first, last});
        while (!r.stack.empty()) {
            Structure::Rebuild::Step& step = r.stack.back();
            if (step.next == step.last) {
                const Structure::Vertex done = step.vertex;
                r.stack.pop_back();
                finish(done);
                continue;
            }
            const Structure::Vertex u = boost::source(*step.next, adjacency);
            ++step.next;
            if (r.colour[u] == 0) {
                r.colour[u] = 1;
                auto [uFirst, uLast] = boost::in_edges(u, adjacency);
                r.stack.push_back({u, uFirst, uLast});
            } else if (r.colour[u] == 1) {
                cycleFound = true;  // back to a node still being searched
            }
        }
    };
    if (count > 0) {
        search((endNode && structure->holds(endNode)) ? endNode->getVertex() : 0);
        for (Structure::Vertex v = 0; v < count; ++v)
            if (r.colour[v] == 0) search(v);
    }

    // Every node written once, with its final state.
    for (Structure::Vertex v = 0; v < count; ++v) {
        ProcessorNode* node = view[v].get();
        if (!node) continue;
        node->clearPredecessors();
        // A predecessor counts when it was active by the time the node finished.
        if (r.active[v] && !node->isStart()) {
            for (auto [edge, last] = boost::in_edges(v, adjacency); edge != last; ++edge) {
                const Structure::Vertex u = boost::source(*edge, adjacency);
                if (r.active[u] && r.finished[u] < r.finished[v]) node->addPredecessor(view[u].get());
            }
        }
        node->setOutCount(r.outCount[v]);
        node->storeDelays(r.delay[v], r.inputDelay[v]);
        node->getFrames().setLength(orderBlockSize);
        // Pushing one entry per successor never allocates during processing.
        node->reserveFrameStack(std::max<std::uint64_t>(r.outCount[v], 1));
        if (node->isActive() != (r.active[v] != 0)) node->setActive(r.active[v] != 0);
    }

    processingOrder.clear();
    for (Structure::Vertex v : r.order) processingOrder.push_back(view[v].get());
    planStreams(false);
    for (Structure::Vertex v = 0; v < count; ++v) {
        if (!r.hasTarget[v]) continue;
        GenericDCStream<float>& stream = view[v]->getStream();
        keepOrSetUp(stream, r.targetBlock[v], r.targetDelay[v]);
        // Room for a latency that changes while the circuit plays (the contents stay).
        if (r.readsStream[v]) stream.reserve(r.targetBlock[v] + r.targetDelay[v] + latencyHeadroom);
    }
    if (endNode) endNode->reserveInputs(endNode->getPredecessors().size());
    retimeRefused = false;

    totalDelay.store(endNode ? endNode->getDelay() : 0);
    if (totalDelay.load() != before) postDelayChanged();
}

void Graph::planStreams(bool inPlace) {
    // The streams, in processing order: a node's own stream is set up for its delay, and an
    // adapter with several input pins aligns all of them to its input delay (after the pins'
    // own set-up, which it overrides).
    auto& r = structure->rebuild;
    const auto& view = structure->view;
    const std::size_t count = boost::num_vertices(structure->adjacency);
    r.hasTarget.assign(count, 0);
    r.readsStream.assign(count, 0);
    r.targetBlock.resize(count);
    r.targetDelay.resize(count);
    auto target = [&](Structure::Vertex v, std::uint64_t block, std::uint64_t delay) {
        r.hasTarget[v] = 1;
        r.targetBlock[v] = block;
        r.targetDelay[v] = delay;
    };
    for (Structure::Vertex v : r.order) {
        ProcessorNode* node = view[v].get();
        target(v, orderBlockSize, r.delay[v]);
        if (node == endNode.get() || node->getPredecessors().size() > 1) r.readsStream[v] = 1;
        // The exact type is asked, which costs far less than a cast for every node of the order.
        ProcessAdapter* adapter = typeid(*node) == typeid(ProcessAdapterNode)
                                      ? static_cast<ProcessAdapterNode*>(node)->getAdapter()
                                      : nullptr;
        if (!adapter || adapter->getNumInputNodes() < 2) continue;
        for (const auto& pin : adapter->getInputNodes()) {
            if (!structure->holds(pin)) {
                GenericDCStream<float>& stream = pin->getStream();
                if (!inPlace || stream.fitsWithoutAllocating(stream.getBlock(), r.inputDelay[v]))
                    keepOrSetUp(stream, stream.getBlock(), r.inputDelay[v]);
                continue;
            }
            const Structure::Vertex p = pin->getVertex();
            target(p, r.hasTarget[p] ? r.targetBlock[p] : pin->getStream().getBlock(), r.inputDelay[v]);
            r.readsStream[p] = 1;
        }
    }
}

bool Graph::retimeDelays() noexcept {
    // The delays of the last rebuild again, along its order, with every node's latency of now:
    // what the rebuild would compute, on its working state, which no edit changed since (edits
    // hold the processing lock and end in a rebuild).
    auto& r = structure->rebuild;
    const auto& adjacency = structure->adjacency;
    const auto& view = structure->view;
    const std::size_t count = boost::num_vertices(adjacency);
    if (r.delay.size() != count || r.inputDelay.size() != count || r.finished.size() != count ||
        r.hasTarget.size() != count || r.readsStream.size() != count)
        return false;
    for (Structure::Vertex v : r.order) {
        std::uint64_t latestInput = 0;
        for (auto [edge, last] = boost::in_edges(v, adjacency); edge != last; ++edge) {
            const Structure::Vertex u = boost::source(*edge, adjacency);
            // The rebuild saw only the inputs placed before this vertex.
            if (r.finished[u] < r.finished[v]) latestInput = std::max(latestInput, r.delay[u]);
        }
        r.inputDelay[v] = latestInput;
        r.delay[v] = view[v]->getLatency() + latestInput;
    }
    planStreams(true);
    // Every stream that is read must take its new timing without allocating, or nothing changes.
    for (Structure::Vertex v = 0; v < count; ++v) {
        if (!r.hasTarget[v] || !r.readsStream[v]) continue;
        const GenericDCStream<float>& stream = view[v]->getStream();
        if (!stream.isSetUpFor(r.targetBlock[v], r.targetDelay[v]) &&
            !stream.fitsWithoutAllocating(r.targetBlock[v], r.targetDelay[v]))
            return false;
    }
    for (Structure::Vertex v : r.order) view[v]->storeDelays(r.delay[v], r.inputDelay[v]);
    for (Structure::Vertex v = 0; v < count; ++v) {
        if (!r.hasTarget[v]) continue;
        // A stream nobody reads may keep its old timing until the next rebuild.
        GenericDCStream<float>& stream = view[v]->getStream();
        if (stream.fitsWithoutAllocating(r.targetBlock[v], r.targetDelay[v]))
            keepOrSetUp(stream, r.targetBlock[v], r.targetDelay[v]);
    }
    return true;
}

void Graph::followLatency() noexcept {
    if (retimeRefused) return;
    const std::uint64_t before = totalDelay.load();
    if (!retimeDelays()) {
        // Too large for the room the streams have: the next rebuild makes room.
        retimeRefused = true;
        try {
            postRebuild();
        } catch (...) {
        }
        return;
    }
    totalDelay.store(endNode ? endNode->getDelay() : 0);
    if (totalDelay.load() != before) announceDelay();
}

void Graph::announceDelay() noexcept {
    // The host hears of the new delay at once: through the handoff thread from the audio thread,
    // as a graph task otherwise.
    if (tarsel::com::audioHandoff::onAudioThread()) {
        tarsel::com::audioHandoff::post(
            [](const std::shared_ptr<void>& target) {
                auto* g = static_cast<Graph*>(target.get());
                g->notifyListeners(g, GraphDelayChanged(g->getDelay()));
            },
            std::weak_ptr<void>(self));
        return;
    }
    try {
        postDelayChanged();
    } catch (...) {
    }
}

}  // namespace processing
