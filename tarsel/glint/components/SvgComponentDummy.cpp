// SvgComponent::Dummy: the component over one element of an SvgComponent's drawing.
#include <stdexcept>

#include "tarsel/com/TimedLock.h"
#include "tarsel/glint/IPattern.h"
#include "tarsel/glint/components/PaintWalk.h"
#include "tarsel/glint/components/SvgComponent.h"
#include "tarsel/glint/svg/SvgObject.h"
#include "tarsel/glint/svg/graphicElements/SceneGraph.h"

namespace tarsel::glint::components {

// Gives one element of an SvgComponent's drawing the interface of a component: its fill serves as
// background and its stroke as foreground. Reads go from the pattern getters through getStyle to
// the parent's plain scene graph, and the patterns found are cached. Writes go the other way: a
// setter changes a copy of the style and setStyle stores it in the graph, renews the patterns and
// redraws the whole component. The element is held weakly, so it can vanish while the Dummy lives.
SvgComponent::Dummy::Dummy() { setName("SvgComponent::Dummy"); }

// Releases in this fixed order, before the members' own destructors and the base class run.
SvgComponent::Dummy::~Dummy() {
    model.reset();
    element.reset();
    foregroundCache.reset();
    backgroundCache.reset();
}

std::shared_ptr<SvgComponent::Dummy> SvgComponent::Dummy::create() { return AComponent::create<Dummy>(); }

// Searched anew on each call and not stored, so the answer follows the Dummy when it is moved to
// another container.
std::shared_ptr<SvgComponent> SvgComponent::Dummy::getSvgParent() const {
    auto* self = const_cast<Dummy*>(this);  // the parent walk is a const question
    std::shared_ptr<SvgComponent> parent = self->getFirstContainer<SvgComponent>();
    if (!parent) throw std::runtime_error("SvgComponent::Dummy is in no SvgComponent");
    return parent;
}

// The returned strong reference keeps the element alive for as long as the caller holds it.
SvgComponent::Element SvgComponent::Dummy::lockElement() const {
    Element e = element.lock();
    if (!e) throw std::runtime_error("SvgComponent::Dummy related object == NULL");
    return e;
}

SvgComponent::Style SvgComponent::Dummy::getStyle() const {
    const auto graph = getSvgParent()->getPlainSceneGraph();
    return graph->calculateStyle(lockElement());
}

std::shared_ptr<SvgComponent::Style> SvgComponent::Dummy::getStyleRef() const {
    const auto graph = getSvgParent()->getPlainSceneGraph();
    return graph->getStyleRef(lockElement());
}

// Parent and element are looked up before anything changes, so a throw from either lookup leaves
// graph, patterns and caches as they were.
void SvgComponent::Dummy::setStyle(Style style) {
    const std::shared_ptr<SvgComponent> parent = getSvgParent();
    const auto graph = parent->getPlainSceneGraph();
    const Element e = lockElement();
    {
        // Guards the write to the graph alone; it is released before the patterns are set and the
        // redraw is asked for.
        TARSEL_TIMED_LOCK(guard, getLock(), tarsel::com::lockTimeouts::thirtySeconds,
                          tarsel::com::LockFailure::InHouse);
        graph->setStyle(e, style);
    }
    {
        // The whole component is redrawn below: the Dummy's own redraws would only repeat a part.
        const RedrawHold hold(*parent);
        std::shared_ptr<IPattern> fill = style.getFillPattern();
        // The qualified call matters: the override would answer from the cache or, with an empty
        // cache, from the style just written above.
        if (fill != AComponent::getBackground()) {
            // Unqualified, this would call the Dummy's own setBackground, which calls setStyle
            // again and would recurse without end.
            AComponent::setBackground(fill);
            backgroundCache = fill;
        }
        std::shared_ptr<IPattern> stroke = style.getStrokePattern();
        if (stroke != AComponent::getForeground()) {
            AComponent::setForeground(stroke);
            foregroundCache = stroke;
        }
    }
    parent->redraw();
}

std::shared_ptr<IPattern> SvgComponent::Dummy::getBackground() const {
    // A null cache means no pattern is known yet, so an element without a fill has its style
    // calculated again at each call.
    if (!backgroundCache) backgroundCache = getStyle().getFillPattern();
    return backgroundCache;
}

std::shared_ptr<IPattern> SvgComponent::Dummy::getForeground() const {
    if (!foregroundCache) foregroundCache = getStyle().getStrokePattern();
    return foregroundCache;
}

// Tests without throwing what getStyle would throw on, a missing parent or a vanished element, and
// also that the parent has a document.
bool SvgComponent::Dummy::hasStyle() const {
    auto* self = const_cast<Dummy*>(this);  // the parent walk is a const question
    const std::shared_ptr<SvgComponent> parent = self->getFirstContainer<SvgComponent>();
    return parent && parent->hasDocument() && !element.expired();
}

ColorRGBA SvgComponent::Dummy::getBackgroundColor() const {
    // A cached pattern still gives its colour after the Dummy has left its component; only without
    // one must the style be obtainable.
    if (!backgroundCache && !hasStyle()) return UNSET_COLOR;
    const std::shared_ptr<IPattern> pattern = getBackground();
    return pattern ? pattern->getColor() : UNSET_COLOR;
}

ColorRGBA SvgComponent::Dummy::getForegroundColor() const {
    if (!foregroundCache && !hasStyle()) return UNSET_COLOR;
    const std::shared_ptr<IPattern> pattern = getForeground();
    return pattern ? pattern->getColor() : UNSET_COLOR;
}

void SvgComponent::Dummy::setBackground(std::shared_ptr<IPattern> pattern) {
    // Starts from the full calculated style, so setStyle writes back the other properties along
    // with the new fill.
    Style s = getStyle();
    s.setFillPattern(std::move(pattern));
    setStyle(s);
}

void SvgComponent::Dummy::setForeground(std::shared_ptr<IPattern> pattern) {
    Style s = getStyle();
    s.setStrokePattern(std::move(pattern));
    setStyle(s);
}

void SvgComponent::Dummy::paintComponent(std::shared_ptr<IDrawContext>) {}

void SvgComponent::Dummy::draw(std::shared_ptr<IDrawContext> context) {
    // Its component draws the element; a skin has several Dummies over each node, pin and knob,
    // and a walk into one that holds nothing would only set up a context for nothing.
    if (isBare()) {
        paintWalk::takeChildMark(*this);
        return;
    }
    AContainer::draw(std::move(context));
}

void SvgComponent::Dummy::redraw(const Rectangle& r) {
    std::shared_ptr<SvgComponent> parent = getFirstContainer<SvgComponent>();
    if (!parent) {
        AContainer::redraw(r);
        return;
    }
    // While redraws are held the area is dropped and the parent is only told that its drawing
    // changed.
    if (parent->redrawsHeld.load(std::memory_order_acquire) > 0) {
        parent->drawingChanged();
        return;
    }
    // From the Dummy's coordinates to the component's, through any containers between them.
    Rectangle area = r;
    // Starts at the Dummy itself and stops before the parent, whose own position must not count. A
    // rectangle at (2, 3) in a Dummy at (10, 20), inside a container at (100, 0), arrives as (112,
    // 23) with its size unchanged.
    for (std::shared_ptr<AComponent> c = getPtr(); c && c != parent; c = c->getParentComponent()) {
        area.x += c->getX();
        area.y += c->getY();
    }
    parent->redraw(area);
}

void SvgComponent::Dummy::setVisible(bool on) {
    if (on == isVisible()) return;
    const std::shared_ptr<SvgComponent> parent = getSvgParent();
    // The graph changes first, so the redraw below already finds the element's new visibility.
    parent->getPlainSceneGraph()->setVisible(element.lock(), on);
    {
        // The Dummy's and the component's redraws of parts, all inside the whole redrawn below.
        const RedrawHold hold(*parent);
        AContainer::setVisible(on);
    }
    parent->redraw();
}

}  // namespace tarsel::glint::components
