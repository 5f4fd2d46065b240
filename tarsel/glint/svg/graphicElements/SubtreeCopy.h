// Copies the part of one scene graph below an element into another: the same element objects,
// with their Style and transformation records shared, their ids and class names, and the
// parent-to-child edges in their order. The top element is added without a parent.
#pragma once

#include <cstddef>
#include <memory>

#include "tarsel/glint/svg/graphicElements/SceneGraph.h"

namespace tarsel::glint::svg::graphicElements {

/// Copies breadth first from the start vertex, each element once, at most `maxElements` elements
/// and `maxDepth` levels below the start (deeper elements and those beyond the count are left
/// out). Answers the number of elements copied; nothing for a vertex without an element.
std::size_t copySubtree(const std::shared_ptr<SceneGraph>& source, const std::shared_ptr<SceneGraph>& destination,
                        SceneGraph::Vertex start, std::size_t maxElements = SIZE_MAX, std::size_t maxDepth = SIZE_MAX);

/// Another name of copySubtree.
inline std::size_t copySubGraph(const std::shared_ptr<SceneGraph>& source,
                                const std::shared_ptr<SceneGraph>& destination, SceneGraph::Vertex start) {
    return copySubtree(source, destination, start);
}

/// What an element of one graph takes into another for another element: the shared Style and
/// transformation records, the id name and the class names.
void copyElementProperties(const SceneGraph& source, SceneGraph& destination, const Element& from, const Element& to);

}  // namespace tarsel::glint::svg::graphicElements
