#include "processing/Graph.h"

#include <pthread.h>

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

std::int64_t steadyNanoseconds() noexcept {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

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
    boost::clear_vertex(v, structure->adjacency);
    boost::remove_vertex(v, structure->adjacency);
    // Only the vertices after it moved down.
    for (Structure::Vertex w = v; w < boost::num_vertices(structure->adjacency); ++w)
        if (structure->view[w]) structure->view[w]->setVertex(w);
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
    lastBlockStart.store(steadyNanoseconds(), std::memory_order_relaxed);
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
// Order and delay compensation.

namespace {

/// Sets the stream up for (block, delay) unless it is set up for them already: a stream whose
/// timing stays keeps the audio it holds.
void keepOrSetUp(GenericDCStream<float>& stream, std::uint64_t block, std::uint64_t delay) {
    if (!stream.isSetUpFor(block, delay)) stream.setup(block, delay);
}

/// An input pin of an adapter that aligns several pins (its block comes out of its stream).
ProcessAdapter* alignedPinAdapter(const ProcessorNode& node) {
    if (typeid(node) != typeid(ProcessAdapter::InputNode)) return nullptr;
    ProcessAdapter* adapter = static_cast<const ProcessAdapter::InputNode&>(node).getAdapter();
    return adapter && adapter->getNumInputNodes() >= 2 ? adapter : nullptr;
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

void Graph::rebuildOrder(bool processingHeld) {
    std::int32_t blockSize;
    try {
        blockSize = getBlockSize();
    } catch (...) {
        forgetEdits();
        dropOrder(processingHeld);
        throw;
    }
    ++rebuilds;
    // Commits the audio thread has applied go now, with the resources they replaced.
    structure->reapCommits();
    const std::uint64_t before = totalDelay.load();
    const std::uint64_t block = blockSize > 0 ? static_cast<std::uint64_t>(blockSize) : 0;
    // Taken before anything is read: what changes from here on asks for the next full rebuild. A
    // session without a structural edit is one opened to have the graph looked at anew.
    const auto& edits = structure->edits;
    const bool edited = !edits.inputsChanged.empty() || !edits.countsChanged.empty() || !edits.removed.empty();
    const bool full =
        fullRebuildDue.exchange(false) || !edited || !structure->orderKnown || block != structure->orderBlock;
    structure->orderKnown = false;  // until this rebuild's commit is in force
    std::unique_ptr<OrderCommit> commit;
    try {
        if (!full) commit = updateCommit(block);
        if (!commit) {
            ++structure->fullRebuilds;
            searchOrder();
            planStreams(block);
            commit = prepareCommit(block);
        }
    } catch (...) {
        forgetEdits();
        throw;
    }
    forgetEdits();
    // Only a commit made whole tells the nodes their new plans: when making a resource throws
    // half-way, every node keeps the plan of what it has, and the next rebuild makes it all.
    for (std::size_t i = 0; i < commit->changes.size(); ++i) {
        ProcessorNode::Change& change = commit->changes[i];
        std::swap(change.node->committed, commit->plans[i]);
        if (change.copiesChanged) structure->stagedCopies[change.node] = change.copyBuffers;
    }
    handOver(commit, processingHeld);
    structure->orderBlock = block;
    structure->orderKnown = endNode && structure->holds(endNode) && !structure->nullVertex && !cycleFound;
    if (totalDelay.load() != before) postDelayChanged();
    // `commit` goes here when it was applied at once, with the resources it replaced: off the
    // audio thread. One handed to the audio thread goes with a later rebuild.
}

void Graph::dropOrder(bool processingHeld) {
    std::unique_lock<ProcessingMutex> hold(processingMutex, std::defer_lock);
    if (!processingHeld) hold.lock();
    // Commits handed over before are applied first: nothing may bring their order back later.
    takePendingCommit();
    auto& s = *structure;
    s.handedOrder.clear();
    s.handedDelay = 0;
    totalDelay.store(0);
    processingOrder.clear();
    processingSteps.clear();
    structure->orderKnown = false;
    for (Structure::Vertex v = 0; v < boost::num_vertices(structure->adjacency); ++v) {
        if (!structure->view[v]) continue;
        structure->view[v]->resetRebuildState();
        // The resources stay; the next commit compares against nothing and makes them anew.
        structure->view[v]->setCommittedPlan({});
    }
    if (hold.owns_lock()) hold.unlock();
    // Nothing runs the removed objects or the replaced resources any more.
    s.inFlight.clear();
    s.stagedCopies.clear();
    s.retiring.clear();
}

void Graph::searchOrder() {
    cycleFound = false;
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

    // Depth first backwards along the in-edges, in in-edge order, from the end node, then from
    // every vertex not yet reached. It reaches exactly the nodes that feed the end node first and
    // finishes each after its predecessors; what finishes after the end node cannot reach it and
    // stays inactive.
    bool endReached = false;
    std::uint64_t finishedSoFar = 0;
    // The marks an update starts from, for the search from the end node; the later searches
    // meet only what the order leaves out.
    bool fromEnd = true;
    std::uint64_t foundSoFar = 0;
    structure->foundUnplaced.clear();
    auto meet = [&](Structure::Vertex v, ProcessorNode* parent) {
        ProcessorNode* node = view[v].get();
        if (!node) return;
        auto& mark = node->orderMark;
        mark.searching = false;
        mark.position = ProcessorNode::OrderMark::none;
        if (fromEnd) {
            mark.found = foundSoFar++;
            mark.placedBefore = r.order.size();
            mark.parent = parent;
        } else {
            mark.found = ProcessorNode::OrderMark::none;
            mark.parent = nullptr;
        }
    };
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
        node.orderMark.position = r.order.size();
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
        if (fromEnd) {
            auto& mark = node->orderMark;
            mark.foundByEnd = foundSoFar;
            mark.placedByEnd = r.order.size();
            if (!mark.placed()) structure->foundUnplaced.push_back(node);
        }
    };
    auto search = [&](Structure::Vertex root) {
        r.colour[root] = 1;
        meet(root, nullptr);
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
                meet(u, view[step.vertex].get());
                auto [uFirst, uLast] = boost::in_edges(u, adjacency);
                r.stack.push_back({u, uFirst, uLast});
            } else if (r.colour[u] == 1) {
                cycleFound = true;  // back to a node still being searched
            }
        }
    };
    if (count > 0) {
        search((endNode && structure->holds(endNode)) ? endNode->getVertex() : 0);
        fromEnd = false;
        for (Structure::Vertex v = 0; v < count; ++v)
            if (r.colour[v] == 0) search(v);
    }
}

void Graph::planStreams(std::uint64_t block) {
    // Rings only where the processing road reads them: the end node's (it aligns the graph's
    // output), a node's that sums several inputs, and the input pins of an adapter with several
    // (they are aligned to its input delay). They keep room beyond their timing, so that a latency
    // that changes while the circuit plays is taken in place.
    auto& r = structure->rebuild;
    const auto& view = structure->view;
    const auto& adjacency = structure->adjacency;
    const std::size_t count = boost::num_vertices(adjacency);
    r.hasTarget.assign(count, 0);
    r.readsStream.assign(count, 0);
    r.alignedPin.assign(count, 0);
    r.targetBlock.assign(count, 0);
    r.targetDelay.assign(count, 0);
    for (Structure::Vertex v : r.order) {
        ProcessorNode* node = view[v].get();
        if (node == endNode.get() || boost::in_degree(v, adjacency) > 1) {
            r.hasTarget[v] = 1;
            r.readsStream[v] = 1;
            r.targetBlock[v] = block;
            r.targetDelay[v] = r.delay[v];
        }
        // The exact type is asked, which costs far less than a cast for every node of the order.
        ProcessAdapter* adapter = typeid(*node) == typeid(ProcessAdapterNode)
                                      ? static_cast<ProcessAdapterNode*>(node)->getAdapter()
                                      : nullptr;
        if (!adapter || adapter->getNumInputNodes() < 2) continue;
        for (const auto& pin : adapter->getInputNodes()) {
            if (!structure->holds(pin)) continue;
            const Structure::Vertex p = pin->getVertex();
            r.hasTarget[p] = 1;
            r.readsStream[p] = 1;
            r.alignedPin[p] = 1;
            r.targetBlock[p] = block;
            r.targetDelay[p] = r.inputDelay[v];
        }
    }
}

std::unique_ptr<OrderCommit> Graph::prepareCommit(std::uint64_t block) {
    const auto& r = structure->rebuild;
    const auto& view = structure->view;
    const auto& adjacency = structure->adjacency;
    const std::size_t count = boost::num_vertices(adjacency);
    auto commit = std::make_unique<OrderCommit>();
    commit->block = block;
    commit->order.reserve(r.order.size());
    for (Structure::Vertex v : r.order) commit->order.push_back(view[v].get());
    commit->listSteps();
    commit->totalDelay = endNode && structure->holds(endNode) ? r.delay[endNode->getVertex()] : 0;
    structure->order = commit->order;
    structure->nullVertex = false;

    ProcessorNode::Plan plan;
    for (Structure::Vertex v = 0; v < count; ++v) {
        ProcessorNode* node = view[v].get();
        if (!node) {
            structure->nullVertex = true;
            continue;
        }
        node->orderMark.delay = r.delay[v];
        node->orderMark.inputDelay = r.inputDelay[v];
        node->orderMark.outCount = r.outCount[v];
        plan.active = r.active[v] != 0;
        plan.outCount = r.outCount[v];
        plan.delay = r.delay[v];
        plan.inputDelay = r.inputDelay[v];
        plan.predecessors.clear();
        // A predecessor counts when it was active by the time the node finished.
        if (plan.active && !node->isStart()) {
            for (auto [edge, last] = boost::in_edges(v, adjacency); edge != last; ++edge) {
                const Structure::Vertex u = boost::source(*edge, adjacency);
                if (r.active[u] && r.finished[u] < r.finished[v]) plan.predecessors.push_back(view[u].get());
            }
        }
        // An own block only where the node makes its input there: silence, a sum, an aligned pin.
        const bool ownBlock = plan.active && !node->isStart() && node != endNode.get() &&
                              (plan.predecessors.size() != 1 || r.alignedPin[v]);
        plan.framesLength = ownBlock ? block : 0;
        plan.hasStream = r.hasTarget[v] != 0;
        plan.streamBlock = plan.hasStream ? r.targetBlock[v] : 0;
        plan.streamDelay = plan.hasStream ? r.targetDelay[v] : 0;
        plan.streamRoom = plan.hasStream ? r.targetBlock[v] + r.targetDelay[v] + latencyHeadroom : 0;
        plan.stackCapacity = plan.active ? std::max<std::uint64_t>(plan.outCount, 1) : 0;
        plan.copyCount = node->getCopyBufferCount();
        plan.copyPrepared = plan.active && plan.outCount > 1 ? std::min(plan.outCount - 1, plan.copyCount) : 0;
        plan.copyLength = plan.copyPrepared ? block : 0;

        stageChange(*commit, *node, plan);
    }
    return commit;
}

void Graph::stageChange(OrderCommit& commit, ProcessorNode& node, const ProcessorNode::Plan& plan) {
    const ProcessorNode::Plan& old = node.getCommittedPlan();
    if (plan == old) return;
    ProcessorNode::Change& change = commit.changes.emplace_back();
    change.node = &node;
    change.plan = plan;
    change.predecessors = plan.predecessors;
    if (plan.framesLength != old.framesLength) change.frames = std::make_unique<Frames>(plan.framesLength);
    if (plan.hasStream != old.hasStream || plan.streamBlock != old.streamBlock || plan.streamDelay != old.streamDelay ||
        plan.streamRoom != old.streamRoom) {
        change.stream = std::make_unique<GenericDCStream<float>>(0, 0, true);
        if (plan.hasStream) {
            change.stream->allocate(plan.streamRoom);
            change.stream->setup(plan.streamBlock, plan.streamDelay);
        }
    }
    if (plan.stackCapacity != old.stackCapacity) {
        change.stackChanged = true;
        change.frameStack.reserve(plan.stackCapacity);
    }
    if (plan.copyCount != old.copyCount || plan.copyPrepared != old.copyPrepared || plan.copyLength != old.copyLength) {
        // Only commits change the list, and they are applied one after the other: the list of
        // the last one handed over is read, never one the audio thread may be replacing. The
        // audio thread copies into the blocks, never the list.
        const auto staged = structure->stagedCopies.find(&node);
        const auto& live = staged != structure->stagedCopies.end() ? staged->second : node.getCopyBuffers();
        change.copiesChanged = true;
        change.copyBuffers.reserve(plan.copyCount);
        for (std::uint64_t i = 0; i < plan.copyCount; ++i) {
            const bool keep =
                i < live.size() && (i < plan.copyPrepared ? i < old.copyPrepared && old.copyLength == plan.copyLength
                                                          : i >= old.copyPrepared);
            if (keep)
                change.copyBuffers.push_back(live[i]);
            else
                change.copyBuffers.push_back(std::make_shared<Frames>(i < plan.copyPrepared ? plan.copyLength : 0));
        }
    }
    if (&node == endNode.get() && plan.predecessors.size() != old.predecessors.size()) {
        change.inputsChanged = true;
        change.inputs.reserve(plan.predecessors.size());
    }
    commit.plans.push_back(plan);
}

bool Graph::audioRunning() const noexcept {
    const std::int64_t last = lastBlockStart.load(std::memory_order_relaxed);
    return last != 0 && steadyNanoseconds() - last < 50'000'000;
}

void Graph::handOver(std::unique_ptr<OrderCommit>& commit, bool processingHeld) {
    auto& s = *structure;
    commit->keepAlive.swap(s.retiring);
    // Compared with what the last commit handed over (which the audio thread may not have taken
    // yet): a commit that changes nothing need not be handed over, unless it has to keep what the
    // edits removed alive behind a commit that is still on its way.
    if (commit->changes.empty() && commit->order == s.handedOrder && commit->block == s.handedBlock &&
        commit->totalDelay == s.handedDelay && (s.inFlight.empty() || commit->keepAlive.empty()))
        return;
    s.handedOrder = commit->order;
    s.handedBlock = commit->block;
    s.handedDelay = commit->totalDelay;
    totalDelay.store(commit->totalDelay);
    if (processingHeld) {
        takePendingCommit();
        applyCommit(*commit);
        return;
    }
    // The thread that ran the last block is not inside one now: nothing would be waited for.
    if (audioRunning() && !pthread_equal(audioThread.load(std::memory_order_relaxed), pthread_self())) {
        // The audio thread takes it at its next block's start, after any commit handed over before
        // it that it has not taken yet; this thread does not wait for that, and the next rebuild
        // builds on this one's plans. It never waits for this thread either.
        OrderCommit& handed = *commit;
        handed.previous = pendingCommit.exchange(nullptr, std::memory_order_acq_rel);
        pendingCommit.store(&handed, std::memory_order_release);
        s.inFlight.push_back(std::move(commit));
        if (handed.keepAlive.empty()) return;
        // What the edits removed (a processor, its plug-in) is let go only once no block can run
        // it: the session that removed it closes when the audio thread has taken the new order.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        while (!handed.done.load(std::memory_order_acquire) && audioRunning() &&
               std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        if (!handed.done.load(std::memory_order_acquire)) {
            // No block took it: applied here, between two blocks.
            std::lock_guard<ProcessingMutex> hold(processingMutex);
            takePendingCommit();
        }
        s.reapCommits();
        return;
    }
    // No block runs: applied here, between two blocks, after what was handed over before.
    std::lock_guard<ProcessingMutex> hold(processingMutex);
    takePendingCommit();
    applyCommit(*commit);
}

void Graph::takePendingCommit() noexcept {
    if (pendingCommit.load(std::memory_order_relaxed) == nullptr) return;
    OrderCommit* newest = pendingCommit.exchange(nullptr, std::memory_order_acq_rel);
    // Chained newest first: turned round, and applied earliest first. A commit is the editing
    // thread's again once applied, so its link is read before.
    OrderCommit* earliest = nullptr;
    while (newest) {
        OrderCommit* earlier = newest->previous;
        newest->previous = earliest;
        earliest = newest;
        newest = earlier;
    }
    while (earliest) {
        OrderCommit* later = earliest->previous;
        applyCommit(*earliest);
        earliest = later;
    }
}

void OrderCommit::listSteps() {
    steps.clear();
    steps.reserve(order.size());
    for (ProcessorNode* node : order) {
        // The exact type is asked (pins are final), which costs far less than a cast per node.
        const std::type_info& type = typeid(*node);
        if (type != typeid(ProcessAdapter::InputNode) && type != typeid(ProcessAdapter::OutputNode))
            steps.push_back(node);
    }
}

void Graph::applyCommit(OrderCommit& commit) noexcept {
    for (ProcessorNode::Change& change : commit.changes) change.node->adopt(change);
    processingOrder.swap(commit.order);
    processingSteps.swap(commit.steps);
    orderBlockSize = commit.block;
    retimeRefused = false;
    commit.done.store(true, std::memory_order_release);
}

bool Graph::retimeDelays() noexcept {
    // The delays of the last commit again, along its order, with every node's latency of now,
    // on the nodes' own state (the editing side works on its own meanwhile). A node's inputs
    // are its predecessors, all earlier in the order; the start node's delay is 0.
    for (ProcessorNode* node : processingOrder) {
        std::uint64_t latestInput = 0;
        for (ProcessorNode* p : node->predecessors)
            if (!p->isStart()) latestInput = std::max(latestInput, p->retimedDelay);
        node->retimedInputDelay = latestInput;
        node->retimedDelay = node->getLatency() + latestInput;
    }
    // Every stream that is read must take its new timing without allocating, or nothing changes.
    auto streamFits = [](const GenericDCStream<float>& stream, std::uint64_t block, std::uint64_t delay) {
        return stream.getTotal() == 0 || stream.isSetUpFor(block, delay) || stream.fitsWithoutAllocating(block, delay);
    };
    for (ProcessorNode* node : processingOrder) {
        if (!alignedPinAdapter(*node) && !streamFits(*node->stream, orderBlockSize, node->retimedDelay)) return false;
        ProcessAdapter* adapter = typeid(*node) == typeid(ProcessAdapterNode)
                                      ? static_cast<ProcessAdapterNode*>(node)->getAdapter()
                                      : nullptr;
        if (!adapter || adapter->getNumInputNodes() < 2) continue;
        for (const auto& pin : adapter->getInputNodes())
            if (!streamFits(*pin->stream, orderBlockSize, node->retimedInputDelay)) return false;
    }
    for (ProcessorNode* node : processingOrder) {
        node->storeDelays(node->retimedDelay, node->retimedInputDelay);
        if (!alignedPinAdapter(*node) && node->stream->getTotal() != 0)
            keepOrSetUp(*node->stream, orderBlockSize, node->delay);
        ProcessAdapter* adapter = typeid(*node) == typeid(ProcessAdapterNode)
                                      ? static_cast<ProcessAdapterNode*>(node)->getAdapter()
                                      : nullptr;
        if (!adapter || adapter->getNumInputNodes() < 2) continue;
        for (const auto& pin : adapter->getInputNodes())
            if (pin->stream->getTotal() != 0) keepOrSetUp(*pin->stream, orderBlockSize, node->inputDelay);
    }
    return true;
}

void Graph::followLatency() noexcept {
    // The next rebuild reads every latency again.
    fullRebuildDue.store(true, std::memory_order_relaxed);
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
