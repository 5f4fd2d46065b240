// The order rebuild and delay compensation of the graph: the search backwards from the end node
// that gives the processing order, the active flags, the successor counts and the delays; the
// streams each node needs for that timing; the commit that carries the nodes' new plans and
// resources; its hand-over to the audio thread; and the audio thread's retiming when a latency
// changes while blocks run.
#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <typeinfo>
#include <utility>
#include <vector>

#include "processing/Graph.h"
#include "processing/GraphStructure.h"
#include "processing/ProcessAdapter.h"
#include "tarsel/com/AudioHandoff.h"

namespace processing {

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
    // Nothing leads into a node without inputs (the start node, a new adapter's input pin): a wire
    // from one is never asked about a walk over everything that follows it.
    if (&from != &to && boost::in_degree(to.getVertex(), adjacency) == 0) return false;
    // While the edits since the last rebuild only took edges away, every path of the graph was a
    // path then, and the nodes on a path to a placed node were placed before it: a placed node
    // that comes later in the order cannot lead to an earlier one.
    const auto& fromMark = from.orderMark;
    const auto& toMark = to.orderMark;
    if (structure->orderKnown && !structure->edits.edgesAdded && fromMark.placed() && toMark.placed() &&
        fromMark.position > toMark.position && structure->holds(from) && structure->holds(to))
        return false;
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
    using Colour = Structure::Rebuild::Colour;
    r.colour.assign(count, Colour::unmet);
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
        r.colour[v] = Colour::finished;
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
        r.colour[root] = Colour::searching;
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
            if (r.colour[u] == Colour::unmet) {
                r.colour[u] = Colour::searching;
                meet(u, view[step.vertex].get());
                auto [uFirst, uLast] = boost::in_edges(u, adjacency);
                r.stack.push_back({u, uFirst, uLast});
            } else if (r.colour[u] == Colour::searching) {
                cycleFound = true;  // back to a node still being searched
            }
        }
    };
    if (count > 0) {
        search((endNode && structure->holds(endNode)) ? endNode->getVertex() : 0);
        fromEnd = false;
        for (Structure::Vertex v = 0; v < count; ++v)
            if (r.colour[v] == Colour::unmet) search(v);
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
    structure->orderSteps.clear();
    for (ProcessorNode* node : commit->order) structure->orderSteps.push_back(OrderCommit::hasStep(*node) ? 1 : 0);
    commit->listSteps(structure->orderSteps);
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

bool OrderCommit::hasStep(const ProcessorNode& node) {
    // The exact type is asked (pins are final), which costs far less than a cast.
    const std::type_info& type = typeid(node);
    return type != typeid(ProcessAdapter::InputNode) && type != typeid(ProcessAdapter::OutputNode);
}

void OrderCommit::listSteps(const std::vector<std::uint8_t>& stepAt) {
    steps.clear();
    steps.reserve(order.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        if (stepAt[i]) steps.push_back(order[i]);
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
