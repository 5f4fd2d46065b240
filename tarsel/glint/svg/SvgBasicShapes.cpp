/*
 * Passes attribute values on to the graphic elements that draw the shapes. Each object makes its
 * graphic element in the constructor and no setter replaces it, so setters can run in any order
 * and a later value simply overwrites an earlier one. Circle and ellipse both fill an Arc and
 * differ only in how they treat its radii. The constructors are private, which leaves create as
 * the way in for other code.
 */
#include "tarsel/glint/svg/SvgBasicShapes.h"

#include "tarsel/glint/svg/SvgRoot.h"

namespace tarsel::glint::svg {

SvgLine::SvgLine() : line(graphicElements::Line::create()) {}
SvgLine::~SvgLine() = default;
std::shared_ptr<SvgLine> SvgLine::create(const std::shared_ptr<SvgObject>& root) { return make<SvgLine>(root); }
void SvgLine::set(const units::Unit& value, const Y2_tag&) { line->y2 = value; }
void SvgLine::set(const units::Unit& value, const X2_tag&) { line->x2 = value; }
void SvgLine::set(const units::Unit& value, const Y1_tag&) { line->y1 = value; }
void SvgLine::set(const units::Unit& value, const X1_tag&) { line->x1 = value; }

SvgText::SvgText() : text(graphicElements::Text::create()) {}
SvgText::~SvgText() = default;
std::shared_ptr<SvgText> SvgText::create(const std::shared_ptr<SvgObject>& root) { return make<SvgText>(root); }
void SvgText::setXmlText(const std::string& value) {
    // The text budget is kept by the document's root; with no root, or one of another class, the
    // cast gives null and the text is taken whole.
    const auto root = std::dynamic_pointer_cast<SvgRoot>(getRoot());
    text->text = root ? root->takeText(value) : value;
}
void SvgText::set(const units::Unit& value, const Y_tag&) { text->y = value; }
void SvgText::set(const units::Unit& value, const X_tag&) { text->x = value; }

SvgPath::SvgPath() : path(graphicElements::Path::create()) {}
SvgPath::~SvgPath() = default;
std::shared_ptr<SvgPath> SvgPath::create(const std::shared_ptr<SvgObject>& root) { return make<SvgPath>(root); }
void SvgPath::set(const graphicElements::pathInstruction::PathInstructions& value, const D_tag&) {
    path->instructions = value;
}

SvgCircle::SvgCircle() : arc(graphicElements::Arc::create()) {}
SvgCircle::~SvgCircle() = default;
std::shared_ptr<SvgCircle> SvgCircle::create(const std::shared_ptr<SvgObject>& root) { return make<SvgCircle>(root); }
void SvgCircle::set(const units::Unit& value, const R_tag&) {
    arc->radiusX = value;
    // Only the type is changed: the number in radiusY stays, so it means nothing until the type is
    // looked at.
    arc->radiusY.type = units::Unit::NONE;
}
void SvgCircle::set(const units::Unit& value, const CY_tag&) { arc->centerY = value; }
void SvgCircle::set(const units::Unit& value, const CX_tag&) { arc->centerX = value; }

SvgEllipse::SvgEllipse() : arc(graphicElements::Arc::create()) {}
SvgEllipse::~SvgEllipse() = default;
std::shared_ptr<SvgEllipse> SvgEllipse::create(const std::shared_ptr<SvgObject>& root) {
    return make<SvgEllipse>(root);
}
// Each radius is stored alone: with only rx given, radiusY stays as Arc::create left it.
void SvgEllipse::set(const units::Unit& value, const RY_tag&) { arc->radiusY = value; }
void SvgEllipse::set(const units::Unit& value, const RX_tag&) { arc->radiusX = value; }
void SvgEllipse::set(const units::Unit& value, const CY_tag&) { arc->centerY = value; }
void SvgEllipse::set(const units::Unit& value, const CX_tag&) { arc->centerX = value; }

}  // namespace tarsel::glint::svg
