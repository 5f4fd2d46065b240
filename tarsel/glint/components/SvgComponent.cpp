/*
 * Shows an SVG document and keeps child Dummies in step with its elements. The setters that load
 * or take a document end in installSvgObject, which drops the old children, rebinds the shared
 * scene graph wrapper and makes new Dummies. Layout then fits the document to the component, moves
 * the Dummies to their elements' bounds and numbers them in drawing order, and the hit test picks
 * by those numbers. Painting goes through a cache keyed by two change counters, so whatever alters
 * the picture has to raise one of them. The free functions at the end resolve selectors against
 * the plain scene graph.
 */
#include "tarsel/glint/components/SvgComponent.h"

#include <algorithm>
#include <stdexcept>
#include <typeinfo>

#include <boost/regex.hpp>

#include "tarsel/com/TimedLock.h"
#include "tarsel/glint/components/ClientProperties.h"
#include "tarsel/glint/components/ui/SvgButtonUI.h"
#include "tarsel/glint/components/ui/SvgKnobUI.h"
#include "tarsel/glint/svg/Image.h"
#include "tarsel/glint/svg/SvgObject.h"
#include "tarsel/glint/svg/SvgRoot.h"
#include "tarsel/glint/svg/graphicElements/SceneGraph.h"

#define SVG_COMPONENT_LOCK(name) \
    TARSEL_TIMED_LOCK(name, getLock(), tarsel::com::lockTimeouts::thirtySeconds, tarsel::com::LockFailure::InHouse)

namespace tarsel::glint::components {

using svg::graphicElements::ElementList;

namespace {

[[noreturn]] void throwNoDocument() { throw std::runtime_error("SvgComponent::getSvgObject NULL_PTR"); }

}  // namespace

// ---- making -------------------------------------------------------------------------------------

SvgComponent::SvgComponent() { setName("SvgComponent"); }

SvgComponent::~SvgComponent() {
    image.reset();
    dummies.clear();
    uiCreators.clear();
    syncedSceneGraph.reset();
}

std::shared_ptr<SvgComponent> SvgComponent::create() { return AComponent::create<SvgComponent>(); }

// No layout manager is needed because doLayout places the Dummies itself. The creators must be
// registered before the first document, since they run only when a Dummy is made.
void SvgComponent::postConstructor() {
    setLayout(nullptr);
    installUICreators();
}

// Replacing one of these later affects only Dummies made afterwards; existing ones keep the
// delegate they were given.
void SvgComponent::installUICreators() {
    uiCreators[".glint-knob"] = ui::createSvgKnobUI;
    uiCreators[".glint-button"] = ui::createSvgButtonUI;
}

std::shared_ptr<SvgComponent> SvgComponent::getPtr() const {
    return std::static_pointer_cast<SvgComponent>(AContainer::getPtr());
}

// ---- the document -------------------------------------------------------------------------------

bool SvgComponent::hasDocument() const { return image && image->hasDocument(); }

std::shared_ptr<svg::SvgObject> SvgComponent::getSvgObject() const {
    if (!hasDocument()) throwNoDocument();
    return image->getSvgObject();
}

std::shared_ptr<SvgComponent::SceneGraph> SvgComponent::getPlainSceneGraph() const {
    return getSvgObject()->getSceneGraph();
}

Dimension SvgComponent::getSvgSize() const {
    // Called only for its exception: without a document it throws before the image is
    // dereferenced.
    getSvgObject();
    const Rectangle bounds = image->getSvgRoot()->getBounds();
    return {bounds.width, bounds.height};
}

// Callers may keep the returned wrapper across documents, because installSvgObject rebinds this
// same object instead of making another.
std::shared_ptr<SvgComponent::ISceneGraph> SvgComponent::getSceneGraph() {
    if (!syncedSceneGraph) {
        auto made = std::make_shared<SyncedSceneGraph>();
        made->bind(getPlainSceneGraph());  // throws without a document: nothing stored unbound
        syncedSceneGraph = made;
    }
    return syncedSceneGraph;
}

// The new image is in place before the load runs. When the load throws, installSvgObject is
// skipped, which is why the old children, Dummies and preferred size remain.
void SvgComponent::loadInto(const std::function<void(svg::Image&)>& load) {
    image = svg::Image::create();
    load(*image);
    installSvgObject(getSvgObject());
}

void SvgComponent::setSvgFile(const std::string& path) {
    loadInto([&](svg::Image& into) { into.loadFile(path); });
}

void SvgComponent::setSvgFileText(const std::string& text, const std::string& path) {
    loadInto([&](svg::Image& into) { into.loadFileText(text, path); });
}

void SvgComponent::setSvgString(const std::string& text) {
    loadInto([&](svg::Image& into) { into.loadString(text); });
}

void SvgComponent::setSvgDocument(std::shared_ptr<svg::Image> document) {
    // Checked before the move, so a rejected document leaves the current image untouched.
    if (!document || !document->getSvgObject()) throwNoDocument();
    image = std::move(document);
    installSvgObject(getSvgObject());
}

void SvgComponent::installSvgObject(const std::shared_ptr<svg::SvgObject>& root) {
    drawingChanged();
    ++documentCount;
    removeAll();
    // The map's keys are shared pointers to the elements, so clearing it also lets go of the
    // previous document's elements.
    dummies.clear();
    // Delegates of the new document must change the graph that is shown, not the previous one.
    if (syncedSceneGraph && root) syncedSceneGraph->bind(root->getSceneGraph());
    // Runs after the rebinding because it makes Dummies and so runs UI creators; one that asks for
    // the scene graph must get the new one. It reads the graph from the image, not from the root
    // passed in.
    updateDummies();
    Dimension size{0.0, 0.0};
    if (auto svgRoot = std::dynamic_pointer_cast<svg::SvgRoot>(root)) {
        const Rectangle bounds = svgRoot->getBounds();
        size = {bounds.width, bounds.height};
    }
    setPreferredSize(size);
}

void SvgComponent::updateDummies() {
    const auto graph = getPlainSceneGraph();
    ElementList selected;
    SceneGraph::selectElements(DUMMY_SELECTOR, graph, selected);  // one simple selector
    for (const Element& element : selected) {
        std::shared_ptr<Dummy> dummy = getOrCreateDummy(element);
        // Empty when the element's entry outlived its Dummy; such an element is passed over.
        if (!dummy) continue;
        const Rectangle box = graph->getBoundingBox(element);
        // The unset rectangle marks an element without cached bounds. Both corners are compared,
        // so real bounds that share only one corner with it still count.
        const Rectangle unset = Rectangle::unset();
        const bool isUnset = box.x == unset.x && box.y == unset.y && box.x + box.width == unset.x + unset.width &&
                             box.y + box.height == unset.y + unset.height;
        if (!isUnset) dummy->setBounds(box);
    }
}

// Only entries with a Dummy advance the number, so the sequence has no gaps: if the list holds A
// without a Dummy, then B and C with one, B gets 0 and C gets 1.
void SvgComponent::updateZOrder() {
    const auto graph = getPlainSceneGraph();
    int n = 0;
    for (const auto& entry : graph->getProcessList()) {
        std::shared_ptr<Dummy> dummy = getDummy(entry->getDrawable());
        if (!dummy) continue;
        dummy->putClientProperty(Z_PROPERTY, tarsel::com::createObject(n));
        ++n;
    }
}

void SvgComponent::doLayout() {
    SVG_COMPONENT_LOCK(guard);
    drawingChanged();
    if (!hasDocument()) return;
    // The order matters: the document is fitted first because the Dummies take their places from
    // its elements' bounds, and the numbering comes last because it reaches only Dummies that
    // exist by then.
    image->setSize(getSize(), stretch);
    updateDummies();
    updateZOrder();
}

void SvgComponent::paintComponent(std::shared_ptr<IDrawContext> context) {
    SVG_COMPONENT_LOCK(guard);
    if (!context || !hasDocument()) return;
    // Under the lock nothing replaces the document: it is used without references of its own, a
    // cache miss less on each of the many skins a redraw paints.
    svg::Image& shown = *image;
    const SceneGraph* graph = shown.peekSceneGraph();
    if (graph == nullptr) return;
    // Two counters form the stamp: the component's own, raised by layout, redraw, stretch and new
    // documents, and the scene graph's, for changes made through the graph. It is handed over as a
    // function, so the counters are read when the cache calls it.
    const auto stamp = [&]() {
        return svg::DrawingCache::Stamp{drawingChanges.load(std::memory_order_acquire), graph->changeCount()};
    };
    drawingCache.paint(context, getSize(), stamp, [&](const std::shared_ptr<IDrawContext>& on) { shown.draw(on); });
}

void SvgComponent::paintChildren(std::shared_ptr<IDrawContext> context) {
    if (!anyChildDraws()) return;  // under the component's lock
    AContainer::paintChildren(std::move(context));
}

bool SvgComponent::drawsNothing(const AComponent& child) const {
    // Exactly a Dummy: a class made from one may draw what it likes.
    if (typeid(child) != typeid(Dummy)) return false;
    return static_cast<const Dummy&>(child).isBare();
}

void SvgComponent::redraw(const Rectangle& r) {
    // Raised even while redraws are held, so the paint after the hold draws again instead of
    // copying old pixels.
    drawingChanged();
    if (redrawsHeld.load(std::memory_order_acquire) > 0) return;
    AContainer::redraw(r);
}

// ---- Dummies ------------------------------------------------------------------------------------

std::shared_ptr<SvgComponent::Dummy> SvgComponent::getDummy(const Element& element) const {
    if (!element) return nullptr;
    const auto found = dummies.find(element);
    return found == dummies.end() ? nullptr : found->second.lock();
}

std::shared_ptr<SvgComponent::Dummy> SvgComponent::getDummyById(const std::string& id) const {
    return getDummy(getPlainSceneGraph()->getElementById(id));
}

void SvgComponent::getDummiesByClass(const std::string& className, DummyList& out) const {
    const auto graph = getPlainSceneGraph();
    ElementList elements;
    graph->getElementsByClass(className, elements);
    for (const Element& element : elements) {
        if (std::shared_ptr<Dummy> dummy = getDummy(element)) out.push_back(std::move(dummy));
    }
}

SvgComponent::Element SvgComponent::getDrawable(const std::shared_ptr<AComponent>& component) {
    std::weak_ptr<IDrawable> link;
    // A component without the property leaves the link empty, and locking an empty weak pointer
    // gives an empty element.
    components::getClientProperty(component, ELEMENT_PROPERTY, link);
    return link.lock();
}

std::shared_ptr<SvgComponent::Dummy> SvgComponent::createDummy(const Element& element) {
    const auto graph = getPlainSceneGraph();
    std::shared_ptr<Dummy> dummy = Dummy::create();
    // The link is weak, so a Dummy does not keep its element alive. It is stored as a property for
    // getDrawable, which accepts any component, and below in the Dummy for its own operations.
    dummy->putClientProperty(ELEMENT_PROPERTY, tarsel::com::createObject(std::weak_ptr<IDrawable>(element)));
    dummy->setElement(element);
    std::list<std::string> classes;
    graph->getClassNames(element, classes);
    // Appended piece by piece: GCC 12 sees a false out-of-bounds copy in "<" + text at -O3.
    std::string name = "<";
    name.append(graph->getTagName(element)).append(" id='").append(graph->getIdName(element)).append("' class='");
    for (const std::string& c : classes) name.append(c).append(" ");
    name += "'/>";
    dummy->setName(name);
    return dummy;
}

std::shared_ptr<SvgComponent::Dummy> SvgComponent::getOrCreateDummy(const Element& element) {
    if (!element) return nullptr;
    // An entry whose Dummy is gone is not filled again; the element stays without one until the
    // next document clears the map.
    if (const auto found = dummies.find(element); found != dummies.end()) return found->second.lock();
    std::shared_ptr<Dummy> dummy = createDummy(element);
    // Added before the creators run, because a Dummy's style and visibility operations need an
    // enclosing SvgComponent. The map below holds it only weakly and does not keep a removed Dummy
    // alive.
    addImpl(ComponentRef(dummy), -1, nullptr);
    dummies[element] = dummy;
    std::list<std::string> classes;
    getPlainSceneGraph()->getClassNames(element, classes);
    applyUICreators(dummy, classes);
    return dummy;
}

// An element with several registered classes gets each creator in turn. A creator registered empty
// is skipped, as calling an empty std::function throws.
void SvgComponent::applyUICreators(const std::shared_ptr<Dummy>& dummy, const std::list<std::string>& names) {
    for (const std::string& name : names) {
        const auto found = uiCreators.find(name);
        if (found != uiCreators.end() && found->second) found->second(dummy);
    }
}

std::shared_ptr<AComponent> SvgComponent::findComponentAt(const Point2D& p, bool includeSelf) {
    std::shared_ptr<AComponent> candidate;
    int candidateZ = NO_Z;
    for (const ComponentRef& ref : getComponents()) {
        std::shared_ptr<AComponent> child = ref.lock();
        if (!child || !child->isVisible() || !child->isEnabled()) continue;
        // The point is given in this component's coordinates, while contains expects the child's
        // own.
        const Point2D local(p.x() - child->getX(), p.y() - child->getY());
        if (!child->contains(local)) continue;
        int z = NO_Z;
        components::getClientProperty(child, Z_PROPERTY, z);
        // The first hit is taken whatever its number, so a child without one can still be found.
        // The strict comparison keeps the earlier child on a tie; of hits numbered 3 and 1, the 1
        // wins.
        if (!candidate || z < candidateZ) {
            candidate = std::move(child);
            candidateZ = z;
        }
    }
    if (candidate) return candidate;
    return includeSelf ? std::shared_ptr<AComponent>(getPtr()) : nullptr;
}

// ---- selectors ----------------------------------------------------------------------------------

void resolveSelector(const std::string& selector, const std::shared_ptr<SvgComponent::SceneGraph>& graph,
                     ElementList& out) {
    // One step: a simple selector, then optionally a combinator and a second simple selector.
    static const boost::regex step(R"((\S+)([ >+~]*)(\S*))", boost::regex::perl);
    // Each search starts where the last match ended and skips leading blanks. "g > .a rect" gives
    // the step g, ">", .a and then rect alone, both appending to the same list. A combinator needs
    // a blank before it, since the first group takes every character up to white space.
    auto begin = selector.cbegin();
    const auto end = selector.cend();
    boost::smatch match;
    while (begin != end && boost::regex_search(begin, end, match, step)) {
        const std::string left = match[1].str();
        const std::string combinator = match[2].str();
        const std::string right = match[3].str();
        if (right.empty()) {
            SvgComponent::SceneGraph::selectElements(left, graph, out);
        } else {
            resolveCombinator(left, combinator, right, graph, out);
        }
        if (match[0].second == begin) break;  // an empty match cannot happen (\S+), but never loop
        begin = match[0].second;
    }
}

void resolveCombinator(const std::string& left, const std::string& combinator, const std::string& right,
                       const std::shared_ptr<SvgComponent::SceneGraph>& graph, ElementList& out) {
    // The dispatch below reads the first character of the right side, so it must not be empty.
    if (right.empty()) return;
    const auto first = combinator.find_first_not_of(" \t\n\r\f\v");
    const auto last = combinator.find_last_not_of(" \t\n\r\f\v");
    // A combinator of blanks only trims to an empty string and means descendants. The npos test is
    // needed because substr throws for a start beyond the end.
    const std::string trimmed = first == std::string::npos ? std::string() : combinator.substr(first, last - first + 1);
    const bool recursive = trimmed != ">";
    std::list<SvgComponent::Element> parents;
    SvgComponent::SceneGraph::selectElements(left, graph, parents);
    // Each parent is searched separately, so with "g rect" a rect inside two nested g elements is
    // found once for each of them.
    for (const SvgComponent::Element& parent : parents) {
        switch (right.front()) {
            case '*': graph->getChildren(parent, out, true); break;
            case '#': graph->getChildrenById(parent, right, out, recursive); break;
            case '.': graph->getChildrenByClass(parent, right, out, recursive); break;
            default: graph->getChildrenByTag(parent, right, out, recursive); break;
        }
    }
}

}  // namespace tarsel::glint::components
