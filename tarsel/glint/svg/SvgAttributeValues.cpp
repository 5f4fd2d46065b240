/*
 * Turns attribute text into typed values, with one AttributeValue specialization for each value
 * type. Plain numbers go to fromString; the other types pass a start value and a small lambda to
 * readWith, which runs the matching svg reader over a stream of its own. Nothing is shared between
 * calls, and a failed read is not reported: it shows only as a value that kept its start.
 */
#include "tarsel/glint/svg/SvgAttributeValues.h"

#include <locale>
#include <sstream>

#include "tarsel/glint/svg/PathData.h"
#include "tarsel/glint/svg/StyleDeclarations.h"
#include "tarsel/glint/svg/ValueSyntax.h"

namespace tarsel::xml {
namespace {

namespace svg = tarsel::glint::svg;

/// The start value, then the reader over a stream of the whole text in the classic locale.
template <class Type, class Reader>
Type readWith(const std::string& text, Type value, Reader reader) {
    // A new stream for each value, so a fail or end-of-file state left by one reader cannot affect
    // the next attribute.
    std::istringstream in(text);
    // A new stream takes the global locale, where a decimal comma could make "1.5" read as 1. This
    // has to come before the reader runs.
    in.imbue(std::locale::classic());
    reader(in, value);
    return value;
}

}  // namespace

// The fallback equals a written "0", so a caller cannot tell the two apart.
double AttributeValue<double>::read(const std::string& text) { return svg::fromString(text, 0.0); }

svg::units::Unit AttributeValue<svg::units::Unit>::read(const std::string& text) {
    return readWith(text, svg::units::Unit(), [](std::istream& in, svg::units::Unit& v) { svg::readUnit(in, v); });
}

std::list<double> AttributeValue<std::list<double>>::read(const std::string& text) {
    return readWith(text, std::list<double>(), [](std::istream& in, std::list<double>& v) { svg::readPoints(in, v); });
}

tarsel::glint::ColorRGBA AttributeValue<tarsel::glint::ColorRGBA>::read(const std::string& text) {
    return readWith(text, tarsel::glint::ColorRGBA(0, 0, 0, 1),
                    [](std::istream& in, tarsel::glint::ColorRGBA& v) { svg::readColor(in, v); });
}

tarsel::glint::Font::Weight AttributeValue<tarsel::glint::Font::Weight>::read(const std::string& text) {
    // Starting from 0 instead could let an unknown keyword pass for the enumerator with that
    // value; the same holds for the other keyword types below.
    return readWith(text, static_cast<tarsel::glint::Font::Weight>(-1),
                    [](std::istream& in, tarsel::glint::Font::Weight& v) { svg::readFontWeight(in, v); });
}

tarsel::glint::Font::Slant AttributeValue<tarsel::glint::Font::Slant>::read(const std::string& text) {
    return readWith(text, static_cast<tarsel::glint::Font::Slant>(-1),
                    [](std::istream& in, tarsel::glint::Font::Slant& v) { svg::readFontSlant(in, v); });
}

tarsel::glint::IDrawContext::LineCapStyle AttributeValue<tarsel::glint::IDrawContext::LineCapStyle>::read(
    const std::string& text) {
    return readWith(text, static_cast<tarsel::glint::IDrawContext::LineCapStyle>(-1),
                    [](std::istream& in, tarsel::glint::IDrawContext::LineCapStyle& v) { svg::readLineCap(in, v); });
}

tarsel::glint::IDrawContext::LineJoin AttributeValue<tarsel::glint::IDrawContext::LineJoin>::read(
    const std::string& text) {
    return readWith(text, static_cast<tarsel::glint::IDrawContext::LineJoin>(-1),
                    [](std::istream& in, tarsel::glint::IDrawContext::LineJoin& v) { svg::readLineJoin(in, v); });
}

tarsel::math::Matrix3 AttributeValue<tarsel::math::Matrix3>::read(const std::string& text) {
    return readWith(text, tarsel::math::Matrix3(),
                    [](std::istream& in, tarsel::math::Matrix3& v) { svg::readTransform(in, v); });
}

svg::SvgPatternMatrix AttributeValue<svg::SvgPatternMatrix>::read(const std::string& text) {
    return readWith(text, svg::SvgPatternMatrix(),
                    [](std::istream& in, svg::SvgPatternMatrix& v) { svg::readPatternTransform(in, v); });
}

svg::graphicElements::Style AttributeValue<svg::graphicElements::Style>::read(const std::string& text) {
    // Only properties named in the text become set; the unset rest is what style sheet rules may
    // still fill.
    return readWith(text, svg::graphicElements::Style(),
                    [](std::istream& in, svg::graphicElements::Style& v) { svg::parseStyle(in, v); });
}

svg::PathInstructions AttributeValue<svg::PathInstructions>::read(const std::string& text) {
    return readWith(text, svg::PathInstructions(),
                    [](std::istream& in, svg::PathInstructions& v) { svg::readPathData(in, v); });
}

}  // namespace tarsel::xml
