/*
 * Gathers colour stops as children are added and passes those gathered so far to a new factory
 * pattern on each createPattern call, so the stops have to be added first.
 */
#include "tarsel/glint/svg/SvgGradient.h"

#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/svg/SvgStyle.h"

namespace tarsel::glint::svg {

SvgGradient::~SvgGradient() = default;

void SvgGradient::add(const std::shared_ptr<SvgObject>& child) {
    if (const auto stop = std::dynamic_pointer_cast<SvgColorStop>(child))
        stops.emplace_back(stop->getColor(), stop->getOffset());
}

std::shared_ptr<SvgLinearGradient> SvgLinearGradient::create(const std::shared_ptr<SvgObject>& root) {
    return make<SvgLinearGradient>(root);
}

std::shared_ptr<IPattern> SvgLinearGradient::createPattern() {
    // With no coordinates set this runs from (0, 0) to (100, 0): a percentage passes on its plain
    // number.
    auto pattern = CairoGlintFactory::getInstance().createLinearPattern({x1.value, y1.value}, {x2.value, y2.value});
    pattern->addColorStops(getColorStops());
    return pattern;
}

std::shared_ptr<SvgRadialGradient> SvgRadialGradient::create(const std::shared_ptr<SvgObject>& root) {
    return make<SvgRadialGradient>(root);
}

std::shared_ptr<IPattern> SvgRadialGradient::createPattern() {
    // By default both circles sit at (50, 50), with radii 0 and 50.
    auto pattern =
        CairoGlintFactory::getInstance().createRadialPattern({fx.value, fy.value}, 0.0, {cx.value, cy.value}, r.value);
    pattern->addColorStops(getColorStops());
    return pattern;
}

}  // namespace tarsel::glint::svg
