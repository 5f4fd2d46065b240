/*
 * Passes drawing and path building on to another drawable that it holds by shared pointer, and
 * does nothing where there is none.
 */
#include "tarsel/glint/svg/graphicElements/RefElement.h"

#include "tarsel/glint/Shape.h"

namespace tarsel::glint::svg::graphicElements {

std::shared_ptr<RefElement> RefElement::create() { return make<RefElement>(); }

std::shared_ptr<GraphicElement> RefElement::clone() const {
    auto copy = create();
    static_cast<GraphicElement&>(*copy) = *this;
    // Copies the pointer only, so the clone and the original show the same drawable.
    copy->reference = reference;
    return copy;
}

void RefElement::shape(std::shared_ptr<IDrawContext> context) {
    // A reference that is not a Shape adds nothing to the path.
    if (const auto s = std::dynamic_pointer_cast<Shape>(reference)) s->buildPath(std::move(context));
}

void RefElement::draw(std::shared_ptr<IDrawContext> context) {
    if (reference) reference->draw(std::move(context));
}

Rectangle RefElement::getBoundingBox(std::shared_ptr<IDrawContext> context) {
    if (!reference) return Rectangle::unset();
    return GraphicElement::getBoundingBox(std::move(context));
}

std::string RefElement::toString() const {
    return reference ? "RefElement[&" + reference->toString() + "]" : std::string("RefElement[NULL]");
}

}  // namespace tarsel::glint::svg::graphicElements
