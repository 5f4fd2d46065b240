/*
 * Adds a circle to the path, or an ellipse when a second radius is set, by drawing a circular arc
 * in a shifted and scaled coordinate system.
 */
#include "tarsel/glint/svg/graphicElements/Arc.h"

#include <cmath>

#include "tarsel/glint/IDrawContext.h"
#include "tarsel/glint/svg/graphicElements/DrawingLimits.h"

namespace tarsel::glint::svg::graphicElements {

std::shared_ptr<Arc> Arc::create() { return make<Arc>(); }

void Arc::buildPath(std::shared_ptr<IDrawContext> context) {
    double rx = 0.0;
    double ry = 0.0;
    if (radiusY.type != units::Unit::NONE) {
        const auto radii = units::solvePoint({radiusX, radiusY}, context);
        rx = radii.x();
        ry = radii.y();
    } else {
        rx = radiusX.solve(context);
        ry = rx;
    }
    // NaN fails the comparison and infinity the second test, so such radii, like zero or negative
    // ones, draw nothing.
    const auto usable = [](double r) { return r > 0.0 && std::isfinite(r); };
    // A circle far larger than any image is drawn with its radii bounded (it covers the image
    // the same way).
    if (!usable(rx) || !usable(ry) || !boundRadii(*context, rx, ry)) return;
    const auto centre = units::solvePoint({centerX, centerY}, context);
    context->save();
    context->translate(centre);
    // With rx 10 and ry 5 the factor is 0.5, which flattens the circle of radius rx.
    context->scale({1.0, ry / rx});
    context->arc({0.0, 0.0}, rx, 0.0, 6.283185307179586);
    context->restore();
}

std::shared_ptr<GraphicElement> Arc::clone() const {
    auto copy = create();
    // Copies the base part only; a new field of Arc needs its own line below.
    static_cast<GraphicElement&>(*copy) = *this;
    copy->centerX = centerX;
    copy->centerY = centerY;
    copy->radiusX = radiusX;
    copy->radiusY = radiusY;
    return copy;
}

}  // namespace tarsel::glint::svg::graphicElements
