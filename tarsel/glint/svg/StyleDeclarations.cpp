#include "tarsel/glint/svg/StyleDeclarations.h"

#include <cmath>
#include <istream>
#include <map>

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
// A value holds no white space but plain spaces, so joining its words (as the stream readers
// do) and trimming changes nothing that the colour and keyword readers look at: they read the
// value directly.
bool paintColour(const std::string& text, ColorRGBA& colour) {
    colour = ColorRGBA(0, 0, 0, 1);
    parseColor(text, colour);
    return !(colour == UNSET_COLOR);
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
             const std::string k = loweredKeyword(v);
             s.setLineCap(k == "butt"     ? IDrawContext::LINE_CAP_BUTT
                          : k == "round"  ? IDrawContext::LINE_CAP_ROUND
                          : k == "square" ? IDrawContext::LINE_CAP_SQUARE
                                          : static_cast<IDrawContext::LineCapStyle>(-1));
         }},
        {"stroke-linejoin",
         [](Style& s, const std::string& v) {
             const std::string k = loweredKeyword(v);
             s.setLineJoin(k == "miter"   ? IDrawContext::LINE_JOIN_MITER
                           : k == "round" ? IDrawContext::LINE_JOIN_ROUND
                           : k == "bevel" ? IDrawContext::LINE_JOIN_BEVEL
                                          : static_cast<IDrawContext::LineJoin>(-1));
         }},
        {"stroke-miterlimit", [](Style& s, const std::string& v) { s.setMiterLimit(leadingNumber(v)); }},
    };
    return table;
}

const StyleSetter* findSetter(std::string key) {
    const auto& table = propertyTable();
    const std::locale locale;
    std::use_facet<std::ctype<char>>(locale).tolower(key.data(), key.data() + key.size());
    const auto it = table.find(key);
    return it == table.end() ? nullptr : &it->second;
}

}  // namespace

StyleSetter getStyleSetter(const std::string& name) {
    const StyleSetter* setter = findSetter(name);
    return setter ? *setter : StyleSetter();
}

void parseStyleDeclarations(const std::string& text, Style& style) {
    if (text.empty()) return;
    const std::string_view copy = detail::trimmed(text);
    grammar::Match m;
    for (std::size_t from = 0; grammar::searchDeclaration(copy, from, m); from = m.whole.end) {
        if (const StyleSetter* setter = findSetter(std::string(m.group[0].of(copy))))
            (*setter)(style, std::string(m.group[1].of(copy)));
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
