#include "tarsel/glint/svg/StyleDeclarations.h"

#include <cmath>
#include <istream>
#include <map>
#include <sstream>

#include "tarsel/glint/svg/ValueGrammars.h"
#include "tarsel/glint/svg/ValueSyntax.h"

namespace tarsel::glint::svg {
namespace {

using graphicElements::Style;

/// The leading number of the text as a stream reads it; 0 when there is none.
double leadingNumber(const std::string& text) { return fromString(text, 0.0); }

/// The colour of a paint value, or nothing when the text names no colour (a paint reference,
/// "currentColor", a functional notation): such a value leaves the paint as it was, since a
/// paint of the unset colour would draw opaque white.
bool paintColour(const std::string& text, ColorRGBA& colour) {
    colour = ColorRGBA(0, 0, 0, 1);
    std::istringstream in(text);
    readColor(in, colour);
    return !(colour == UNSET_COLOR);
}

template <class T>
T keyword(const std::string& text, T start, std::istream& (*reader)(std::istream&, T&)) {
    std::istringstream in(text);
    reader(in, start);
    return start;
}

std::string loweredKeyword(std::string text) {
    normalizeString(text, true);
    return text;
}

double opacityOf(const std::string& text) {
    double opacity = 1.0;
    parseOpacity(text, opacity);
    return opacity;
}

const std::map<std::string, StyleSetter>& propertyTable() {
    static const std::map<std::string, StyleSetter> table = {
        {"stroke",
         [](Style& s, const std::string& v) {
             ColorRGBA c;
             if (paintColour(v, c)) s.setStrokeColor(c);
         }},
        {"stroke-width", [](Style& s, const std::string& v) { s.setStrokeWidth(leadingNumber(v)); }},
        {"opacity",
         [](Style& s, const std::string& v) {
             const double o = opacityOf(v);
             s.setFillOpacity(o);
             s.setStrokeOpacity(o);
         }},
        {"stroke-opacity", [](Style& s, const std::string& v) { s.setStrokeOpacity(opacityOf(v)); }},
        {"stroke-dasharray",
         [](Style& s, const std::string& v) {
             auto dash = parseDashArray(v);
             if (!dash) return;  // no entries usable: the dash stays as it was
             if (const auto old = s.getDash()) dash->offset = old->offset;
             s.setDash(dash);
         }},
        {"stroke-dashoffset",
         [](Style& s, const std::string& v) {
             if (!s.getDash()) s.setDash(std::make_shared<Dash>());
             double offset = 0.0;
             parseNumber(v, offset);
             s.getDash()->offset = offset;
         }},
        {"fill-opacity", [](Style& s, const std::string& v) { s.setFillOpacity(opacityOf(v)); }},
        {"font-size",
         [](Style& s, const std::string& v) {
             // A size that is not positive and finite draws nothing or upsets the font layer.
             const double size = leadingNumber(v);
             if (size > 0.0 && std::isfinite(size)) s.setFontSize(size);
         }},
        {"font-family", [](Style& s, const std::string& v) { s.setFontFamily(v); }},
        {"font-weight",
         [](Style& s, const std::string& v) {
             const std::string k = loweredKeyword(v);
             s.setFontWeight(k == "bold"     ? Font::WEIGHT_BOLD
                             : k == "normal" ? Font::WEIGHT_NORMAL
                                             : static_cast<Font::Weight>(-1));
         }},
        {"font-style",
         [](Style& s, const std::string& v) {
             const std::string k = loweredKeyword(v);
             s.setFontSlant(k == "normal"    ? Font::SLANT_NORMAL
                            : k == "italic"  ? Font::SLANT_ITALIC
                            : k == "oblique" ? Font::SLANT_OBLIQUE
                                             : static_cast<Font::Slant>(-1));
         }},
        {"fill",
         [](Style& s, const std::string& v) {
             ColorRGBA c;
             if (paintColour(v, c)) s.setFillColor(c);
         }},
        {"stroke-linecap",
         [](Style& s, const std::string& v) {
             s.setLineCap(keyword(v, static_cast<IDrawContext::LineCapStyle>(-1), &readLineCap));
         }},
        {"stroke-linejoin",
         [](Style& s, const std::string& v) {
             s.setLineJoin(keyword(v, static_cast<IDrawContext::LineJoin>(-1), &readLineJoin));
         }},
        {"stroke-miterlimit", [](Style& s, const std::string& v) { s.setMiterLimit(leadingNumber(v)); }},
    };
    return table;
}

}  // namespace

StyleSetter getStyleSetter(const std::string& name) {
    const auto& table = propertyTable();
    std::string key = name;
    const std::locale locale;
    std::use_facet<std::ctype<char>>(locale).tolower(key.data(), key.data() + key.size());
    const auto it = table.find(key);
    return it == table.end() ? StyleSetter() : it->second;
}

void parseStyleDeclarations(const std::string& text, Style& style) {
    if (text.empty()) return;
    std::string copy = text;
    normalizeString(copy, false);
    grammar::Match m;
    for (std::size_t from = 0; grammar::searchDeclaration(copy, from, m); from = m.whole.end) {
        if (const StyleSetter setter = getStyleSetter(std::string(m.group[0].of(copy))))
            setter(style, std::string(m.group[1].of(copy)));
    }
}

std::istream& parseStyle(std::istream& in, Style& style) {
    std::string text;
    readWords(in, text);
    parseStyleDeclarations(text, style);
    return in;
}

}  // namespace tarsel::glint::svg

namespace tarsel::glint::svg::graphicElements {
std::istream& operator>>(std::istream& in, Style& style) { return parseStyle(in, style); }
}  // namespace tarsel::glint::svg::graphicElements
