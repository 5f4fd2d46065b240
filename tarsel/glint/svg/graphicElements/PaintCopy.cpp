/*
 * Rebuilds a paint through the factory so that drawing with the copy leaves the original alone.
 * Shared default paints and "none" are settled first; then the kind of paint decides which
 * geometry is read and handed to the factory. Gradients take a detour through their stops, because
 * their opacity is already part of the alphas they report. Matrix and extend are common to the
 * kinds and are set at the end.
 */
#include "tarsel/glint/svg/graphicElements/PaintCopy.h"

#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/svg/graphicElements/Style.h"

namespace tarsel::glint::svg::graphicElements {

namespace paintCopy {

/// The stops as they were added, before the gradient's opacity scaled their alphas.
ColorStops addedStops(const IGradient& gradient, double opacity) {
    ColorStops stops;
    gradient.getColorStops(stops);
    // At opacity 1 there is nothing to undo, and at 0 the division has no result: the added alphas
    // cannot be recovered.
    if (opacity == 1.0 || opacity == 0.0) return stops;
    for (ColorStop& stop : stops) {
        const ColorRGBA& c = stop.get<0>();
        // A stop added with alpha 0.8 under opacity 0.5 reports 0.4, and 0.4 / 0.5 gives back 0.8.
        stop.get<0>() = ColorRGBA(c.red(), c.green(), c.blue(), c.alpha() / opacity);
    }
    return stops;
}

// Passing on the reported stops unchanged would apply the opacity twice: 0.4 would become 0.2 at
// opacity 0.5.
template <class Gradient>
std::shared_ptr<IPattern> withStops(std::shared_ptr<Gradient> copy, const IGradient& original, double opacity) {
    copy->addColorStops(addedStops(original, opacity));
    copy->setOpacity(opacity);
    return copy;
}

}  // namespace paintCopy

std::shared_ptr<IPattern> copyPaint(const std::shared_ptr<IPattern>& paint) {
    if (!paint) return nullptr;
    const Style& shared = Style::DEFAULT_STYLE();
    // Compares pointers, not colours: a separate paint that merely looks like the default is still
    // copied.
    if (paint == shared.getFillPattern() || paint == shared.getStrokePattern()) return paint;
    if (dynamic_cast<const Style::NonePattern*>(paint.get())) return std::make_shared<Style::NonePattern>();
    IGlintFactory& factory = CairoGlintFactory::getInstance();
    const double opacity = paint->getOpacity();
    std::shared_ptr<IPattern> copy;
    if (const auto solid = std::dynamic_pointer_cast<ISolidPattern>(paint)) {
        // The opacity of a solid colour is its alpha once set, and 1 until then.
        auto made = factory.createSolidPattern(solid->getSolidColor());
        if (made && opacity != made->getOpacity()) made->setOpacity(opacity);
        copy = made;
    } else if (const auto linear = std::dynamic_pointer_cast<ILinearPattern>(paint)) {
        const ILinearPattern::Points points = linear->getLinearPoints();
        if (auto made = factory.createLinearPattern(points.start, points.end))
            copy = paintCopy::withStops(std::move(made), *linear, opacity);
    } else if (const auto radial = std::dynamic_pointer_cast<IRadialPattern>(paint)) {
        const IRadialPattern::Circles circles = radial->getRadialCircles();
        if (auto made = factory.createRadialPattern(circles.centre0, circles.radius0, circles.centre1, circles.radius1))
            copy = paintCopy::withStops(std::move(made), *radial, opacity);
    } else if (const auto surface = std::dynamic_pointer_cast<ISurfacePattern>(paint)) {
        auto made = factory.createSurfacePattern(surface->getSurface());
        if (made) made->setOpacity(opacity);
        copy = made;
    }
    // Reached with no copy when the kind is not one of the four above or the factory returned
    // nothing; the caller then shares the original.
    if (!copy) return paint;
    copy->setMatrix(paint->getMatrix());
    copy->setExtend(paint->getExtend());
    return copy;
}

}  // namespace tarsel::glint::svg::graphicElements
