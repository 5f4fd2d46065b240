// Readers of SVG attribute and property values: numbers, point lists, lengths, colours,
// opacities, paint references, keywords, dash arrays and view boxes. They are lenient: they
// take what they recognise, never throw for malformed text, and fall back to a fixed result
// (the target unchanged, 0, pixels, the unset colour, "" or an empty pointer).
//
// Numbers are read as the standard stream extraction of a double reads them in the classic
// locale; the text is searched as ValueGrammars.h describes.
#pragma once

#include <iosfwd>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tarsel/glint/ColorRGBA.h"
#include "tarsel/glint/Dash.h"
#include "tarsel/glint/Font.h"
#include "tarsel/glint/Geometry.h"
#include "tarsel/glint/IDrawContext.h"
#include "tarsel/glint/svg/Units.h"

namespace tarsel::glint::svg {

// Building blocks.
/// Every remaining word of the stream, joined by single spaces (trailing white space in the
/// stream leaves one trailing space).
void readWords(std::istream& in, std::string& text);
/// Trims white space from both ends; lower-cases through the global locale when asked.
void normalizeString(std::string& text, bool toLower);
/// The number at the start of the text as a stream reads it, or the fallback.
double fromString(const std::string& text, double fallback);
/// The text read as a hexadecimal int (0 when it is none).
int hexToInt(const std::string& text);
/// Appends every number of the text; a character that cannot start a number separates.
void readNumberList(const std::string& text, std::vector<double>& numbers);
void readNumberList(const std::string& text, std::list<double>& numbers);

namespace detail {
/// readNumberList on a part of a text.
void readNumbers(std::string_view text, std::list<double>& numbers);
/// The text without white space at either end, as normalizeString trims it.
std::string_view trimmed(std::string_view text);
}  // namespace detail

// String readers.
void parseNumber(const std::string& text, double& value);
void parsePoints(const std::string& text, std::list<double>& points);
void parseUnit(const std::string& text, units::Unit& unit);
void parseColor(const std::string& text, ColorRGBA& colour);
void parseOpacity(const std::string& text, double& opacity);
/// The id inside "url(...)", '#' kept; "" when there is none.
std::string parseUrlReference(const std::string& text);
/// An empty text gives an empty pointer; otherwise a dash of every entry found (maybe none).
std::shared_ptr<Dash> parseDashArray(const std::string& text);
/// Two corners x1 y1 x2 y2 separated by white space; anything unusable leaves the box.
void parseViewBox(const std::string& text, Rectangle& box);

// Stream readers, each also the extraction operator of its type.
std::istream& readUnit(std::istream& in, units::Unit& unit);
std::istream& readColor(std::istream& in, ColorRGBA& colour);
std::istream& readPoints(std::istream& in, std::list<double>& points);
/// "bold" gives bold; any other text normal.
std::istream& readFontWeight(std::istream& in, Font::Weight& weight);
/// "italic" gives italic; any other text leaves the slant.
std::istream& readFontSlant(std::istream& in, Font::Slant& slant);
std::istream& readLineCap(std::istream& in, IDrawContext::LineCapStyle& cap);
std::istream& readLineJoin(std::istream& in, IDrawContext::LineJoin& join);

std::istream& operator>>(std::istream& in, ColorRGBA& colour);
std::istream& operator>>(std::istream& in, std::list<double>& points);
std::istream& operator>>(std::istream& in, Font::Weight& weight);
std::istream& operator>>(std::istream& in, Font::Slant& slant);
std::istream& operator>>(std::istream& in, IDrawContext::LineCapStyle& cap);
std::istream& operator>>(std::istream& in, IDrawContext::LineJoin& join);

}  // namespace tarsel::glint::svg

namespace tarsel::glint::svg::units {
std::istream& operator>>(std::istream& in, Unit& unit);
}  // namespace tarsel::glint::svg::units

namespace tarsel::glint::svg {
using units::operator>>;
}  // namespace tarsel::glint::svg
