// One SVG document in memory: its elements in a directed graph (parent to child; transformation,
// Style and style-class vertices to their elements), registries by id ("#id"), class (".name")
// and tag, a hidden flag per element, the cached process list that drawing plays, and the
// bounds cache. Used by one thread at a time; it only grows.
#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "tarsel/glint/IPattern.h"
#include "tarsel/glint/svg/graphicElements/ISceneGraph.h"
#include "tarsel/glint/svg/graphicElements/ProcessList.h"

namespace tarsel::glint::svg::graphicElements {

class PictureStore;

class SceneGraph : public ISceneGraph {
public:
    /// What a copy of a graph made of each element and picture store of the original, by the
    /// original's address. Stores put in before copying are taken as they are.
    struct CopyMap {
        std::unordered_map<const IDrawable*, Element> elements;
        std::unordered_map<const PictureStore*, std::shared_ptr<PictureStore>> stores;
    };

    using Vertex = std::uint64_t;
    static constexpr Vertex noVertex = ~Vertex(0);
    enum Kind : int { ELEMENT = 0, TRANSFORMATION = 1, STYLE = 2, STYLE_CLASS = 3 };
    /// The bit number of the hidden flag (value 2).
    static constexpr int HIDDEN_FLAG = 1;

    static std::shared_ptr<SceneGraph> create();
    ~SceneGraph() override;

    // Building.
    /// False when the element is in the graph already.
    bool addElement(const Element& element);
    /// Numbers the child after the parent's children so far; false when either is not in the graph.
    bool connectElements(const Element& parent, const Element& child);
    /// Links the element to the class vertex of the key (".name"); false when already linked.
    bool addClass(const Element& element, const std::string& classKey);
    bool addStyleClass(const Element& element, const std::string& classKey) { return addClass(element, classKey); }
    /// The first element registered under a key ("#id") keeps it.
    bool setIdName(const Element& element, const std::string& idKey);
    void setTagName(const Element& element, const std::string& tagName);

    Vertex getRelatedVertex(const Element& element) const;
    Element getSceneElement(Vertex vertex) const;
    /// Appends the sources of the vertex's in-edges of the kind, in in-edge order.
    void getChildVertices(Vertex vertex, int kind, std::vector<Vertex>& out) const;
    void getSourceVertices(Vertex vertex, int kind, std::list<Vertex>& out) const;
    void setFlag(const Element& element, int bit, bool value);
    /// Empty when the element has no flag word.
    std::optional<bool> getFlag(const Element& element, int bit) const;
    std::size_t vertexCount() const;
    /// Counts every change that may change the drawing: elements, edges, classes, ids, tags and
    /// flags added or set, own Styles and transformations set (not an own transformation set to
    /// the very matrix it holds) or handed out by reference (to be changed in place),
    /// invalidations. It only grows; any thread may read it.
    std::uint64_t changeCount() const { return changes.load(std::memory_order_acquire); }
    /// Counts the changes among those that may move an element's bounds: elements and edges
    /// added, own Styles and transformations set or handed out by reference, invalidations (not
    /// flags, ids, classes or tags, nor a Style set on a shape without children that draws it
    /// with the same stroke width, and a text in the same font of its own). It only grows; any
    /// thread may read it.
    std::uint64_t boundsChangeCount() const { return boundsChanges.load(std::memory_order_acquire); }

    /// A graph that draws, answers and changes exactly as this one does now, and changes on its
    /// own: every element cloned, with the references of use copies and the picture stores of
    /// images led into the copy (a store missing from the map is copied too); own Styles and
    /// transformations copied, their paints too (copyPaint), a record or paint shared inside
    /// this graph shared inside the copy; ids, classes, tags, flags and cached bounds taken over
    /// for the copied elements. The process list is built anew. Only reads this graph, so
    /// several threads may copy one graph that nobody changes.
    std::shared_ptr<SceneGraph> copy(CopyMap& map) const;

    // Selection: "*", "#id", ".class" or a tag name; an empty selector throws std::out_of_range.
    static void selectElements(const std::string& selector, const std::shared_ptr<ISceneGraph>& graph,
                               ElementList& out);
    static void selectElements(const std::string& selector, const std::shared_ptr<ISceneGraph>& graph,
                               std::list<Element>& out);
    void getElementsByTag(const std::string& tagName, std::list<Element>& out) const;
    void getElementsByClass(const std::string& classKey, std::list<Element>& out) const;
    void getClassNames(const Element& element, std::list<std::string>& out) const;

    // The process list.
    /// Appends the entries of the whole document (nothing for an empty graph).
    void updateProcessList(ProcessList& list) const;
    /// Built first when it is stale.
    const ProcessList& getProcessList();
    /// The entries' texts from the back of a fresh list to its front: "{a, b}".
    std::string toString() const;

    // Bounds.
    void fillBoundsCache(const std::shared_ptr<IDrawContext>& context);
    Rectangle computeContainerBounds(const Element& element) const;

    // ISceneGraph.
    void invalidate() override;
    void invalidateBounds() override;
    void update(const Dimension& size) override;
    void computeBounds(const Dimension& size) override;
    Element getRootElement() const override;
    void draw(std::shared_ptr<IDrawContext> context) override;
    bool setTransformation(const Element& element, const Matrix& matrix) override;
    bool setStyle(const Element& element, const Style& style) override;
    bool setTransformationRef(const Element& element, std::shared_ptr<Matrix> matrix) override;
    bool setStyleRef(const Element& element, std::shared_ptr<Style> style) override;
    std::shared_ptr<Matrix> getTransformationRef(const Element& element) const override;
    Matrix getTransformation(const Element& element) const override;
    Style getStyle(const Element& element) const override;
    Style calculateStyle(const Element& element) const override;
    Matrix calculateTransformation(const Element& element) const override;
    std::shared_ptr<Style> getStyleRef(const Element& element) const override;
    void getChildren(const Element& element, ElementList& out, bool recursive) const override;
    void getChildrenByTag(const Element& element, const std::string& name, ElementList& out,
                          bool recursive) const override;
    void getChildrenByClass(const Element& element, const std::string& name, ElementList& out,
                            bool recursive) const override;
    void getChildrenById(const Element& element, const std::string& name, ElementList& out,
                         bool recursive) const override;
    void getClassNames(const Element& element, std::vector<std::string>& out) const override;
    void getElementsByClass(const std::string& classKey, ElementList& out) const override;
    void getElementsByTag(const std::string& tagName, ElementList& out) const override;
    std::string getTagName(const Element& element) const override;
    std::string getIdName(const Element& element) const override;
    Element getElementById(const std::string& idKey) const override;
    Rectangle getBoundingBox(const Element& element) const override;
    void setVisible(const Element& element, bool visible) override;
    bool isVisible(const Element& element) const override;

private:
    SceneGraph();
    void changed() const { changes.fetch_add(1, std::memory_order_acq_rel); }
    /// A change that may move bounds too.
    void reshaped() const {
        boundsChanges.fetch_add(1, std::memory_order_acq_rel);
        changed();
    }
    /// The own matrix or Style, for the graph's own use (handing it out counts as a change).
    std::shared_ptr<Matrix> ownTransformation(const Element& element) const;
    std::shared_ptr<Style> ownStyle(const Element& element) const;

    struct Impl;
    std::unique_ptr<Impl> impl;
    ProcessList processList;
    std::weak_ptr<SceneGraph> self;
    mutable std::atomic<std::uint64_t> changes{0};
    mutable std::atomic<std::uint64_t> boundsChanges{0};
};

/// Element filters of the child queries: the name compared, lower-cased, with the element's tag,
/// one of its class keys, or its id key.
struct ElementFilter {
    std::string name;
    const SceneGraph* graph = nullptr;
};
bool matchesTag(const ElementFilter& filter, const Element& element);
bool matchesClass(const ElementFilter& filter, const Element& element);
bool matchesId(const ElementFilter& filter, const Element& element);

}  // namespace tarsel::glint::svg::graphicElements
