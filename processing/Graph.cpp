#include "processing/Graph.h"

#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <thread>
#include <locale>
#include <sstream>
#include <string>
#include <typeinfo>
#include <utility>

#include "com/kexError/KEXError.h"
#include "processing/GraphStructure.h"
#include "processing/HostParameterCount.h"
#include "processing/GraphIdleHandler.h"
#include "processing/Janitor.h"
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

/// The monotonic clock at the kernel tick's resolution (a few milliseconds), read without
/// asking the hardware: a block's start is stamped with it, and only "within the last 50 ms"
/// is ever asked of the stamp.
std::int64_t coarseNanoseconds() noexcept {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

struct MidiReading {
    std::atomic<int>& readers;
    explicit MidiReading(std::atomic<int>& readers) : readers(readers) { readers.fetch_add(1); }
    ~MidiReading() { readers.fetch_sub(1); }
};

/// Removes vertex `v`, which has no edges left, by moving the last vertex into its place; true
/// when a vertex moved (it is `v` now). The library's own removal renumbers every later vertex
/// and rewrites every edge of the graph, so that removing a node near the start of a large
/// circuit cost far more than removing one near its end; this costs the moved vertex's edges.
/// Each moved edge keeps its place in its lists: the inputs of a node keep their order.
template <class Adjacency>
bool removeByMovingLast(Adjacency& g, typename Adjacency::vertex_descriptor v) {
    const auto last = boost::num_vertices(g) - 1;
    const bool moves = v != last;
    if (moves) {
        for (auto& out : g.out_edge_list(last)) {
            auto& edge = *out.get_iter();
            edge.m_source = v;
            if (out.get_target() == last) {  // a loop: its in-edge entry is met below
                edge.m_target = v;
                out.get_target() = v;
                continue;
            }
            for (auto& in : in_edge_list(g, out.get_target()))
                if (in.get_iter() == out.get_iter()) in.get_target() = v;
        }
        for (auto& in : in_edge_list(g, last)) {
            auto& edge = *in.get_iter();
            edge.m_target = v;
            if (in.get_target() == last) {
                in.get_target() = v;
                continue;
            }
            for (auto& out : g.out_edge_list(in.get_target()))
                if (out.get_iter() == in.get_iter()) out.get_target() = v;
        }
        g.m_vertices[v] = std::move(g.m_vertices[last]);
    }
    g.m_vertices.pop_back();
    return moves;
}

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
    ++objectEdits;
    if (dynamic_cast<IMidiEventProcessor*>(object.get())) publishMidiTargets();
    return true;
}

bool Graph::removeObject(const std::shared_ptr<PObject>& object) {
    const auto at = object ? members.find(object.get()) : members.end();
    if (at == members.end()) return false;
    object->setOwned(false);
    objects.erase(at->second);
    members.erase(at);
    ++objectEdits;
    if (dynamic_cast<IMidiEventProcessor*>(object.get())) publishMidiTargets();
    return true;
}

void Graph::setEditedListener(EditedListener listener) {
    std::lock_guard<std::mutex> guard(editedLock);
    editedListener = std::move(listener);
}

void Graph::tellEdited() {
    std::lock_guard<std::mutex> guard(editedLock);
    if (editedListener) editedListener();
}

// ---------------------------------------------------------------------------------------------
// Structure primitives.

std::uint64_t Graph::addVertex(const std::shared_ptr<ProcessorNode>& node) {
    ++structureEdits;
    const auto v = boost::add_vertex(Structure::NodeProperty(node), structure->adjacency);
    if (node) {
        node->setVertex(v);
        // What another graph's rebuild, or one before a removal, marked means nothing here.
        node->orderMark = {};
        noteCountsChanged(node);
    } else {
        fullRebuildDue.store(true);
    }
    return v;
}

void Graph::noteInputsChanged(const std::shared_ptr<ProcessorNode>& target, std::uint64_t kept) {
    auto& mark = target->orderMark;
    if (mark.keptInputs == ProcessorNode::OrderMark::none) structure->edits.inputsChanged.push_back(target);
    mark.keptInputs = std::min(mark.keptInputs, kept);
}

void Graph::noteCountsChanged(const std::shared_ptr<ProcessorNode>& node) {
    structure->edits.countsChanged.push_back(node);
}

std::uint64_t Graph::inputIndex(const ProcessorNode& target, const ProcessorNode& source) const {
    const auto& adjacency = structure->adjacency;
    std::uint64_t index = 0;
    for (auto [edge, last] = boost::in_edges(target.getVertex(), adjacency); edge != last; ++edge, ++index)
        if (boost::source(*edge, adjacency) == source.getVertex()) return index;
    return index;
}

bool Graph::findEdge(const std::shared_ptr<ProcessorNode>& source, const std::shared_ptr<ProcessorNode>& target) const {
    if (!structure->holds(source) || !structure->holds(target)) return false;
    return boost::edge(source->getVertex(), target->getVertex(), structure->adjacency).second;
}

bool Graph::addEdge(const std::shared_ptr<ProcessorNode>& source, const std::shared_ptr<ProcessorNode>& target) {
    if (!structure->holds(source) || !structure->holds(target)) return false;
    if (findEdge(source, target)) return false;
    ++structureEdits;
    // A new edge comes last among the target's inputs.
    noteInputsChanged(target, boost::in_degree(target->getVertex(), structure->adjacency));
    noteCountsChanged(source);
    structure->edits.edgesAdded = true;
    boost::add_edge(source->getVertex(), target->getVertex(), structure->adjacency);
    return true;
}

bool Graph::removeEdge(const std::shared_ptr<ProcessorNode>& source, const std::shared_ptr<ProcessorNode>& target) {
    if (!findEdge(source, target)) return false;
    ++structureEdits;
    noteInputsChanged(target, inputIndex(*target, *source));
    noteCountsChanged(source);
    boost::remove_edge(source->getVertex(), target->getVertex(), structure->adjacency);
    return true;
}

void Graph::removeVertex(const std::shared_ptr<ProcessorNode>& node) {
    if (!structure->holds(node)) return;
    ++structureEdits;
    // Blocks may still run the node until the next commit: the edit session keeps it alive.
    const Structure::Vertex v = node->getVertex();
    auto& adjacency = structure->adjacency;
    for (auto [edge, last] = boost::out_edges(v, adjacency); edge != last; ++edge) {
        const auto& target = structure->view[boost::target(*edge, adjacency)];
        if (target) noteInputsChanged(target, inputIndex(*target, *node));
    }
    for (auto [edge, last] = boost::in_edges(v, adjacency); edge != last; ++edge)
        if (const auto& from = structure->view[boost::source(*edge, adjacency)]) noteCountsChanged(from);
    structure->edits.removed.push_back(node);
    structure->stagedCopies.erase(node.get());
    boost::clear_vertex(v, adjacency);
    // The last vertex takes its place: only that one is renumbered.
    if (removeByMovingLast(adjacency, v) && structure->view[v]) structure->view[v]->setVertex(v);
}

void Graph::renumberVertices() {
    ++structureEdits;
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
    // A rebuild asked for from outside an edit follows a change the edits' record does not hold.
    fullRebuildDue.store(true);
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
    // What opening an edit session and letting it go at once does: an open session's close
    // rebuilds anyway (waiting for it here could wait for this very thread's task queue; one
    // opened only to read sees the request's flag, set before this task was posted); else a
    // session of its own, whose close rebuilds.
    std::shared_ptr<Janitor> own;
    {
        TARSEL_TIMED_LOCK(edit, editMutex, tarsel::com::lockTimeouts::thirtySeconds, tarsel::com::LockFailure::InHouse);
        // Pairs with the fence of a closing session: it sees the flag, or this sees it gone.
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (!session.expired()) return;
        own = openSession(SessionUse::edit);
    }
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
        for (ProcessorNode* node : processingSteps) {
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
    lastBlockStart.store(coarseNanoseconds(), std::memory_order_relaxed);
    const pthread_t self = pthread_self();
    if (!pthread_equal(audioThread.load(std::memory_order_relaxed), self))
        audioThread.store(self, std::memory_order_relaxed);
    TARSEL_TIMED_LOCK(lock, processingMutex, tarsel::com::lockTimeouts::tenSeconds, ::com::LockFailure::Plugin);
    // An edit's new order comes in here, between two blocks, and a save's copy is made here.
    takePendingCommit();
    takePendingCapture();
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
// Whether blocks run.

bool Graph::audioRunning() const noexcept {
    const std::int64_t last = lastBlockStart.load(std::memory_order_relaxed);
    return last != 0 && coarseNanoseconds() - last < 50'000'000;
}

}  // namespace processing
