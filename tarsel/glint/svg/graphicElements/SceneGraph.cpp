/*
 * Keeps an SVG document as one directed graph: elements, styles, transformations and style classes
 * are all vertices, with edges from parent to child and from a style, transformation or class to
 * the element it applies to. The first element added becomes vertex 0, the root from which
 * inheritance and drawing start, and an element must be added before it can be connected, named or
 * styled. For drawing, the tree is flattened into a process list that is built back to front and
 * played in reverse. Measuring plays the same list and caches a box per element, so the list must
 * exist first. Changes either write into the shared style and matrix objects the list already
 * holds, or drop the list and the boxes.
 */
#include "tarsel/glint/svg/graphicElements/SceneGraph.h"

#include <bit>
#include <cfloat>
#include <cstdint>
#include <cmath>
#include <iostream>
#include <locale>
#include <stdexcept>
#include <unordered_map>

// With the sanitizers, GCC takes the empty boost::optional that adding a vertex builds for
// "uninitialized" (a false warning inside boost's named-graph code; clang knows neither warning
// by these names).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/breadth_first_search.hpp>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#include <boost/numeric/ublas/matrix.hpp>

#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/Shape.h"
#include "tarsel/glint/svg/graphicElements/GraphicElement.h"
#include "tarsel/glint/svg/graphicElements/Image.h"
#include "tarsel/glint/svg/graphicElements/PaintCopy.h"
#include "tarsel/glint/svg/graphicElements/PictureStore.h"
#include "tarsel/glint/svg/graphicElements/RefElement.h"
#include "tarsel/glint/svg/graphicElements/Shapes.h"

namespace tarsel::glint::svg::graphicElements {
namespace {

// One record type serves every kind of vertex, and the kind decides which fields count. The name
// is the id on an element and the class key on a class vertex. Copying a record copies only the
// pointers, so both records then share element, style and matrix.
struct VertexRecord {
    Element element;
    std::shared_ptr<Style> style;
    std::shared_ptr<Matrix> transformation;
    int kind = SceneGraph::ELEMENT;
    // Position among the parent's children, written when the element is connected. There is one
    // number per vertex, not per edge, so connecting the element under a second parent overwrites
    // the first number.
    int childOrder = 0;
    std::string name;
    std::string tagName;
};

// Out-edges and in-edges kept in insertion order; parallel edges allowed.
using Graph = boost::adjacency_list<boost::vecS, boost::vecS, boost::bidirectionalS, VertexRecord>;
using GraphVertex = boost::graph_traits<Graph>::vertex_descriptor;

Matrix identity() { return tarsel::math::translate2D(0, 0); }

// Stands for "no transformation" in the getters that return a Matrix by value and so cannot return
// null.
Matrix unsetMatrix() {
    Matrix m(3, 3);
    for (std::size_t r = 0; r < 3; ++r)
        for (std::size_t c = 0; c < 3; ++c) m(r, c) = UNSET_VALUE;
    return m;
}

/// The start of every union: from (largest, largest) to (-largest, -largest); it changes nothing.
Rectangle emptyUnion() { return Rectangle(DBL_MAX, DBL_MAX, -UNSET_VALUE, -UNSET_VALUE); }

// Joins by edges and turns the result back into a size. For example (0, 0, 10, 10) and (5, -5, 10,
// 10) have edges 0 to 15 and -5 to 10, which gives (0, -5, 15, 15).
Rectangle unite(const Rectangle& a, const Rectangle& b) {
    const double left = std::min(a.x, b.x);
    const double top = std::min(a.y, b.y);
    const double right = std::max(a.x + a.width, b.x + b.width);
    const double bottom = std::max(a.y + a.height, b.y + b.height);
    return Rectangle(left, top, right - left, bottom - top);
}

// Lowers char by char with the global locale in force at the call. The matches functions pass both
// sides through it, so "Rect" and "rect" compare equal there.
std::string lowered(std::string text) {
    const std::locale locale;
    std::use_facet<std::ctype<char>>(locale).tolower(text.data(), text.data() + text.size());
    return text;
}

// A NaN counts as equal to a NaN here; with plain == such a value would look like a change each
// time it is compared with itself.
bool sameNumber(double x, double y) { return x == y || (std::isnan(x) && std::isnan(y)); }

bool sameStrokeWidth(const Style& a, const Style& b) { return sameNumber(a.getStrokeWidth(), b.getStrokeWidth()); }

/// Bit for bit the same entries (so +0 and -0 differ, a NaN equals the same NaN).
bool sameMatrixBits(const Matrix& a, const Matrix& b) {
    for (std::size_t r = 0; r < 3; ++r)
        for (std::size_t c = 0; c < 3; ++c)
            if (std::bit_cast<std::uint64_t>(a(r, c)) != std::bit_cast<std::uint64_t>(b(r, c))) return false;
    return true;
}

// All four font properties must agree; setStyleRef uses this to decide whether a text has to be
// measured again.
bool sameFontOf(const Style& a, const Style& b) {
    return sameNumber(a.getFontSize(), b.getFontSize()) && a.getFontFamily() == b.getFontFamily() &&
           a.getFontSlant() == b.getFontSlant() && a.getFontWeight() == b.getFontWeight();
}

}  // namespace

// The maps refer to vertices by number. Vertices live in a vector and no method here removes one,
// so a number stays valid once handed out. Removing a vertex would renumber those after it and
// break every map.
struct SceneGraph::Impl {
    Graph graph;
    // Keyed by address. The vertex record holds a shared pointer to the same element, so the
    // address cannot be reused by another object while the entry exists.
    std::unordered_map<const IDrawable*, Vertex> elements;
    // An empty map is itself the sign that measuring is due; see computeBounds.
    std::unordered_map<const IDrawable*, Rectangle> bounds;
    // The first element to claim an id keeps it, because entries are added with emplace, which
    // does not overwrite.
    std::unordered_map<std::string, Vertex> ids;
    std::unordered_map<std::string, Vertex> classes;
    // Elements per tag name, in the order of the setTagName calls.
    std::unordered_map<std::string, std::vector<Vertex>> tags;
    // One 32-bit word per vertex, created by the first setFlag. A missing entry means that no flag
    // was ever set, which getFlag reports differently from false.
    std::unordered_map<Vertex, std::uint32_t> flags;
    // Handed to each ProcessDrawable of the list, and read by copy() to find the matrix a paint
    // had before it was drawn.
    std::shared_ptr<PatternMatrices> patterns = std::make_shared<PatternMatrices>();
    // Set by the first failed draw and not reset, so a scene redrawn many times reports one
    // failure only. A copy of the scene starts with its own.
    bool reportedDrawFailure = false;

    bool has(Vertex v) const { return v < boost::num_vertices(graph); }
    const VertexRecord& at(Vertex v) const { return graph[static_cast<GraphVertex>(v)]; }
    VertexRecord& at(Vertex v) { return graph[static_cast<GraphVertex>(v)]; }

    // Returns the number of the new vertex. Adding may move the vertex storage, so a reference
    // taken from at() must not be used after this call.
    Vertex add(VertexRecord record) { return boost::add_vertex(std::move(record), graph); }

    /// For every vertex the search from the root reaches, the vertex it was reached from; the
    /// root's is the sentinel, an unreached vertex's is 0.
    std::vector<Vertex> predecessors() const {
        const std::size_t n = boost::num_vertices(graph);
        // Starting at 0 makes a vertex the search does not reach look like a child of the root. An
        // element that was never connected therefore still takes the root's style and
        // transformation in the calculate methods.
        std::vector<GraphVertex> pred(n, 0);
        if (n == 0) return {};
        // Only tree edges are recorded, so an element with several parents keeps the one that
        // reached it first. The search covers everything below the root on each call, so the cost
        // of one chain() grows with the document, not with the depth.
        boost::breadth_first_search(
            graph, GraphVertex(0),
            boost::visitor(boost::make_bfs_visitor(boost::record_predecessors(
                boost::make_iterator_property_map(pred.begin(), boost::get(boost::vertex_index, graph)),
                boost::on_tree_edge()))));
        std::vector<Vertex> out(pred.begin(), pred.end());
        out[0] = 2147483647;
        return out;
    }

    /// The chain from the vertex up to the root, nearest first.
    std::vector<Vertex> chain(Vertex v) const {
        const auto pred = predecessors();
        std::vector<Vertex> out;
        // With root 0, group 1 and shape 2 nested in that order, chain(2) gives 2, 1, 0. The walk
        // stops at the root before its sentinel is read, and the guard bounds the number of steps
        // whatever the predecessors say.
        for (std::size_t guard = 0; v < pred.size() && guard <= pred.size(); ++guard) {
            out.push_back(v);
            if (v == 0) break;
            v = pred[v];
        }
        return out;
    }

    /// The last in-neighbour of the kind, or noVertex.
    Vertex lastSource(Vertex v, int kind) const {
        // In-edges come in insertion order, so a later match replaces an earlier one. The setters
        // overwrite an existing style or transformation vertex instead of adding another, so
        // normally there is one at most.
        Vertex found = noVertex;
        for (auto [it, end] = boost::in_edges(static_cast<GraphVertex>(v), graph); it != end; ++it) {
            const Vertex s = boost::source(*it, graph);
            if (at(s).kind == kind) found = s;
        }
        return found;
    }

    /// Children or descendants (breadth first, each reached once), filtered.
    template <class Accept>
    void children(Vertex v, ElementList& out, bool recursive, Accept accept) const {
        if (!has(v)) return;
        if (!recursive) {
            // Edges that leave an element lead only to elements, because styles, transformations
            // and classes point into it; no test of the kind is needed. Two parallel edges to the
            // same child list it twice here, unlike in the recursive search.
            for (auto [it, end] = boost::out_edges(static_cast<GraphVertex>(v), graph); it != end; ++it) {
                const Element& e = at(boost::target(*it, graph)).element;
                if (accept(e)) out.push_back(e);
            }
            return;
        }
        std::vector<bool> marked(boost::num_vertices(graph), false);
        std::vector<Vertex> queue{v};
        // Marking the start keeps it out of its own descendants even if an edge leads back to it.
        marked[v] = true;
        // The queue is read by index because push_back inside the loop may move its storage and
        // would invalidate an iterator.
        for (std::size_t head = 0; head < queue.size(); ++head) {
            for (auto [it, end] = boost::out_edges(static_cast<GraphVertex>(queue[head]), graph); it != end; ++it) {
                const Vertex t = boost::target(*it, graph);
                if (marked[t]) continue;
                marked[t] = true;
                // Queued before the filter is asked, so the children of a rejected element are
                // still searched.
                queue.push_back(t);
                const Element& e = at(t).element;
                if (accept(e)) out.push_back(e);
            }
        }
    }

    /// The children of a vertex in the order the list is built: highest order number first;
    /// children that tie are all kept, the one connected last first (so that drawing, which
    /// plays the list backwards, takes them in connection order).
    std::vector<Vertex> buildOrder(Vertex v) const {
        std::vector<std::pair<int, std::size_t>> keyed;
        std::vector<Vertex> targets;
        for (auto [it, end] = boost::out_edges(static_cast<GraphVertex>(v), graph); it != end; ++it) {
            keyed.emplace_back(at(boost::target(*it, graph)).childOrder, targets.size());
            targets.push_back(boost::target(*it, graph));
        }
        // Children A, B, C connected in turn have the numbers 0, 1, 2 and come out as C, B, A. If
        // B is then also connected as first child of another parent, its number becomes 0 and ties
        // with A; the edge index decides, giving B before A, so A is still drawn first.
        std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
            return a.first != b.first ? a.first > b.first : a.second > b.second;
        });
        std::vector<Vertex> out;
        for (const auto& k : keyed) out.push_back(targets[k.second]);
        return out;
    }
};

SceneGraph::SceneGraph() : impl(std::make_unique<Impl>()) {}
SceneGraph::~SceneGraph() = default;

std::shared_ptr<SceneGraph> SceneGraph::create() {
    std::shared_ptr<SceneGraph> graph(new SceneGraph());
    // Set here because the constructor runs before any shared pointer owns the object.
    graph->self = graph;
    return graph;
}

std::size_t SceneGraph::vertexCount() const { return boost::num_vertices(impl->graph); }

// Refuses null and an element already present. All other vertices are added only for a registered
// element, so vertex 0 is always an element.
bool SceneGraph::addElement(const Element& element) {
    if (!element || impl->elements.count(element.get())) return false;
    VertexRecord record;
    record.element = element;
    record.kind = ELEMENT;
    record.childOrder = -1;
    impl->elements.emplace(element.get(), impl->add(std::move(record)));
    reshaped();
    return true;
}

// Both ends must have been added before, otherwise nothing changes and the result is false.
// Connecting the same pair again adds a parallel edge and renumbers the child.
bool SceneGraph::connectElements(const Element& parent, const Element& child) {
    const Vertex p = getRelatedVertex(parent);
    const Vertex c = getRelatedVertex(child);
    if (p == noVertex || c == noVertex) return false;
    // Read before the edge is added, so the first child gets 0 and the next 1. After add_edge the
    // numbers would start at 1.
    impl->at(c).childOrder = static_cast<int>(boost::out_degree(static_cast<GraphVertex>(p), impl->graph));
    boost::add_edge(static_cast<GraphVertex>(p), static_cast<GraphVertex>(c), impl->graph);
    reshaped();
    return true;
}

// The class vertex is created on first use and shared by all elements of that class. False means
// an unknown element or one that already has the class.
bool SceneGraph::addClass(const Element& element, const std::string& classKey) {
    const Vertex v = getRelatedVertex(element);
    if (v == noVertex) return false;
    auto it = impl->classes.find(classKey);
    if (it == impl->classes.end()) {
        VertexRecord record;
        record.kind = STYLE_CLASS;
        record.childOrder = -1;
        record.name = classKey;
        it = impl->classes.emplace(classKey, impl->add(std::move(record))).first;
    }
    // The graph accepts parallel edges, so without this test getElementsByClass would return the
    // element twice.
    if (boost::edge(static_cast<GraphVertex>(it->second), static_cast<GraphVertex>(v), impl->graph).second)
        return false;
    boost::add_edge(static_cast<GraphVertex>(it->second), static_cast<GraphVertex>(v), impl->graph);
    changed();
    return true;
}

// The name on the vertex changes even when the result is false. False for a known element means
// the id is already in the index: getIdName then returns it for this element, while getElementById
// still returns the earlier holder.
bool SceneGraph::setIdName(const Element& element, const std::string& idKey) {
    const Vertex v = getRelatedVertex(element);
    if (v == noVertex) return false;
    impl->at(v).name = idKey;
    changed();
    return impl->ids.emplace(idKey, v).second;
}

// Meant to be called once per element: each call appends to the tag's list, and the list of an
// earlier tag is left as it is.
void SceneGraph::setTagName(const Element& element, const std::string& tagName) {
    const Vertex v = getRelatedVertex(element);
    if (v == noVertex) return;
    impl->at(v).tagName = tagName;
    impl->tags[tagName].push_back(v);
    changed();
}

// Looks up by address, not by content. Null is never registered and so gives noVertex.
SceneGraph::Vertex SceneGraph::getRelatedVertex(const Element& element) const {
    const auto it = impl->elements.find(element.get());
    return it == impl->elements.end() ? noVertex : it->second;
}

Element SceneGraph::getSceneElement(Vertex vertex) const {
    if (!impl->has(vertex) || impl->at(vertex).kind != ELEMENT) return nullptr;
    return impl->at(vertex).element;
}

// What comes out are the vertices with an edge into the given one: its style, transformation or
// classes, or its parents when the kind is ELEMENT. Results are appended in the order the edges
// were made.
void SceneGraph::getChildVertices(Vertex vertex, int kind, std::vector<Vertex>& out) const {
    if (!impl->has(vertex)) return;
    for (auto [it, end] = boost::in_edges(static_cast<GraphVertex>(vertex), impl->graph); it != end; ++it) {
        const Vertex s = boost::source(*it, impl->graph);
        if (impl->at(s).kind == kind) out.push_back(s);
    }
}

void SceneGraph::getSourceVertices(Vertex vertex, int kind, std::list<Vertex>& out) const {
    std::vector<Vertex> found;
    getChildVertices(vertex, kind, found);
    out.insert(out.end(), found.begin(), found.end());
}

// The bit must lie in 0 to 31, the width of the word. Setting bit 3 on a fresh word gives 8.
// Clearing a bit on an element without flags still creates the word, after which getFlag answers
// false instead of nothing.
void SceneGraph::setFlag(const Element& element, int bit, bool value) {
    const Vertex v = getRelatedVertex(element);
    if (v == noVertex) return;
    std::uint32_t& word = impl->flags[v];
    const std::uint32_t mask = std::uint32_t(1) << bit;
    word = value ? (word | mask) : (word & ~mask);
    changed();
}

std::optional<bool> SceneGraph::getFlag(const Element& element, int bit) const {
    const auto it = impl->flags.find(getRelatedVertex(element));
    if (it == impl->flags.end()) return std::nullopt;
    return (it->second & (std::uint32_t(1) << bit)) != 0;
}

// ---- copying ----

std::shared_ptr<SceneGraph> SceneGraph::copy(CopyMap& map) const {
    // Works in two passes. The first clones elements, styles and matrices and records each clone
    // in the map; the second redirects references, which may point to an element with a higher
    // vertex number and so need the whole map. The process list is not taken over and is built
    // when first needed.
    std::shared_ptr<SceneGraph> out = create();
    Impl& to = *out->impl;
    to.graph = impl->graph;  // vertices, edges and their order; the records still share everything
    // These maps are keyed by the original's address, so a paint, style or matrix shared by
    // several vertices is copied once and stays shared in the copy.
    std::unordered_map<const IPattern*, std::shared_ptr<IPattern>> paints;
    std::unordered_map<const Style*, std::shared_ptr<Style>> styles;
    std::unordered_map<const Matrix*, std::shared_ptr<Matrix>> matrices;
    const auto paintOf = [this, &paints](const std::shared_ptr<IPattern>& paint) -> std::shared_ptr<IPattern> {
        if (!paint) return nullptr;
        auto [at, added] = paints.try_emplace(paint.get());
        if (added) {
            at->second = copyPaint(paint);
            // Drawing mapped the paint onto its shape: the copy starts from the matrix it had before.
            const auto original = impl->patterns->recorded(paint);
            // copyPaint may hand back the very same paint. Resetting its matrix then would change
            // the original scene, hence the comparison.
            if (original && at->second != paint) at->second->setMatrix(*original);
        }
        return at->second;
    };
    // Stores are kept in the caller's map, not in a local one, so graphs copied with the same map
    // share one copy of each store.
    const auto storeOf = [&map](const std::shared_ptr<PictureStore>& store) -> std::shared_ptr<PictureStore> {
        if (!store) return nullptr;
        auto [at, added] = map.stores.try_emplace(store.get());
        if (added) at->second = store->copy();
        return at->second;
    };
    const std::size_t n = boost::num_vertices(to.graph);
    for (Vertex v = 0; v < n; ++v) {
        VertexRecord& record = to.at(v);
        if (record.element) {
            const auto source = std::dynamic_pointer_cast<GraphicElement>(record.element);
            // Ends the whole copy. The half-built graph is released, but the caller's map keeps
            // the clones made so far.
            if (!source) throw std::logic_error("SceneGraph::copy: an element that cannot be cloned");
            auto [at, added] = map.elements.try_emplace(record.element.get());
            if (added) at->second = source->clone();
            record.element = at->second;
        }
        if (record.style) {
            auto [at, added] = styles.try_emplace(record.style.get());
            if (added) {
                at->second = std::make_shared<Style>(*record.style);
                // Both paints are replaced as well, because drawing alters a paint's matrix and
                // the two scenes would otherwise affect each other through it.
                at->second->setFillPattern(paintOf(record.style->getFillPattern()));
                at->second->setStrokePattern(paintOf(record.style->getStrokePattern()));
            }
            record.style = at->second;
        }
        if (record.transformation) {
            auto [at, added] = matrices.try_emplace(record.transformation.get());
            if (added) at->second = std::make_shared<Matrix>(*record.transformation);
            record.transformation = at->second;
        }
    }
    // Use copies show the copied elements; pictures read through the copy's store.
    for (Vertex v = 0; v < n; ++v) {
        const Element& element = to.at(v).element;
        if (const auto ref = std::dynamic_pointer_cast<RefElement>(element)) {
            const auto target = map.elements.find(ref->getReference().get());
            // A reference to an element that is not in the map is left alone, so that copy goes on
            // showing the original element.
            if (target != map.elements.end()) ref->setReference(target->second);
        } else if (const auto picture = std::dynamic_pointer_cast<Image>(element)) {
            picture->store = storeOf(picture->store);
        }
        if (element) to.elements.emplace(element.get(), v);
    }
    // These four hold vertex numbers, which the graph copy preserved, so they are taken as they
    // are. The element index and the boxes are keyed by address and have to be translated.
    to.ids = impl->ids;
    to.classes = impl->classes;
    to.tags = impl->tags;
    to.flags = impl->flags;
    // With the boxes carried over, computeBounds finds its cache filled and the copy need not be
    // measured again.
    for (const auto& [element, box] : impl->bounds) {
        const auto copied = map.elements.find(element);
        if (copied != map.elements.end()) to.bounds.emplace(copied->second.get(), box);
    }
    return out;
}

// ---- selection ----

void SceneGraph::selectElements(const std::string& selector, const std::shared_ptr<ISceneGraph>& graph,
                                ElementList& out) {
    // For a SceneGraph this walks the vertices in the order they were added and so includes
    // elements that are connected to nothing. Any other graph gives only the root and what lies
    // below it.
    if (selector == "*") {
        if (const auto scene = std::dynamic_pointer_cast<SceneGraph>(graph)) {
            for (Vertex v = 0; v < scene->vertexCount(); ++v)
                if (scene->impl->at(v).kind == ELEMENT) out.push_back(scene->impl->at(v).element);
        } else if (const Element root = graph->getRootElement()) {
            out.push_back(root);
            graph->getChildren(root, out, true);
        }
        return;
    }
    // The selector is passed on whole, with its '#' or '.', so ids and classes are found only if
    // they were stored with that character.
    switch (selector.at(0)) {  // an empty selector throws std::out_of_range
        // An id that is not found still adds one entry to the result, a null element.
        case '#': out.push_back(graph->getElementById(selector)); break;
        case '.': graph->getElementsByClass(selector, out); break;
        default: graph->getElementsByTag(selector, out); break;
    }
}

void SceneGraph::selectElements(const std::string& selector, const std::shared_ptr<ISceneGraph>& graph,
                                std::list<Element>& out) {
    ElementList found;
    selectElements(selector, graph, found);
    out.insert(out.end(), found.begin(), found.end());
}

// An exact lookup that respects case, unlike getChildrenByTag.
void SceneGraph::getElementsByTag(const std::string& tagName, ElementList& out) const {
    const auto it = impl->tags.find(tagName);
    if (it == impl->tags.end()) return;
    for (const Vertex v : it->second) out.push_back(impl->at(v).element);
}

void SceneGraph::getElementsByTag(const std::string& tagName, std::list<Element>& out) const {
    ElementList found;
    getElementsByTag(tagName, found);
    out.insert(out.end(), found.begin(), found.end());
}

// The class vertex has one edge per member, so they come in the order in which addClass was
// called.
void SceneGraph::getElementsByClass(const std::string& classKey, ElementList& out) const {
    const auto it = impl->classes.find(classKey);
    if (it == impl->classes.end()) return;
    for (auto [e, end] = boost::out_edges(static_cast<GraphVertex>(it->second), impl->graph); e != end; ++e)
        out.push_back(impl->at(boost::target(*e, impl->graph)).element);
}

void SceneGraph::getElementsByClass(const std::string& classKey, std::list<Element>& out) const {
    ElementList found;
    getElementsByClass(classKey, found);
    out.insert(out.end(), found.begin(), found.end());
}

void SceneGraph::getClassNames(const Element& element, std::vector<std::string>& out) const {
    std::vector<Vertex> sources;
    getChildVertices(getRelatedVertex(element), STYLE_CLASS, sources);
    for (const Vertex s : sources) out.push_back(impl->at(s).name);
}

void SceneGraph::getClassNames(const Element& element, std::list<std::string>& out) const {
    std::vector<std::string> found;
    getClassNames(element, found);
    out.insert(out.end(), found.begin(), found.end());
}

// ---- queries ----

bool matchesTag(const ElementFilter& filter, const Element& element) {
    return lowered(filter.graph->getTagName(element)) == lowered(filter.name);
}

bool matchesId(const ElementFilter& filter, const Element& element) {
    return lowered(filter.graph->getIdName(element)) == lowered(filter.name);
}

// One matching class among the element's classes is enough, and case is ignored.
bool matchesClass(const ElementFilter& filter, const Element& element) {
    std::vector<std::string> names;
    filter.graph->getClassNames(element, names);
    const std::string wanted = lowered(filter.name);
    for (const auto& n : names)
        if (lowered(n) == wanted) return true;
    return false;
}

void SceneGraph::getChildren(const Element& element, ElementList& out, bool recursive) const {
    impl->children(getRelatedVertex(element), out, recursive, [](const Element&) { return true; });
}

void SceneGraph::getChildrenByTag(const Element& element, const std::string& name, ElementList& out,
                                  bool recursive) const {
    const ElementFilter filter{name, this};
    impl->children(getRelatedVertex(element), out, recursive, [&](const Element& e) { return matchesTag(filter, e); });
}

void SceneGraph::getChildrenByClass(const Element& element, const std::string& name, ElementList& out,
                                    bool recursive) const {
    const ElementFilter filter{name, this};
    impl->children(getRelatedVertex(element), out, recursive,
                   [&](const Element& e) { return matchesClass(filter, e); });
}

void SceneGraph::getChildrenById(const Element& element, const std::string& name, ElementList& out,
                                 bool recursive) const {
    const ElementFilter filter{name, this};
    impl->children(getRelatedVertex(element), out, recursive, [&](const Element& e) { return matchesId(filter, e); });
}

std::string SceneGraph::getTagName(const Element& element) const {
    const Vertex v = getRelatedVertex(element);
    return v == noVertex ? "" : impl->at(v).tagName;
}

std::string SceneGraph::getIdName(const Element& element) const {
    const Vertex v = getRelatedVertex(element);
    return v == noVertex ? "" : impl->at(v).name;
}

Element SceneGraph::getElementById(const std::string& idKey) const {
    const auto it = impl->ids.find(idKey);
    return it == impl->ids.end() ? nullptr : impl->at(it->second).element;
}

Element SceneGraph::getRootElement() const { return vertexCount() == 0 ? nullptr : impl->at(0).element; }

// ---- style and transformation ----

bool SceneGraph::setTransformation(const Element& element, const Matrix& matrix) {
    // The caller's matrix is copied, so changing it later does not affect the scene; the Ref
    // variant can adopt the caller's object itself.
    return setTransformationRef(element, std::make_shared<Matrix>(matrix));
}

bool SceneGraph::setStyle(const Element& element, const Style& style) {
    return setStyleRef(element, std::make_shared<Style>(style));
}

// The first matrix set on an element is adopted, so the caller shares it with the scene. A later
// one is copied into the matrix already there, because process list entries hold that pointer and
// see the new values without a rebuild.
bool SceneGraph::setTransformationRef(const Element& element, std::shared_ptr<Matrix> matrix) {
    const Vertex v = getRelatedVertex(element);
    if (!matrix || v == noVertex) return false;
    const Vertex existing = impl->lastSource(v, TRANSFORMATION);
    // The same matrix again changes nothing: a knob's handle turned to where it stands needs no
    // new measure nor drawing.
    if (existing != noVertex && sameMatrixBits(*impl->at(existing).transformation, *matrix)) return true;
    reshaped();
    if (existing != noVertex) {
        *impl->at(existing).transformation = *matrix;
        return true;
    }
    VertexRecord record;
    record.kind = TRANSFORMATION;
    record.transformation = std::move(matrix);
    boost::add_edge(static_cast<GraphVertex>(impl->add(std::move(record))), static_cast<GraphVertex>(v), impl->graph);
    // Entries built before now were made with no matrix for this element and would never see the
    // new one, so the list has to go. Setting a first style needs the same.
    invalidate();
    return true;
}

// Like setTransformationRef, adopts the first style and writes later ones into it. The difference
// is in how much is announced: a change that cannot alter the measure calls changed(), any other
// calls reshaped().
bool SceneGraph::setStyleRef(const Element& element, std::shared_ptr<Style> style) {
    const Vertex v = getRelatedVertex(element);
    if (!style || v == noVertex) return false;
    const Vertex existing = impl->lastSource(v, STYLE);
    if (existing != noVertex) {
        // A shape without children is measured by its outline and its stroke width alone (a
        // corona fading in changes only opacities); anything else may draw, and so measure,
        // otherwise. What counts is the Style it draws with, its ancestors' included.
        const bool leafShape = dynamic_cast<const tarsel::glint::Shape*>(element.get()) != nullptr &&
                               boost::out_degree(static_cast<GraphVertex>(v), impl->graph) == 0;
        // Must be taken before the assignment below, which overwrites the old style in place.
        const Style before = leafShape ? calculateStyle(element) : Style();
        // A text is laid out in its own font alone: what its Style itself says of the font counts.
        const bool sameFont =
            dynamic_cast<const Text*>(element.get()) == nullptr || sameFontOf(*impl->at(existing).style, *style);
        *impl->at(existing).style = *style;
        // A leaf shape going from opacity 0.2 to 0.8 ends in changed(); its stroke width going
        // from 1 to 3 ends in reshaped(). A width that stays the same because an ancestor supplies
        // it also counts as unchanged.
        if (leafShape && sameFont && sameStrokeWidth(before, calculateStyle(element)))
            changed();
        else
            reshaped();
        return true;
    }
    reshaped();
    VertexRecord record;
    record.kind = STYLE;
    record.style = std::move(style);
    boost::add_edge(static_cast<GraphVertex>(impl->add(std::move(record))), static_cast<GraphVertex>(v), impl->graph);
    invalidate();
    return true;
}

// Hands out the stored pointer without announcing a change. It serves the reading methods and the
// process list; getTransformationRef adds the announcement for outside holders.
std::shared_ptr<Matrix> SceneGraph::ownTransformation(const Element& element) const {
    const Vertex v = getRelatedVertex(element);
    if (v == noVertex) return nullptr;
    const Vertex s = impl->lastSource(v, TRANSFORMATION);
    return s == noVertex ? nullptr : impl->at(s).transformation;
}

std::shared_ptr<Style> SceneGraph::ownStyle(const Element& element) const {
    const Vertex v = getRelatedVertex(element);
    if (v == noVertex) return nullptr;
    const Vertex s = impl->lastSource(v, STYLE);
    return s == noVertex ? nullptr : impl->at(s).style;
}

std::shared_ptr<Matrix> SceneGraph::getTransformationRef(const Element& element) const {
    std::shared_ptr<Matrix> own = ownTransformation(element);
    if (own) reshaped();  // whoever holds it may change it in place
    return own;
}

Matrix SceneGraph::getTransformation(const Element& element) const {
    const auto m = ownTransformation(element);
    return m ? *m : unsetMatrix();
}

std::shared_ptr<Style> SceneGraph::getStyleRef(const Element& element) const {
    std::shared_ptr<Style> own = ownStyle(element);
    if (own) reshaped();  // whoever holds it may change it in place
    return own;
}

Style SceneGraph::getStyle(const Element& element) const {
    const auto s = ownStyle(element);
    return s ? *s : Style::getNullStyle();
}

// Goes from the element up to the root, each style filling only what nearer ones left unset. A
// shape with stroke width 2 in a group with stroke width 5 and a red fill gets width 2 and the red
// fill. Reversing the walk would let the root win.
Style SceneGraph::calculateStyle(const Element& element) const {
    Style result;
    const Vertex v = getRelatedVertex(element);
    if (v == noVertex) return result;
    for (const Vertex u : impl->chain(v)) {
        const Vertex s = impl->lastSource(u, STYLE);
        if (s != noVertex) result.fillUnsetFrom(*impl->at(s).style);
    }
    return result;
}

Matrix SceneGraph::calculateTransformation(const Element& element) const {
    const Vertex v = getRelatedVertex(element);
    if (v == noVertex) return unsetMatrix();
    // Root first, as drawing composes them: M_root * ... * M_parent * M_element.
    const auto chain = impl->chain(v);
    // A known element with no transformation on its chain gives the identity, while an unknown
    // element gives the unset matrix. With a root that shifts x by 10 and an element that scales
    // by 2, x = 3 becomes 3 * 2 + 10 = 16.
    Matrix result = identity();
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const Vertex s = impl->lastSource(*it, TRANSFORMATION);
        if (s == noVertex) continue;
        // prod gives an expression that still reads from result; storing it in a Matrix evaluates
        // it before result is overwritten.
        const Matrix product = boost::numeric::ublas::prod(result, *impl->at(s).transformation);
        result = product;
    }
    return result;
}

// ---- visibility ----

void SceneGraph::setVisible(const Element& element, bool visible) {
    if (!element) return;
    // The flag is written to the element and to each descendant, since drawing asks every element
    // only for its own. Showing a group therefore also shows children hidden one by one before,
    // and a child connected after the call is not affected by it.
    setFlag(element, HIDDEN_FLAG, !visible);
    ElementList descendants;
    getChildren(element, descendants, true);
    for (const auto& d : descendants) setFlag(d, HIDDEN_FLAG, !visible);
}

// An element without flags, or not in the graph at all, counts as visible.
bool SceneGraph::isVisible(const Element& element) const {
    const auto hidden = getFlag(element, HIDDEN_FLAG);
    return !(hidden && *hidden);
}

// ---- the process list and drawing ----

void SceneGraph::updateProcessList(ProcessList& list) const {
    // The list is in reverse drawing order. A root R with children A and B, connected in that
    // order, gives restore, B, A, R; played backwards that is R, A, B, restore, so the children
    // draw inside the state R has set up.
    const std::size_t n = vertexCount();
    if (n == 0) return;
    // Depth first from the root with an explicit stack (documents may nest deeply); an entry is
    // appended when a vertex is first reached (the restore of an element with children) and
    // when it is left (its draw entry).
    struct Frame {
        Vertex vertex;
        std::vector<Vertex> children;
        std::size_t next = 0;
    };
    // An element reachable through several parents is listed once, where the search first meets
    // it. This also ends the search if edges form a cycle.
    std::vector<bool> visited(n, false);
    std::vector<Frame> stack;
    const auto enter = [&](Vertex v) {
        visited[v] = true;
        Frame frame{v, impl->buildOrder(v)};
        if (impl->at(v).kind == ELEMENT && !frame.children.empty())
            list.push_back(std::make_shared<RestoreContextState>());
        stack.push_back(std::move(frame));
    };
    enter(0);
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next < top.children.size()) {
            const Vertex child = top.children[top.next++];
            // enter() may move the stack's storage, so top must not be used after this call; the
            // loop fetches it anew.
            if (!visited[child]) enter(child);
            continue;
        }
        // Vertex and leaf are copied out because pop_back destroys the frame that top refers to.
        const Vertex v = top.vertex;
        const bool leaf = top.children.empty();
        stack.pop_back();
        const VertexRecord& record = impl->at(v);
        if (record.kind == ELEMENT && record.element) {
            // The leaf flag must agree with the test in enter(): only an element with children got
            // a separate restore entry, so only such an element may leave its saved state open.
            // Style and matrix are passed as shared pointers, null where the element has none of
            // its own.
            list.push_back(ProcessDrawable::create(record.element, leaf, ownStyle(record.element),
                                                   ownTransformation(record.element), impl->patterns));
        }
    }
}

// Builds the list on first use and keeps it; an empty list means it has to be built, which is what
// invalidate() relies on.
const ProcessList& SceneGraph::getProcessList() {
    if (vertexCount() > 0 && processList.empty()) updateProcessList(processList);
    return processList;
}

std::string SceneGraph::toString() const {
    ProcessList list;
    updateProcessList(list);
    std::string out = "{";
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (it != list.rbegin()) out += ", ";
        out += (*it)->toString();
    }
    return out + "}";
}

void SceneGraph::draw(std::shared_ptr<IDrawContext> context) {
    const ProcessList& list = getProcessList();
    // Inside the subtree of an element that cannot be drawn (a singular or non-finite
    // transformation), entries only keep the saves and restores balanced.
    int suppressed = 0;
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        const auto& entry = *it;
        try {
            const Element drawable = entry->getDrawable();
            if (!drawable) {
                entry->perform(context);
                // Say group G cannot be drawn and holds group H with a shape S. Skipping G counts
                // 1, H 2, and S, a leaf, adds nothing; the restores of H and G bring the count
                // back to 1 and 0, and G's next sibling draws again.
                if (suppressed > 0) --suppressed;
                continue;
            }
            const auto* pd = dynamic_cast<const ProcessDrawable*>(entry.get());
            // True for an element with children: it leaves its state saved until the matching
            // restore entry further on.
            const bool keeping = pd && !pd->restoresState();
            if (suppressed > 0 || (pd && !pd->isDrawable())) {
                entry->skip(context);
                if (keeping) ++suppressed;
                continue;
            }
            // Hiding skips this entry alone and does not suppress the subtree; descendants stay
            // away only through their own flags.
            if (isVisible(drawable))
                entry->perform(context);
            else
                entry->skip(context);
        } catch (const std::exception& e) {
            // The exception is caught per entry, so the remaining entries are still played.
            if (!impl->reportedDrawFailure) {
                impl->reportedDrawFailure = true;
                std::cerr << "SVG scene: drawing " << entry->toString() << " failed: " << e.what() << std::endl;
            }
        }
    }
}

// For changes that make list entries stale, such as an element's first style or matrix.
void SceneGraph::invalidate() {
    processList.clear();
    impl->bounds.clear();
    reshaped();
}

// Keeps the list, which is enough when the entries still hold the right objects and only the
// measure may have moved.
void SceneGraph::invalidateBounds() {
    impl->bounds.clear();
    reshaped();
}

// ---- bounds ----

void SceneGraph::update(const Dimension& size) {
    // Must come first: measuring walks the stored list and does not build it.
    getProcessList();
    computeBounds(size);
}

void SceneGraph::computeBounds(const Dimension& size) {
    // Boxes already in the cache are kept whatever size is passed; a new size has an effect only
    // after the cache has been emptied.
    if (!impl->bounds.empty() && vertexCount() > 0) return;
    const auto context = CairoGlintFactory::getInstance().createContext();
    context->rect(Rectangle(0, 0, size.width, size.height));
    context->clip();
    fillBoundsCache(context);
}

void SceneGraph::fillBoundsCache(const std::shared_ptr<IDrawContext>& context) {
    std::vector<Element> containers;
    // Plays the list in drawing order, restores included, so that each element is measured in the
    // context state left by the entries before it.
    for (auto it = processList.rbegin(); it != processList.rend(); ++it) {
        auto* pd = dynamic_cast<ProcessDrawable*>(it->get());
        if (!pd) {
            (*it)->perform(context);
            continue;
        }
        const Element element = pd->getDrawable();
        Rectangle box = pd->getBoundingBox(context);
        const Vertex v = getRelatedVertex(element);
        // The element's own box is dropped for a placeholder, since a container's box comes from
        // its descendants, which are measured only after it in this order.
        if (v != noVertex && boost::out_degree(static_cast<GraphVertex>(v), impl->graph) > 0) {
            containers.push_back(element);
            box = emptyUnion();
        }
        impl->bounds[element.get()] = box;
    }
    // Runs once all leaves are measured. Outer containers come before nested ones, which does no
    // harm because each union looks at all descendants, not only at direct children, and so
    // reaches the leaves itself.
    for (const auto& c : containers) impl->bounds[c.get()] = computeContainerBounds(c);
}

Rectangle SceneGraph::computeContainerBounds(const Element& element) const {
    Rectangle result = emptyUnion();
    ElementList descendants;
    getChildren(element, descendants, true);
    for (const auto& d : descendants) {
        const auto it = impl->bounds.find(d.get());
        // Elements that were not measured or have no box are left out. If this skips every
        // descendant, the result is the starting value of the union, not the unset rectangle.
        if (it == impl->bounds.end() || it->second == Rectangle::unset()) continue;
        result = unite(result, it->second);
    }
    return result;
}

// Only reads the cache: before update() has run, or after an invalidation, the answer is the unset
// rectangle.
Rectangle SceneGraph::getBoundingBox(const Element& element) const {
    const auto it = impl->bounds.find(element.get());
    return it == impl->bounds.end() ? Rectangle::unset() : it->second;
}

}  // namespace tarsel::glint::svg::graphicElements
