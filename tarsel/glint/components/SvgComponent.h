// A component that shows one SVG document and stands a child component, a Dummy, over every
// element of the drawing that carries the style class "glint". The document is drawn as one
// picture; the Dummies draw nothing and give single elements what every component has (bounds,
// hit testing, mouse events, a model, a UI delegate), so a delegate on a Dummy can turn an element
// into a control by changing other elements of the same drawing (their Style, transformation,
// visibility). Elements that also carry "glint-button" or "glint-knob" become SVG-skinned buttons
// and knobs through the UI creators registered under those classes.
//
// Client properties of a Dummy: "svg.element" (a weak pointer to its element) and "svg.z" (its
// place in the drawing, 0 for the topmost element that has a Dummy); the hit test prefers the
// smallest "svg.z".
//
// Threads and locks: everything runs on the GUI thread. Painting and layout hold the component's
// own lock (30 s, then DeadLockException "deadlock exception"); a Dummy's style change holds the
// Dummy's lock; delegates reach the scene through the synchronised scene graph, which has a lock of
// its own. Code that holds one of these takes no other; where two are ever nested, the component's
// comes first, then a Dummy's or the wrapper's. Lookups take no lock.
//
// Painting keeps the pixels of the document's drawing with the pixels it was drawn over
// (svg::DrawingCache): a repaint over the same pixels, with nothing changed, copies them. A change
// of the scene graph, a new document, a layout, a redraw of the component or of a Dummy draws
// again; so whoever changes an element of the drawing other than through the scene graph asks for
// a redraw of the component, as a change on show needs anyway.
//
// Without a document (before the first load, after a failed load from text) the lookups throw
// std::runtime_error "SvgComponent::getSvgObject NULL_PTR", while painting draws nothing and layout
// does nothing.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "tarsel/com/ArbitraryType.h"
#include "tarsel/glint/IDrawable.h"
#include "tarsel/glint/components/AContainer.h"
#include "tarsel/glint/svg/DrawingCache.h"
#include "tarsel/glint/svg/graphicElements/ISceneGraph.h"
#include "tarsel/glint/svg/graphicElements/Style.h"

namespace tarsel::glint {
class IPattern;
}

namespace tarsel::glint::svg {
class Image;
class SvgObject;
}  // namespace tarsel::glint::svg

namespace tarsel::glint::svg::graphicElements {
class SceneGraph;
}

namespace tarsel::glint::components {

class SvgComponent : public AContainer {
public:
    class Dummy;
    struct SyncedSceneGraph;

    using Element = std::shared_ptr<IDrawable>;
    using ISceneGraph = svg::graphicElements::ISceneGraph;
    using SceneGraph = svg::graphicElements::SceneGraph;
    using Style = svg::graphicElements::Style;
    using UICreator = std::function<void(std::shared_ptr<Dummy>)>;
    using DummyList = std::vector<std::shared_ptr<Dummy>>;

    /// The client property of a Dummy holding a weak pointer to its element.
    static constexpr const char* ELEMENT_PROPERTY = "svg.element";
    /// The client property of a Dummy holding its drawing position (int, 0 topmost).
    static constexpr const char* Z_PROPERTY = "svg.z";
    /// The selector of the elements that get Dummies.
    static constexpr const char* DUMMY_SELECTOR = ".glint";
    /// The "svg.z" of a Dummy that has none.
    static constexpr int NO_Z = 2147483647;

    /// The only way to make one: named "SvgComponent", no layout manager, the UI creators installed.
    static std::shared_ptr<SvgComponent> create();
    ~SvgComponent() override;

    // ---- operations of the container done differently ----------------------------------------
    /// Sets an empty layout manager, then installUICreators.
    void postConstructor() override;
    /// Draws the document under the component's lock, or copies its last drawing where that is
    /// exactly what drawing would give; nothing without a document.
    void paintComponent(std::shared_ptr<IDrawContext> context) override;
    /// The children, as any container paints them, unless every one draws nothing (a Dummy
    /// without children and border): the walk is left out then.
    void paintChildren(std::shared_ptr<IDrawContext> context) override;
    /// Marks the area dirty; the next paint draws the document again.
    using AContainer::redraw;
    void redraw(const Rectangle& r) override;
    /// Fits the document to the component's size, makes and places the Dummies and numbers them,
    /// under the component's lock; nothing without a document.
    void doLayout() override;
    /// The visible, enabled child under the point with the smallest "svg.z" (the earlier child
    /// on a tie), not searched further; else the component itself with includeSelf (inside or
    /// not), else nothing. Takes no lock.
    std::shared_ptr<AComponent> findComponentAt(const Point2D& p, bool includeSelf) override;

    // ---- the document ------------------------------------------------------------------------
    /// Loads a file. A file that cannot be read leaves the image's fallback document (a 50 by 50
    /// black rectangle) on show and throws the reader's error; children, Dummies and preferred size
    /// stay as they were.
    void setSvgFile(const std::string& path);
    /// The same for a file whose text was read already (its folder and style sheet still count).
    void setSvgFileText(const std::string& text, const std::string& path);
    /// Loads a document given as text. Text that cannot be read leaves no document on show and
    /// throws the reader's error; children, Dummies and preferred size stay as they were.
    void setSvgString(const std::string& text);
    /// Shows a document read already, which the component then holds alone (a copy of a
    /// document read once for many components: svg::Image::copy). An empty image or one without
    /// a document throws "SvgComponent::getSvgObject NULL_PTR" and changes nothing.
    void setSvgDocument(std::shared_ptr<svg::Image> document);
    /// Replaces the children and Dummies by those of the document, binds the synchronised scene
    /// graph to it, and sets the preferred size to the document size.
    void installSvgObject(const std::shared_ptr<svg::SvgObject>& root);
    /// Makes the missing Dummies of the ".glint" elements and moves every one to its element's
    /// cached bounds (an element without cached bounds leaves its Dummy where it is).
    void updateDummies();
    /// Numbers the Dummies' "svg.z" from the topmost element down.
    void updateZOrder();
    /// The document's root object; throws "SvgComponent::getSvgObject NULL_PTR" without one.
    std::shared_ptr<svg::SvgObject> getSvgObject() const;
    /// The document's width and height.
    Dimension getSvgSize() const;
    /// How many documents were installed so far; a new one has new elements and Dummies.
    std::uint64_t getDocumentCount() const { return documentCount; }
    /// The synchronised wrapper of the document's scene graph, made on the first call and bound
    /// again to each document loaded later.
    std::shared_ptr<ISceneGraph> getSceneGraph();
    /// When set, layout stretches the document to the component's size.
    void setStretch(bool on) {
        stretch = on;
        drawingChanged();
    }
    bool isStretch() const { return stretch; }

    // ---- Dummies -----------------------------------------------------------------------------
    /// The Dummy of an element; empty for an empty element, one without a Dummy, or a Dummy gone.
    std::shared_ptr<Dummy> getDummy(const Element& element) const;
    /// By id, written with its "#"; empty when no element carries it.
    std::shared_ptr<Dummy> getDummyById(const std::string& id) const;
    /// Appends the Dummies of the elements of a class (written with its "."), in scene order.
    void getDummiesByClass(const std::string& className, DummyList& out) const;
    /// The element a component (a Dummy) stands for, from its "svg.element"; empty when none.
    static Element getDrawable(const std::shared_ptr<AComponent>& component);
    /// A new Dummy for the element, named after it ("<rect id='#k1' class='.glint '/>"); neither
    /// added nor registered.
    std::shared_ptr<Dummy> createDummy(const Element& element);
    /// The element's Dummy, made, added as the last child, registered and given the delegates of
    /// its classes when the element has no entry yet. An entry whose Dummy is gone gives empty.
    std::shared_ptr<Dummy> getOrCreateDummy(const Element& element);
    /// The creators by class: ".glint-button" and ".glint-knob".
    void installUICreators();
    /// Runs the creators of the names that have one, in the names' order.
    void applyUICreators(const std::shared_ptr<Dummy>& dummy, const std::list<std::string>& names);
    /// Registers (or replaces) the creator of a class name written with its ".".
    void setUICreator(const std::string& className, UICreator creator) { uiCreators[className] = std::move(creator); }
    bool hasUICreator(const std::string& className) const { return uiCreators.count(className) != 0; }

    /// The component's own shared pointer; empty once it is being destroyed.
    std::shared_ptr<SvgComponent> getPtr() const;
    /// How many paints copied the last drawing, and how many drew.
    std::size_t getDrawingCopies() const { return drawingCache.copies(); }
    std::size_t getDrawingDraws() const { return drawingCache.draws(); }

protected:
    friend class AComponent;
    SvgComponent();
    /// A Dummy (not one of a class made from it) without children and border.
    bool drawsNothing(const AComponent& child) const override;

private:
    /// The plain scene graph of the document; throws without one.
    std::shared_ptr<SceneGraph> getPlainSceneGraph() const;
    /// Whether a document is on show.
    bool hasDocument() const;
    /// Loads through `load` into a new image, then installs its document.
    void loadInto(const std::function<void(svg::Image&)>& load);
    /// The next paint draws the document again.
    void drawingChanged() { drawingChanges.fetch_add(1, std::memory_order_acq_rel); }
    /// While one lives, redraws of parts of the component only mark the drawing changed: the one
    /// who holds them redraws the whole component when it is done.
    class RedrawHold {
    public:
        explicit RedrawHold(SvgComponent& held) : component(held) {
            component.redrawsHeld.fetch_add(1, std::memory_order_acq_rel);
        }
        ~RedrawHold() { component.redrawsHeld.fetch_sub(1, std::memory_order_acq_rel); }
        RedrawHold(const RedrawHold&) = delete;
        RedrawHold& operator=(const RedrawHold&) = delete;

    private:
        SvgComponent& component;
    };

    std::shared_ptr<SyncedSceneGraph> syncedSceneGraph;
    std::unordered_map<std::string, UICreator> uiCreators;
    bool stretch = false;
    std::unordered_map<Element, std::weak_ptr<Dummy>> dummies;
    std::shared_ptr<svg::Image> image;
    svg::DrawingCache drawingCache;  // under the component's lock
    std::atomic<std::uint64_t> drawingChanges{0};
    std::uint64_t documentCount = 0;
    // A redraw dropped on another thread meanwhile is inside the holder's whole redraw after it.
    std::atomic<int> redrawsHeld{0};
};

/// Stands for one element of the document of its SvgComponent. It draws nothing; its delegate,
/// model and mouse listeners act on the element through the scene graph. Its style and visibility
/// operations need the enclosing SvgComponent: a Dummy in none throws std::runtime_error
/// "SvgComponent::Dummy is in no SvgComponent".
class SvgComponent::Dummy : public AContainer {
public:
    /// The property change fired by setModel, with the (old, new) model boxes.
    static constexpr const char* MODEL_PROPERTY = "property model";

    /// Named "SvgComponent::Dummy".
    static std::shared_ptr<Dummy> create();
    ~Dummy() override;

    /// The element's Style completed from its ancestors'. Throws "SvgComponent::Dummy related
    /// object == NULL" when the element is gone.
    Style getStyle() const;
    /// The element's own Style object.
    std::shared_ptr<Style> getStyleRef() const;
    /// The element's own Style becomes a copy of `style` (under the Dummy's lock); the Dummy's
    /// background and foreground follow its fill and stroke; the component is redrawn.
    void setStyle(Style style);

    /// The fill of the element's Style, kept after the first ask until setStyle.
    std::shared_ptr<IPattern> getBackground() const override;
    /// The stroke of the element's Style, kept after the first ask until setStyle.
    std::shared_ptr<IPattern> getForeground() const override;
    /// The colours of the fill and the stroke; UNSET_COLOR, never an error, where there is no style
    /// to ask (no enclosing SvgComponent, no document on show, the element gone): the painting of
    /// the component's children asks every Dummy.
    ColorRGBA getBackgroundColor() const override;
    ColorRGBA getForegroundColor() const override;
    using AComponent::setBackground;
    using AComponent::setForeground;
    /// The element's Style, inherited properties made its own, with this fill.
    void setBackground(std::shared_ptr<IPattern> pattern) override;
    /// The element's Style, inherited properties made its own, with this stroke.
    void setForeground(std::shared_ptr<IPattern> pattern) override;
    /// Draws nothing.
    void paintComponent(std::shared_ptr<IDrawContext> context) override;
    /// Nothing at all without children and border; else as any container.
    void draw(std::shared_ptr<IDrawContext> context) override;
    /// Without children and border: it draws nothing then.
    bool isBare() const { return getComponentCount() == 0 && !getBorder(); }
    /// Marks the area in the enclosing SvgComponent dirty: the Dummy draws nothing, so a repaint of
    /// the Dummy alone would leave the drawing under it as it was. Outside one, as any component.
    using AContainer::redraw;
    void redraw(const Rectangle& r) override;
    /// Shows or hides the element and its descendants too, and redraws the whole component.
    void setVisible(bool on) override;

    /// The model when the Dummy holds one of exactly type T; empty otherwise.
    template <class T>
    std::shared_ptr<T> getModel() const {
        std::shared_ptr<T> found;
        tarsel::com::getValue(model, found);
        return found;
    }
    /// Holds the model and fires "property model" with the (old box, new box) pair.
    template <class T>
    void setModel(std::shared_ptr<T> newModel) {
        tarsel::com::ArbitraryPtr old = model;
        model = tarsel::com::createObject(std::move(newModel));
        firePropertyChange(MODEL_PROPERTY, old, model);
    }

    /// The element; empty when it is gone.
    Element getElement() const { return element.lock(); }
    void setElement(const Element& e) { element = e; }

protected:
    friend class AComponent;
    Dummy();

private:
    /// The enclosing SvgComponent; throws when there is none.
    std::shared_ptr<SvgComponent> getSvgParent() const;
    /// The element; throws "SvgComponent::Dummy related object == NULL" when it is gone.
    Element lockElement() const;
    /// Whether the element's style can be asked: in an SvgComponent with a document, element alive.
    bool hasStyle() const;

    mutable std::shared_ptr<IPattern> backgroundCache;
    mutable std::shared_ptr<IPattern> foregroundCache;
    std::weak_ptr<IDrawable> element;
    tarsel::com::ArbitraryPtr model;
};

/// The scene graph handed to the delegates: every operation is forwarded to the wrapped graph under
/// the wrapper's own recursive timed lock (30 s, then DeadLockException "deadlock exception").
struct SvgComponent::SyncedSceneGraph : public svg::graphicElements::ISceneGraph {
    using Element = svg::graphicElements::Element;
    using ElementList = svg::graphicElements::ElementList;
    using Matrix = svg::graphicElements::Matrix;

    /// Binds (or binds again) to `graph`, under the lock.
    void bind(std::shared_ptr<ISceneGraph> graph);
    /// The wrapped graph.
    std::shared_ptr<ISceneGraph> getWrapped();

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
    std::shared_ptr<ISceneGraph> wrapped;
    mutable std::recursive_timed_mutex lock;
};

/// Appends the elements a selector picks: steps separated by white space, each a simple selector
/// ("*", "#id", ".class" or a tag) or a combinator step (left, blanks with ">", "+" or "~", right:
/// the children for ">" and all descendants otherwise). The same element may come twice.
void resolveSelector(const std::string& selector, const std::shared_ptr<SvgComponent::SceneGraph>& graph,
                     svg::graphicElements::ElementList& out);
/// One combinator step: for every element of `left`, its children (combinator ">") or descendants
/// (any other) that match `right`, compared without regard to case. Nothing for an empty right.
void resolveCombinator(const std::string& left, const std::string& combinator, const std::string& right,
                       const std::shared_ptr<SvgComponent::SceneGraph>& graph, svg::graphicElements::ElementList& out);

}  // namespace tarsel::glint::components
