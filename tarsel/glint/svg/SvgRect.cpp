/*
 * Writes the attributes of a rect element straight into the one Rect shape made by the
 * constructor, so getGraphicElement hands out the same object that the setters change.
 */
#include "tarsel/glint/svg/SvgRect.h"

namespace tarsel::glint::svg {

SvgRect::SvgRect() : rect(graphicElements::Rect::create()) {}
SvgRect::~SvgRect() = default;

std::shared_ptr<SvgRect> SvgRect::create(const std::shared_ptr<SvgObject>& root) { return make<SvgRect>(root); }

// Rect takes its two radii together, so each radius setter reads the other one back first; the two
// attributes can then arrive in either order.
void SvgRect::set(const double& value, const RY_tag&) { rect->setCornerRadii(rect->getCornerRadii().first, value); }
void SvgRect::set(const double& value, const RX_tag&) { rect->setCornerRadii(value, rect->getCornerRadii().second); }
void SvgRect::set(const units::Unit& value, const HEIGHT_tag&) { rect->height = value; }
void SvgRect::set(const units::Unit& value, const WIDTH_tag&) { rect->width = value; }
void SvgRect::set(const units::Unit& value, const Y_tag&) { rect->y = value; }
void SvgRect::set(const units::Unit& value, const X_tag&) { rect->x = value; }

}  // namespace tarsel::glint::svg
