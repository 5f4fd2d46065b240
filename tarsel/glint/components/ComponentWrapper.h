// A component that shows one SVG graphic element with a style of its own: the rubber band of the
// circuit (a rectangle) and the connector line that a drag from a node draws are two. The element
// keeps its coordinates in the parent's space; `updateBounds` makes the component's bounds the
// element's bounding box there, and painting shifts the element back by the component's location,
// so a caller only edits the element and calls `updateBounds`.
//
// GUI thread, like every component; no lock of its own.
#pragma once

#include <memory>

#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/ColorRGBA.h"
#include "tarsel/glint/IDrawContext.h"
#include "tarsel/glint/components/AComponent.h"
#include "tarsel/glint/svg/graphicElements/Style.h"

namespace tarsel::glint::components {

template <class T>
class ComponentWrapper : public AComponent {
public:
    using Style = svg::graphicElements::Style;

    /// The only way to make one: a new element, an empty style, named "Unnamed ComponentWrapper".
    static std::shared_ptr<ComponentWrapper> create() {
        std::shared_ptr<ComponentWrapper> made = AComponent::create<ComponentWrapper>();
        made->setName("Unnamed ComponentWrapper");
        return made;
    }
    ~ComponentWrapper() override = default;

    /// The element itself, shared: its geometry is edited in place.
    std::shared_ptr<T> getElement() const { return element; }
    /// Copies the style; it applies from the next paint.
    void setStyle(const Style& s) { style = s; }
    const Style& getStyle() const { return style; }

    /// The component's bounds become the element's bounding box in the parent's coordinates, as
    /// it is measured with an opaque black stroke of the default width (the style is not taken
    /// into account: the box does not jump when the style changes).
    void updateBounds() {
        IGlintFactory& factory = CairoGlintFactory::getInstance();
        const std::shared_ptr<IDrawContext> measuring = factory.createContext(factory.createRecordingSurface());
        measuring->setStrokeColor(ColorRGBA(0, 0, 0, 1));
        setBounds(element->getBoundingBox(measuring));
    }

    /// Moves the context back to the parent's origin, applies the style and draws the element.
    void paintComponent(std::shared_ptr<IDrawContext> context) override {
        if (!context) return;
        context->save();
        const Point2D at = getLocation();
        context->translate(Point2D(-at.x(), -at.y()));
        style.intoContext(context);
        element->draw(context);
        context->restore();
    }

    /// Nothing to lay out or measure: the bounds come from the element alone.
    void invalidate() override {}
    void validate() override {}

protected:
    friend class AComponent;
    ComponentWrapper() : element(T::create()) {}

private:
    std::shared_ptr<T> element;
    Style style;
};

}  // namespace tarsel::glint::components
