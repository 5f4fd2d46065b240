// How the attribute setters of SVG objects read their values from attribute text: each value
// type starts from a defined value (0, no unit, opaque black, an empty list, -1 for keyword
// enumerations, an all-unset Style) and its reader takes the whole text; text a reader cannot use
// leaves the start value. Include this header where setters are registered.
#pragma once

#include <list>
#include <string>

#include "tarsel/glint/ColorRGBA.h"
#include "tarsel/glint/Font.h"
#include "tarsel/glint/IDrawContext.h"
#include "tarsel/glint/svg/TransformList.h"
#include "tarsel/glint/svg/Units.h"
#include "tarsel/glint/svg/graphicElements/PathInstruction.h"
#include "tarsel/glint/svg/graphicElements/Style.h"
#include "tarsel/math/Matrix.h"
#include "tarsel/xml/TaggedAttributeSetterPolicy.h"

namespace tarsel::xml {

/// The number at the start of the text as a stream reads it; 0 when there is none.
template <>
struct AttributeValue<double> {
    static double read(const std::string& text);
};
template <>
struct AttributeValue<tarsel::glint::svg::units::Unit> {
    static tarsel::glint::svg::units::Unit read(const std::string& text);
};
template <>
struct AttributeValue<std::list<double>> {
    static std::list<double> read(const std::string& text);
};
template <>
struct AttributeValue<tarsel::glint::ColorRGBA> {
    static tarsel::glint::ColorRGBA read(const std::string& text);
};
template <>
struct AttributeValue<tarsel::glint::Font::Weight> {
    static tarsel::glint::Font::Weight read(const std::string& text);
};
template <>
struct AttributeValue<tarsel::glint::Font::Slant> {
    static tarsel::glint::Font::Slant read(const std::string& text);
};
template <>
struct AttributeValue<tarsel::glint::IDrawContext::LineCapStyle> {
    static tarsel::glint::IDrawContext::LineCapStyle read(const std::string& text);
};
template <>
struct AttributeValue<tarsel::glint::IDrawContext::LineJoin> {
    static tarsel::glint::IDrawContext::LineJoin read(const std::string& text);
};
template <>
struct AttributeValue<tarsel::math::Matrix3> {
    static tarsel::math::Matrix3 read(const std::string& text);
};
template <>
struct AttributeValue<tarsel::glint::svg::SvgPatternMatrix> {
    static tarsel::glint::svg::SvgPatternMatrix read(const std::string& text);
};
template <>
struct AttributeValue<tarsel::glint::svg::graphicElements::Style> {
    static tarsel::glint::svg::graphicElements::Style read(const std::string& text);
};
template <>
struct AttributeValue<tarsel::glint::svg::graphicElements::pathInstruction::PathInstructions> {
    static tarsel::glint::svg::graphicElements::pathInstruction::PathInstructions read(const std::string& text);
};

}  // namespace tarsel::xml
