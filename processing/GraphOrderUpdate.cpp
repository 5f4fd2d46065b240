// The rebuild of the processing order after edits that touched part of the graph. The order is
// the depth-first search backwards from the end node: up to the moment the search first reads an
// input an edit changed, it does what it did last time, so it is taken up again at that moment
// (the nodes it had placed kept, the path it was on and where each node of the path was among
// its inputs restored from the order marks) and only what follows is searched again. The nodes
// it places again, those it no longer reaches and those whose successors changed are planned;
// every other node keeps its plan, delays included, since its inputs stayed.
#include <algorithm>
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
        const auto kept = std::min<std::uint64_t>(first.placed, s.order.size());
        u.oldTail.assign(s.order.begin() + static_cast<std::ptrdiff_t>(kept), s.order.end());
        s.order.resize(kept);
        u.unplaced.clear();
        metBefore = first.found;
        return true;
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
                    s.order.push_back(node);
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
                continue;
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

    /// The delays of the nodes placed again, in order: their inputs come before them.
    void delaysFrom(std::uint64_t position) {
        for (std::size_t i = position; i < s.order.size(); ++i) {
            ProcessorNode* node = s.order[i];
            std::uint64_t latestInput = 0;
            for (auto [edge, last] = boost::in_edges(node->getVertex(), adjacency); edge != last; ++edge) {
                ProcessorNode* input = view[boost::source(*edge, adjacency)].get();
                latestInput = std::max(latestInput, input->orderMark.delay);
                plan(input);
            }
            node->orderMark.inputDelay = latestInput;
            node->orderMark.delay = node->getLatency() + latestInput;
            plan(node);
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
    std::uint64_t metBefore = 0;
};

std::unique_ptr<OrderCommit> Graph::updateCommit(std::uint64_t block) {
    auto& s = *structure;
    // A connection refused for a cycle set the flag; the graph itself has none (its last
    // rebuild found none, or the order would not be known).
    if (!endNode || !s.holds(endNode)) return nullptr;
    OrderUpdate step(*this, s);
    const SearchMoment first = step.firstChange();
    if (step.cheaperInFull(first)) return nullptr;
    step.begin();
    if (first.node) {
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
    commit->listSteps();
    commit->totalDelay = endNode->orderMark.placed() ? endNode->orderMark.delay : 0;
    cycleFound = false;
    return commit;
}

}  // namespace processing
