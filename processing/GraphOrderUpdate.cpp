// The rebuild of the processing order after edits that touched part of the graph. The order is
// the depth-first search backwards from the end node: up to the moment the search first reads an
// input an edit changed, it does what it did last time, so it is taken up again at that moment
// (the nodes it had placed kept, the path it was on and where each node of the path was among
// its inputs restored from the order marks) and only what follows is searched again. The nodes
// it places again, those it no longer reaches and those whose successors changed are planned;
// every other node keeps its plan, delays included, since its inputs stayed.
//
// Most edits change less than what follows that moment: when searching the changed node's
// inputs again meets only nodes the last search met through them (or none it met at all), and
// what it no longer meets was removed, everything the search does after it is what it did last
// time, a few places earlier or later. Then only those inputs are searched, the later nodes keep
// their places shifted by as many, and only the later nodes whose inputs' delays changed are
// timed again. Removing a node near the start of a long chain then costs a search of what leads
// to it and a walk along the order, not a search and a plan of every node after it.
#include <algorithm>
#include <functional>
#include <iterator>
#include <typeinfo>

#include "processing/Graph.h"
#include "processing/GraphStructure.h"
#include "processing/ProcessAdapter.h"

namespace processing {

namespace {

using Mark = ProcessorNode::OrderMark;

/// A moment of the last search: the node it was at and the input it was about to read, with
/// how many nodes it had met and placed by then.
struct SearchMoment {
    ProcessorNode* node = nullptr;
    std::uint64_t input = 0;
    std::uint64_t found = Mark::none;
    std::uint64_t placed = 0;
    bool before(const SearchMoment& other) const {
        return found != other.found ? found < other.found : placed < other.placed;
    }
};

}  // namespace

void Graph::forgetEdits() {
    auto& edits = structure->edits;
    for (const auto& node : edits.inputsChanged) node->orderMark.keptInputs = Mark::none;
    edits.inputsChanged.clear();
    edits.countsChanged.clear();
    edits.removed.clear();
    edits.edgesAdded = false;
}

ProcessorNode* Graph::aligningNode(ProcessorNode& pin) const {
    auto* input = dynamic_cast<ProcessAdapter::InputNode*>(&pin);
    ProcessAdapter* adapter = input ? input->getAdapter() : nullptr;
    if (!adapter || adapter->getNumInputNodes() < 2 || !structure->holds(pin)) return nullptr;
    ProcessAdapterNode* node = adapter->getNode().get();
    if (!node || typeid(*node) != typeid(ProcessAdapterNode) || node->getAdapter() != adapter ||
        !structure->holds(*node) || !node->orderMark.placed())
        return nullptr;
    const auto& pins = adapter->getInputNodes();
    const bool listed = std::any_of(pins.begin(), pins.end(), [&](const auto& p) { return p.get() == &pin; });
    return listed ? node : nullptr;
}

void Graph::planOf(ProcessorNode& node, std::uint64_t block, ProcessorNode::Plan& plan) const {
    const auto& adjacency = structure->adjacency;
    const auto& view = structure->view;
    const Mark& mark = node.orderMark;
    const Structure::Vertex v = node.getVertex();
    const bool start = node.isStart();
    const bool end = &node == endNode.get();
    plan.predecessors.clear();
    plan.active = start || mark.placed();
    plan.outCount = mark.outCount;
    plan.delay = mark.delay;
    plan.inputDelay = mark.inputDelay;
    // Every input of a placed node was placed before it (or is the start node).
    if (plan.active && !start)
        for (auto [edge, last] = boost::in_edges(v, adjacency); edge != last; ++edge)
            plan.predecessors.push_back(view[boost::source(*edge, adjacency)].get());
    // The ring of a node that sums several inputs (or of the end node) is timed for the node's
    // delay, an aligned pin's for its adapter's input delay: whichever comes later in the order.
    ProcessorNode* aligning = aligningNode(node);
    const bool sums = mark.placed() && (end || boost::in_degree(v, adjacency) > 1);
    const bool ownTiming = sums && (!aligning || mark.position > aligning->orderMark.position);
    const bool ownBlock = plan.active && !start && !end && (plan.predecessors.size() != 1 || aligning);
    plan.framesLength = ownBlock ? block : 0;
    plan.hasStream = sums || aligning;
    plan.streamBlock = plan.hasStream ? block : 0;
    plan.streamDelay = ownTiming ? mark.delay : aligning ? aligning->orderMark.inputDelay : 0;
    plan.streamRoom = plan.hasStream ? block + plan.streamDelay + latencyHeadroom : 0;
    plan.stackCapacity = plan.active ? std::max<std::uint64_t>(plan.outCount, 1) : 0;
    plan.copyCount = node.getCopyBufferCount();
    plan.copyPrepared = plan.active && plan.outCount > 1 ? std::min(plan.outCount - 1, plan.copyCount) : 0;
    plan.copyLength = plan.copyPrepared ? block : 0;
}

/// One update of the order, step by step. A step that meets what only the full rebuild can take
/// on (a cycle, a node that is not where its marks say) answers false, and the update gives up.
struct Graph::OrderUpdate {
    using Vertex = Structure::Vertex;

    OrderUpdate(const Graph& graph, Structure& structure)
        : graph(graph), s(structure), u(structure.update), adjacency(structure.adjacency), view(structure.view) {}

    /// The first moment of the last search that an edit changed: the earliest input, among the
    /// nodes it met, from which on their inputs are not what they were.
    SearchMoment firstChange() const {
        SearchMoment first;
        for (const auto& node : s.edits.inputsChanged) {
            const Mark& mark = node->orderMark;
            if (!s.holds(*node) || mark.found == Mark::none) continue;
            SearchMoment moment{
                node.get(), std::min<std::uint64_t>(mark.keptInputs, boost::in_degree(node->getVertex(), adjacency)),
                mark.found + 1, mark.placedBefore};
            // By then it had come back from every node it met through the inputs before that one.
            std::uint64_t index = 0;
            for (auto [edge, last] = boost::in_edges(node->getVertex(), adjacency);
                 edge != last && index < moment.input; ++edge, ++index) {
                const Mark& child = view[boost::source(*edge, adjacency)]->orderMark;
                if (child.parent == node.get() && child.found != Mark::none) {
                    moment.found = child.foundByEnd;
                    moment.placed = child.placedByEnd;
                }
            }
            if (!first.node || moment.before(first)) first = moment;
        }
        return first;
    }

    /// Where the search is to be taken up early in a large graph, the full rebuild, whose walks
    /// run over arrays by vertex, costs less than following the nodes again one by one.
    bool cheaperInFull(const SearchMoment& first) const {
        if (!first.node) return false;
        const std::uint64_t again = s.order.size() - std::min<std::uint64_t>(first.placed, s.order.size());
        return again > 64 && 2 * again > boost::num_vertices(adjacency);
    }

    void begin() {
        update = ++s.updates;
        u.planning.clear();
    }

    /// Whether searching again the inputs of the moment's node alone may be all that changes: every
    /// other changed node the last search met, it met through those inputs, and those inputs
    /// placed few enough nodes that the full rebuild would not cost less.
    bool spliceable(const SearchMoment& first) const {
        const Mark& root = first.node->orderMark;
        if (!s.holds(*first.node) || first.placed > root.placedByEnd || root.placedByEnd > s.order.size() ||
            first.found > root.foundByEnd)
            return false;
        for (const auto& node : s.edits.inputsChanged) {
            const Mark& mark = node->orderMark;
            if (node.get() == first.node || !s.holds(*node) || mark.found == Mark::none) continue;
            if (mark.found < first.found || mark.found >= root.foundByEnd) return false;
        }
        const std::uint64_t again = root.placedByEnd - first.placed;
        return again <= 64 || 2 * again <= boost::num_vertices(adjacency);
    }

    /// Searches the moment's node's inputs from the moment on, and splices what that places into
    /// the last order in place of what they placed last time. False, with everything as it was,
    /// when the rest of the search would change too.
    bool splice(const SearchMoment& first) {
        ProcessorNode* root = first.node;
        Mark& mark = root->orderMark;
        u.saved.clear();
        u.saved.emplace_back(root, mark);
        within = {true, mark.found, mark.foundByEnd, mark.placedByEnd, 0};
        mark.visit = update;
        mark.searching = true;
        auto [next, last] = boost::in_edges(root->getVertex(), adjacency);
        std::advance(next, static_cast<std::ptrdiff_t>(first.input));
        u.stack.clear();
        u.stack.push_back({root->getVertex(), next, last});
        cutOrder(first);
        const bool spliced = searchOn() && spliceTail();
        within.on = false;
        if (spliced) return true;
        for (auto at = u.saved.rbegin(); at != u.saved.rend(); ++at) at->first->orderMark = at->second;
        s.cutOrder(cutAt);
        s.order.insert(s.order.end(), u.oldTail.begin(), u.oldTail.end());
        s.orderSteps.insert(s.orderSteps.end(), u.oldTailSteps.begin(), u.oldTailSteps.end());
        return false;
    }

    /// Lists the node for planning, once per update.
    void plan(ProcessorNode* node) {
        if (node && node->orderMark.planned != update && s.holds(*node)) {
            node->orderMark.planned = update;
            u.planning.push_back(node);
        }
    }

    /// The search's state at that moment: the path from the end node to the node, each node of it
    /// past the input it went on through; the nodes met before it and not on the path done.
    bool restoreSearch(const SearchMoment& first) {
        u.path.clear();
        for (ProcessorNode* node = first.node; node; node = node->orderMark.parent) {
            if (!s.holds(*node)) return false;
            u.path.push_back(node);
        }
        std::reverse(u.path.begin(), u.path.end());
        if (u.path.front() != graph.endNode.get()) return false;
        u.stack.clear();
        for (std::size_t i = 0; i < u.path.size(); ++i) {
            ProcessorNode* node = u.path[i];
            node->orderMark.visit = update;
            node->orderMark.searching = true;
            auto [next, last] = boost::in_edges(node->getVertex(), adjacency);
            if (i + 1 < u.path.size()) {
                const Vertex child = u.path[i + 1]->getVertex();
                while (next != last && boost::source(*next, adjacency) != child) ++next;
                if (next == last) return false;
                ++next;
            } else {
                std::advance(next, static_cast<std::ptrdiff_t>(first.input));
            }
            u.stack.push_back({node->getVertex(), next, last});
        }
        cutOrder(first);
        return true;
    }

    /// The order as far as the moment, what came after it put aside.
    void cutOrder(const SearchMoment& first) {
        const auto kept = std::min<std::uint64_t>(first.placed, s.order.size());
        cutAt = kept;
        u.oldTail.assign(s.order.begin() + static_cast<std::ptrdiff_t>(kept), s.order.end());
        u.oldTailSteps.assign(s.orderSteps.begin() + static_cast<std::ptrdiff_t>(kept), s.orderSteps.end());
        s.cutOrder(kept);
        u.unplaced.clear();
        metBefore = first.found;
    }

    /// Whether the node was met by this search, or by the last one before the moment it is taken
    /// up at.
    bool seen(const Mark& mark) const {
        return mark.visit == update || (mark.found != Mark::none && mark.found < metBefore);
    }

    /// The search goes on from the restored state to its end, placing the nodes it finishes.
    bool searchOn() {
        const ProcessorNode* end = graph.endNode.get();
        std::uint64_t met = metBefore;
        while (!u.stack.empty()) {
            Structure::Rebuild::Step& step = u.stack.back();
            if (step.next == step.last) {
                ProcessorNode* node = view[step.vertex].get();
                u.stack.pop_back();
                Mark& mark = node->orderMark;
                mark.searching = false;
                const bool placed =
                    !node->isStart() && (node != end || boost::in_degree(node->getVertex(), adjacency) > 0);
                mark.position = placed ? s.order.size() : Mark::none;
                if (placed) {
                    s.place(node);
                } else {
                    // Met but not placed (the start node, an end node without inputs): no delay.
                    mark.delay = mark.inputDelay = 0;
                    u.unplaced.push_back(node);
                    plan(node);
                }
                mark.foundByEnd = met;
                mark.placedByEnd = s.order.size();
                continue;
            }
            const Vertex from = boost::source(*step.next, adjacency);
            ProcessorNode* parent = view[step.vertex].get();
            ++step.next;
            ProcessorNode* node = view[from].get();
            if (!node) return false;
            Mark& mark = node->orderMark;
            if (seen(mark)) {
                if (mark.visit == update && mark.searching) return false;  // a cycle: the full rebuild says so
                // Searching one node's inputs, the path above it is not on the stack.
                if (within.on && mark.visit != update && mark.found <= within.rootFound &&
                    mark.foundByEnd > within.rootFound)
                    return false;
                continue;
            }
            if (within.on) {
                // A node the last search met only after the node's inputs: what follows changes.
                if (mark.found != Mark::none && mark.found >= within.oldFoundByEnd) return false;
                if (mark.found != Mark::none) ++within.metAgain;
                u.saved.emplace_back(node, mark);
            }
            mark.visit = update;
            mark.searching = true;
            mark.found = met++;
            mark.placedBefore = s.order.size();
            mark.parent = parent;
            mark.position = Mark::none;
            auto [next, last] = boost::in_edges(from, adjacency);
            u.stack.push_back({from, next, last});
        }
        metAfter = met;
        return true;
    }

    /// After the node's inputs were searched again: when every node the last search met through
    /// them was met again or removed, the rest of the last order follows, each node's marks moved
    /// by how many fewer or more nodes came before it. False, changing nothing, otherwise.
    bool spliceTail() {
        const std::uint64_t oldMet = within.oldFoundByEnd - metBefore;
        std::uint64_t removed = 0;
        for (const auto& node : s.edits.removed) {
            const Mark& mark = node->orderMark;
            if (!s.holds(*node) && mark.found != Mark::none && mark.found >= metBefore &&
                mark.found < within.oldFoundByEnd)
                ++removed;
        }
        if (within.metAgain + removed != oldMet) return false;
        // The last order's nodes up to the end of the node's inputs' part (the node included) were
        // placed again or removed; every later one keeps its place, moved by the difference.
        const std::uint64_t oldBlock = within.oldPlacedByEnd - cutAt;
        const std::uint64_t blockEnd = s.order.size();
        const std::uint64_t placedShift = blockEnd - within.oldPlacedByEnd;  // modulo 2^64: may be "negative"
        const std::uint64_t foundShift = metAfter - within.oldFoundByEnd;
        auto shift = [&](Mark& mark) {
            if (mark.found != Mark::none && mark.found >= within.oldFoundByEnd) {
                mark.found += foundShift;
                mark.placedBefore += placedShift;
            }
            mark.foundByEnd += foundShift;
            mark.placedByEnd += placedShift;
        };
        // The nodes lie anywhere in memory: each one's marks are fetched well before they are
        // moved, so that the walk does not wait for every node in turn.
        constexpr std::size_t ahead = 16;
        for (std::size_t i = oldBlock; i < u.oldTail.size(); ++i) {
            if (i + ahead < u.oldTail.size()) __builtin_prefetch(&u.oldTail[i + ahead]->orderMark, 1);
            ProcessorNode* node = u.oldTail[i];
            shift(node->orderMark);
            node->orderMark.position = s.order.size();
            s.order.push_back(node);
            s.orderSteps.push_back(u.oldTailSteps[i]);
        }
        for (ProcessorNode* node : s.foundUnplaced) {
            Mark& mark = node->orderMark;
            if (!s.holds(*node) || mark.visit == update) continue;  // removed, or met again: listed anew
            // One met after the node's inputs (one met before them was done with before them too).
            if (mark.found != Mark::none && mark.found >= within.oldFoundByEnd) shift(mark);
            u.unplaced.push_back(node);
        }
        s.foundUnplaced.swap(u.unplaced);
        retimeFrom(cutAt, blockEnd);
        return true;
    }

    /// What the search no longer reaches is out of the order now.
    void dropUnreached() {
        auto drop = [&](ProcessorNode* node) {
            Mark& mark = node->orderMark;
            mark.position = mark.found = Mark::none;
            mark.parent = nullptr;
            mark.delay = mark.inputDelay = 0;
            plan(node);
            for (auto [edge, last] = boost::in_edges(node->getVertex(), adjacency); edge != last; ++edge)
                plan(view[boost::source(*edge, adjacency)].get());
        };
        for (ProcessorNode* node : u.oldTail)
            if (s.holds(*node) && node->orderMark.visit != update) drop(node);
        for (ProcessorNode* node : s.foundUnplaced) {
            if (!s.holds(*node)) continue;
            if (node->orderMark.visit == update) continue;  // met again: listed anew
            if (node->orderMark.found != Mark::none && node->orderMark.found >= metBefore)
                drop(node);
            else
                u.unplaced.push_back(node);
        }
        s.foundUnplaced.swap(u.unplaced);
    }

    /// The node's delays from its inputs', which come before it in the order; true when its delay
    /// changed. A node placed again is planned with its inputs (their successors changed), one
    /// only timed again when its delays changed.
    bool retime(ProcessorNode& node, bool placedAgain) {
        std::uint64_t latestInput = 0;
        for (auto [edge, last] = boost::in_edges(node.getVertex(), adjacency); edge != last; ++edge) {
            ProcessorNode* input = view[boost::source(*edge, adjacency)].get();
            latestInput = std::max(latestInput, input->orderMark.delay);
            if (placedAgain) plan(input);
        }
        Mark& mark = node.orderMark;
        const std::uint64_t delay = node.getLatency() + latestInput;
        const bool moved = delay != mark.delay;
        if (placedAgain || moved || latestInput != mark.inputDelay) plan(&node);
        mark.inputDelay = latestInput;
        mark.delay = delay;
        return moved;
    }

    /// The delays of the nodes placed again, in order: their inputs come before them.
    void delaysFrom(std::uint64_t position) {
        for (std::size_t i = position; i < s.order.size(); ++i) retime(*s.order[i], true);
    }

    /// The delays of the nodes placed again, from `position` to `end`, then of the later nodes
    /// whose inputs' delays changed, earliest first (only their successors can change next).
    void retimeFrom(std::uint64_t position, std::uint64_t end) {
        auto& heap = u.retime;
        heap.clear();
        const std::greater<> earliestFirst;
        auto successors = [&](const ProcessorNode& node) {
            for (auto [edge, last] = boost::out_edges(node.getVertex(), adjacency); edge != last; ++edge) {
                ProcessorNode* next = view[boost::target(*edge, adjacency)].get();
                if (!next || !next->orderMark.placed() || next->orderMark.position < end) continue;
                heap.emplace_back(next->orderMark.position, next);
                std::push_heap(heap.begin(), heap.end(), earliestFirst);
            }
        };
        for (std::size_t i = position; i < end; ++i)
            if (retime(*s.order[i], true)) successors(*s.order[i]);
        std::uint64_t done = Mark::none;
        while (!heap.empty()) {
            std::pop_heap(heap.begin(), heap.end(), earliestFirst);
            const auto [at, node] = heap.back();
            heap.pop_back();
            if (at == done) continue;  // listed by several inputs
            done = at;
            if (retime(*node, false)) successors(*node);
        }
    }

    /// Besides what the search planned: the nodes the edits recounted or rewired, and the pins of
    /// every adapter planned, since a pin is aligned to its adapter's input delay and its own plan
    /// asks the adapter.
    void planEdited() {
        for (const auto& node : s.edits.countsChanged) plan(node.get());
        for (const auto& node : s.edits.inputsChanged) plan(node.get());
        for (std::size_t i = 0; i < u.planning.size(); ++i) {
            ProcessorNode* node = u.planning[i];
            if (typeid(*node) != typeid(ProcessAdapterNode)) continue;
            if (ProcessAdapter* adapter = static_cast<ProcessAdapterNode*>(node)->getAdapter())
                for (const auto& pin : adapter->getInputNodes()) plan(pin.get());
        }
    }

    /// The successors counted are those in the order now.
    std::uint64_t placedSuccessors(const ProcessorNode& node) const {
        std::uint64_t successors = 0;
        for (auto [edge, last] = boost::out_edges(node.getVertex(), adjacency); edge != last; ++edge)
            if (view[boost::target(*edge, adjacency)]->orderMark.placed()) ++successors;
        return successors;
    }

    const Graph& graph;
    Structure& s;
    Structure::Update& u;
    const Structure::AdjacencyList& adjacency;
    const Structure::VertexView& view;
    std::uint64_t update = 0;
    std::uint64_t metBefore = 0;  // the nodes the last search had met by the moment
    std::uint64_t metAfter = 0;   // the nodes this one has met at its end
    std::uint64_t cutAt = 0;      // the nodes of the last order kept before the moment
    /// A search of one node's inputs alone: the node's marks from the last search, and how many
    /// of the nodes it met through them this one met again.
    struct Within {
        bool on = false;
        std::uint64_t rootFound = 0;
        std::uint64_t oldFoundByEnd = 0;
        std::uint64_t oldPlacedByEnd = 0;
        std::uint64_t metAgain = 0;
    } within;
};

std::unique_ptr<OrderCommit> Graph::updateCommit(std::uint64_t block) {
    auto& s = *structure;
    // A connection refused for a cycle set the flag; the graph itself has none (its last
    // rebuild found none, or the order would not be known).
    if (!endNode || !s.holds(endNode)) return nullptr;
    OrderUpdate step(*this, s);
    const SearchMoment first = step.firstChange();
    step.begin();
    if (first.node && !(step.spliceable(first) && step.splice(first))) {
        if (step.cheaperInFull(first)) return nullptr;
        step.begin();
        if (!step.restoreSearch(first) || !step.searchOn()) return nullptr;
        step.dropUnreached();
        step.delaysFrom(first.placed);
    }
    step.planEdited();

    auto commit = std::make_unique<OrderCommit>();
    commit->block = block;
    for (ProcessorNode* node : s.update.planning) {
        node->orderMark.outCount = step.placedSuccessors(*node);
        planOf(*node, block, s.update.plan);
        stageChange(*commit, *node, s.update.plan);
    }
    commit->order = s.order;
    commit->listSteps(s.orderSteps);
    commit->totalDelay = endNode->orderMark.placed() ? endNode->orderMark.delay : 0;
    cycleFound = false;
    return commit;
}

}  // namespace processing
