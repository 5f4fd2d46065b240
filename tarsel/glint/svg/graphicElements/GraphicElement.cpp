/*
 * Finds an element's bounds by drawing it on a throwaway context, and gives the compound element
 * its behaviour of drawing and measuring nothing.
 */
#include "tarsel/glint/svg/graphicElements/GraphicElement.h"

#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/IDrawContext.h"

namespace tarsel::glint::svg::graphicElements {

Rectangle GraphicElement::getBoundingBox(std::shared_ptr<IDrawContext> context) {
    const auto measure = CairoGlintFactory::getInstance().createContext();
    measure->setStrokeWidth(context->getStrokeWidth());
    measure->setStrokeColor(context->getStrokeColor());
    measure->setFillColor(context->getFillColor());
    tarsel::math::Matrix3 m;
    context->getMatrix(m);
    measure->transform(m);
    // Stroke width, colours and matrix are set before this draw, since what it records depends on
    // them.
    draw(measure);
    return measure->getSurface()->getSize();
}

std::shared_ptr<Compound> Compound::create() { return make<Compound>(); }

void Compound::draw(std::shared_ptr<IDrawContext> /*context*/) {}

Rectangle Compound::getBoundingBox(std::shared_ptr<IDrawContext> /*context*/) { return Rectangle::unset(); }

std::shared_ptr<GraphicElement> Compound::clone() const {
    auto copy = create();
    // The cast picks the base assignment, so the copy keeps the self pointer it got from make.
    static_cast<GraphicElement&>(*copy) = *this;
    return copy;
}

}  // namespace tarsel::glint::svg::graphicElements
