/*
 * Resolves a use element once the document is read: init looks up the target, refuses loops, and
 * points the use's RefElement at it. copySubTree then settles the style and mirrors the target's
 * descendants below the use, going through a temporary graph that lists what to mirror.
 */
#include "tarsel/glint/svg/SvgUse.h"

#include <unordered_map>

#include "tarsel/glint/svg/SvgRoot.h"
#include "tarsel/glint/svg/graphicElements/SceneGraph.h"
#include "tarsel/glint/svg/graphicElements/SubtreeCopy.h"

namespace tarsel::glint::svg {

using namespace graphicElements;

SvgUse::SvgUse() : refElement(RefElement::create()) {}
SvgUse::~SvgUse() = default;

std::shared_ptr<SvgUse> SvgUse::create(const std::shared_ptr<SvgObject>& root) { return make<SvgUse>(root); }

namespace {

/// Whether following references from the element comes back to the target (a use of itself,
/// or of a use that uses it): drawing would never end.
bool leadsTo(std::shared_ptr<IDrawable> element, const IDrawable* target) {
    for (int hops = 0; element && hops < 10000; ++hops) {
        if (element.get() == target) return true;
        const auto ref = std::dynamic_pointer_cast<RefElement>(element);
        if (!ref) return false;
        element = ref->getReference();
    }
    return element != nullptr;  // a chain this long counts as a loop
}

}  // namespace

void SvgUse::init() {
    const auto graph = getSceneGraph();
    if (!graph) return;
    const auto found = std::dynamic_pointer_cast<GraphicElement>(graph->getElementById(href));
    if (!found || leadsTo(found, refElement.get())) return;
    refElement->setReference(found);
    copySubTree();
}

void SvgUse::copySubTree() {
    const auto graph = getSceneGraph();
    const auto ref = refElement->getReference();
    if (!graph || !ref) return;

    Style style = graph->getStyle(ref);
    // The target's own values win; the use supplies only those the target leaves unset.
    style.fillUnsetFrom(graph->getStyle(refElement));
    graph->setStyle(refElement, style);

    const auto root = std::dynamic_pointer_cast<SvgRoot>(getRoot());
    const std::size_t budget = root ? root->remainingCopyBudget() : SvgRoot::copyBudget;
    // With the budget spent the use keeps its reference and style, but gets no mirrored elements.
    if (budget == 0) return;
    const auto temporary = SceneGraph::create();
    // Copied into a separate graph first, so the document graph is not extended while it is being
    // walked. The temporary graph holds the source elements themselves, which is why they can
    // serve as keys below.
    const std::size_t copied = copySubtree(graph, temporary, graph->getRelatedVertex(ref), budget, maximalCopyDepth);
    if (root) root->takeCopyBudget(copied);

    // Maps each source to its new RefElement. All of them must exist before the connecting pass,
    // because a child may have a higher vertex number than its parent.
    std::unordered_map<const IDrawable*, Element> copies;
    for (SceneGraph::Vertex v = 0; v < temporary->vertexCount(); ++v) {
        const Element source = temporary->getSceneElement(v);
        if (!source) continue;
        auto copy = RefElement::create();
        copy->setReference(source);
        graph->addElement(copy);
        copyElementProperties(*temporary, *graph, source, copy);
        copies.emplace(source.get(), std::move(copy));
    }
    for (SceneGraph::Vertex v = 0; v < temporary->vertexCount(); ++v) {
        const Element parent = temporary->getSceneElement(v);
        if (!parent) continue;
        ElementList children;
        // Direct children only: every vertex gets its turn as parent, so deeper levels would be
        // connected twice.
        temporary->getChildren(parent, children, false);
        for (const auto& child : children) graph->connectElements(copies.at(parent.get()), copies.at(child.get()));
    }
    // Attaches the mirrored tree to the use by the target's own copy; until this line the new
    // elements have no link to the use.
    if (const auto top = copies.find(ref.get()); top != copies.end()) graph->connectElements(refElement, top->second);
}

}  // namespace tarsel::glint::svg
