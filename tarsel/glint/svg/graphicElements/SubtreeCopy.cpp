/*
 * Walks one graph breadth first from a start vertex and rebuilds what it reaches in another. Each
 * element is added, given its properties and then linked to the parent that led to it, since
 * connectElements refuses elements that are not in the graph yet.
 */
#include "tarsel/glint/svg/graphicElements/SubtreeCopy.h"

#include <deque>
#include <unordered_set>
#include <utility>

namespace tarsel::glint::svg::graphicElements {

void copyElementProperties(const SceneGraph& source, SceneGraph& destination, const Element& from, const Element& to) {
    // An element without an own record gets none in the destination. Asking the source for a
    // record by reference raises its change counts, although the source is const.
    if (const auto style = source.getStyleRef(from)) destination.setStyleRef(to, style);
    if (const auto matrix = source.getTransformationRef(from)) destination.setTransformationRef(to, matrix);
    const std::string id = source.getIdName(from);
    if (!id.empty()) destination.setIdName(to, id);
    std::vector<std::string> classes;
    source.getClassNames(from, classes);
    for (const auto& name : classes) destination.addClass(to, name);
}

std::size_t copySubtree(const std::shared_ptr<SceneGraph>& source, const std::shared_ptr<SceneGraph>& destination,
                        SceneGraph::Vertex start, std::size_t maxElements, std::size_t maxDepth) {
    const Element top = source->getSceneElement(start);
    if (!top || maxElements == 0) return 0;
    const auto copyElement = [&](const Element& e) {
        destination->addElement(e);
        copyElementProperties(*source, *destination, e, e);
    };
    copyElement(top);
    std::size_t copied = 1;
    std::unordered_set<const IDrawable*> reached{top.get()};
    std::deque<std::pair<Element, std::size_t>> queue{{top, 0}};
    while (!queue.empty()) {
        const auto [current, depth] = queue.front();
        queue.pop_front();
        // The top has depth 0, so a maxDepth of 1 copies it and its children, and 0 the top alone.
        if (depth >= maxDepth) continue;
        ElementList children;
        source->getChildren(current, children, false);
        for (const auto& child : children) {
            // An element reached before is passed over, which also ends the walk on a cycle.
            if (!reached.insert(child.get()).second) continue;
            if (copied >= maxElements) return copied;
            copyElement(child);
            destination->connectElements(current, child);
            ++copied;
            queue.emplace_back(child, depth + 1);
        }
    }
    return copied;
}

}  // namespace tarsel::glint::svg::graphicElements
