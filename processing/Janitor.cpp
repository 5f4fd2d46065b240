#include "processing/Janitor.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <iostream>

#include "processing/GraphRunningCapture.h"
#include "processing/GraphStructure.h"
#include "tarsel/com/TimedLock.h"

namespace processing {

namespace {

void reportClosingFailure(const char* what) {
    std::cerr << "graph edit session: closing work failed: " << what << std::endl;
}

// Lowers the node's copy-buffer count by `edges`, not below 0.
void dropCopyBuffers(ProcessorNode& node, std::uint64_t edges) {
    const std::uint64_t count = node.getCopyBufferCount();
    node.planCopyBufferCount(count > edges ? count - edges : 0);
}

std::chrono::microseconds editTimeout() {
    return tarsel::com::lockTimeouts::Effective::of(tarsel::com::lockTimeouts::thirtySeconds);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Opening and joining.

std::shared_ptr<Graph::Janitor> Graph::getJanitor(SessionUse use) {
    const auto deadline = std::chrono::steady_clock::now() + editTimeout();
    for (;;) {
        // Counted before looking, so that a close between the look and the wait is not missed.
        std::uint64_t closedBefore;
        {
            std::lock_guard<std::mutex> gate(sessionGate);
            closedBefore = sessionsClosed;
        }
        {
            TARSEL_TIMED_LOCK(edit, editMutex, tarsel::com::lockTimeouts::thirtySeconds,
                              tarsel::com::LockFailure::InHouse);
            std::shared_ptr<Janitor> open = session.lock();
            if (!open) return openSession(use);
            if (open->getOpener() == std::this_thread::get_id()) return open;
        }
        // Another thread edits: wait for its session to close, holding nothing meanwhile.
        std::unique_lock<std::mutex> gate(sessionGate);
        if (!sessionClosed.wait_until(gate, deadline, [&] { return sessionsClosed != closedBefore; }))
            tarsel::com::throwDeadlock(tarsel::com::LockFailure::InHouse, __FILE__, __LINE__);
    }
}

std::shared_ptr<Graph::Janitor> Graph::openSession(SessionUse use) {
    auto open = std::shared_ptr<Janitor>(new Janitor(this, use == SessionUse::read));
    session = open;
    return open;
}

Graph::Janitor::Janitor(Graph* graph, bool reading)
    : keep(graph->self.lock()), graph(graph), reading(reading), opener(std::this_thread::get_id()) {
    // Blocks go on meanwhile; only the close of the session before, if it still runs, is waited for.
    if (keep) graph->sessionLock.lock();
    editsAtOpening = graph->structureEdits;
    objectEditsAtOpening = graph->objectEdits;
}

void Graph::Janitor::holdProcessing() {
    if (!keep || lockedProcessing) return;
    graph->processingMutex.lock();
    lockedProcessing = true;
}

std::unique_ptr<Graph::RunningCapture> Graph::Janitor::captureRunningState() {
    if (!keep) return nullptr;
    try {
        return graph->captureRunningState(lockedProcessing);
    } catch (const std::exception& e) {
        // The save still succeeds, holding processing while it writes.
        std::cerr << "graph: the running state could not be listed for a save: " << e.what() << std::endl;
    }
    return nullptr;
}

Graph::Janitor::~Janitor() {
    // A session opened before the graph was owned (its construction) neither rebuilds nor unlocks.
    if (keep) {
        try {
            if (audioSetupChanged) {
                // The objects resize what their processing uses: no block may run meanwhile.
                holdProcessing();
                // What the objects change for their new set-up (latencies, pins) is read anew.
                graph->fullRebuildDue.store(true);
                for (const auto& object : graph->objects) {
                    // One object that cannot take the new set-up does not keep it from the others.
                    try {
                        object->onAudioSetupChanged();
                    } catch (const std::exception& e) {
                        reportClosingFailure(e.what());
                    }
                }
            }
            // A session that only read (a save) leaves the order as it is, unless a rebuild was
            // asked for meanwhile: its rebuild would walk every node and write the search's marks
            // into them while blocks read them.
            std::atomic_thread_fence(std::memory_order_seq_cst);
            const bool onlyRead = reading && !audioSetupChanged && graph->structureEdits == editsAtOpening &&
                                  !graph->fullRebuildDue.load();
            // What the session took out goes with the rebuild's commit, once no block can run it.
            auto& retiring = graph->structure->retiring;
            retiring.insert(retiring.end(), retired.begin(), retired.end());
            retired.clear();
            if (!onlyRead) graph->rebuildOrder(lockedProcessing);
        } catch (const std::exception& e) {
            reportClosingFailure(e.what());
        } catch (...) {
            reportClosingFailure("unknown exception");
        }
        if (lockedProcessing) graph->processingMutex.unlock();
        const bool edited = graph->structureEdits != editsAtOpening || graph->objectEdits != objectEditsAtOpening;
        graph->sessionLock.unlock();
        if (edited) {
            try {
                graph->tellEdited();
            } catch (...) {
                reportClosingFailure("the edit could not be announced");
            }
        }
    } else {
        // Nothing was ordered yet: the first rebuild is a full one, and what the edits removed
        // goes now.
        graph->fullRebuildDue.store(true);
        graph->forgetEdits();
    }
    // A graph that was not owned never ran what its session removed: it goes now.
    retired.clear();
    {
        std::lock_guard<std::mutex> gate(graph->sessionGate);
        ++graph->sessionsClosed;
    }
    graph->sessionClosed.notify_all();
    // `keep` goes last, after the members above: the graph may end with it.
}

// ---------------------------------------------------------------------------------------------
// Audio set-up and objects.

void Graph::Janitor::updateAudioSetup() {
    graph->checkAudioSetup();
    audioSetupChanged = true;
}

std::int32_t Graph::Janitor::addObject(const std::shared_ptr<PObject>& object) {
    return graph->addObject(object) ? 0 : 1;
}

std::int32_t Graph::Janitor::removeObject(const std::shared_ptr<PObject>& object) {
    if (!graph->removeObject(object)) return 1;
    retired.push_back(object);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Vertices.

std::int32_t Graph::Janitor::addVertex(const std::shared_ptr<ProcessorNode>& node) {
    if (!node) return 1;
    graph->addVertex(node);
    return 0;
}

std::int32_t Graph::Janitor::addNode(const std::shared_ptr<ProcessorNode>& node) {
    if (!graph->addObject(node)) return 1;
    return addVertex(node);
}

std::int32_t Graph::Janitor::removeVertex(const std::shared_ptr<ProcessorNode>& node) {
    if (!node || graph->getNode(node->getVertex()) != node) return 1;
    // Each edge made its source keep one copy buffer more: they go with the edges.
    const Structure::Vertex v = node->getVertex();
    auto& adjacency = graph->structure->adjacency;
    for (auto [edge, last] = boost::in_edges(v, adjacency); edge != last; ++edge) {
        const Structure::Vertex from = boost::source(*edge, adjacency);
        if (from != v && graph->structure->view[from]) dropCopyBuffers(*graph->structure->view[from], 1);
    }
    dropCopyBuffers(*node, boost::out_degree(v, adjacency));
    // Blocks run the node until the close's commit: it is kept until then.
    retired.push_back(node);
    graph->removeVertex(node);
    return 0;
}

void Graph::Janitor::renumberVertices() { graph->renumberVertices(); }

// ---------------------------------------------------------------------------------------------
// Connections.

std::int32_t Graph::Janitor::connect(const std::shared_ptr<ProcessorNode>& source,
                                     const std::shared_ptr<ProcessorNode>& target) {
    if (!source || !target) return 1;
    if (!graph->contains(source) || !graph->contains(target)) return 1;
    if (graph->findEdge(source, target)) return 1;
    if (!graph->structure->holds(source) || !graph->structure->holds(target)) return 1;  // not vertices here
    // No order can be built without the host's block size: the edit fails as the rebuild would.
    graph->getBlockSize();
    // An edge closes a cycle when its source can be reached from its target. Asked here, so
    // that the order is built once, when the session closes, and not for every connection.
    if (source == target || graph->reaches(*target, *source)) {
        graph->cycleFound = true;
        return 1;
    }
    graph->addEdge(source, target);
    source->planCopyBufferCount(source->getCopyBufferCount() + 1);
    return 0;
}

std::int32_t Graph::Janitor::removeConnection(const std::shared_ptr<ProcessorNode>& source,
                                              const std::shared_ptr<ProcessorNode>& target) {
    if (!source || !target) return 1;
    if (!graph->removeEdge(source, target)) return 1;
    dropCopyBuffers(*source, 1);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Process adapters and their pins.

std::int32_t Graph::Janitor::addInputNode(const std::shared_ptr<ProcessAdapter::InputNode>& pin) {
    if (!graph->addObject(pin)) return 1;
    addVertex(pin);
    if (ProcessAdapter* adapter = pin->getAdapter()) connect(pin, adapter->getNode());
    return 0;
}

std::int32_t Graph::Janitor::addOutputNode(const std::shared_ptr<ProcessAdapter::OutputNode>& pin) {
    if (!graph->addObject(pin)) return 1;
    addVertex(pin);
    if (ProcessAdapter* adapter = pin->getAdapter()) connect(adapter->getNode(), pin);
    return 0;
}

std::int32_t Graph::Janitor::removeInputNode(const std::shared_ptr<ProcessAdapter::InputNode>& pin) {
    if (!graph->removeObject(pin)) return 1;
    return removeVertex(pin);
}

std::int32_t Graph::Janitor::removeOutputNode(const std::shared_ptr<ProcessAdapter::OutputNode>& pin) {
    if (!graph->removeObject(pin)) return 1;
    return removeVertex(pin);
}

std::int32_t Graph::Janitor::addProcessAdapter(const std::shared_ptr<ProcessAdapter>& adapter) {
    if (!graph->addObject(adapter)) return 1;
    graph->addObject(adapter->getNode());
    addVertex(adapter->getNode());
    for (std::uint64_t i = 0; i < adapter->getNumInputNodes(); ++i) addInputNode(adapter->getInputNode(i));
    for (std::uint64_t i = 0; i < adapter->getNumOutputNodes(); ++i) addOutputNode(adapter->getOutputNode(i));
    graph->connectAdapterListeners(adapter);
    return 0;
}

std::int32_t Graph::Janitor::removeProcessAdapter(const std::shared_ptr<ProcessAdapter>& adapter) {
    if (!graph->removeObject(adapter)) return 1;
    retired.push_back(adapter);
    std::vector<std::shared_ptr<ProcessorNode>> vertices;
    vertices.reserve(adapter->getNumInputNodes() + adapter->getNumOutputNodes() + 1);
    for (const auto& pin : adapter->getInputNodes())
        if (removeObject(pin) == 0) vertices.push_back(pin);
    for (const auto& pin : adapter->getOutputNodes())
        if (removeObject(pin) == 0) vertices.push_back(pin);
    vertices.push_back(adapter->getNode());
    // The vertices go from the last one down: each removal moves only the vertices after it, and
    // an adapter's vertices are often the last ones. The graph ends the same in any order.
    std::sort(vertices.begin(), vertices.end(),
              [](const auto& a, const auto& b) { return a->getVertex() > b->getVertex(); });
    for (const auto& node : vertices) removeVertex(node);
    removeObject(adapter->getNode());
    return 0;
}

}  // namespace processing
