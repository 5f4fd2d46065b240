/*
 * Builds styles whose properties may each be missing, completes one style from another and applies
 * the result to a draw context. A new style starts with every marker for "unset"; fillUnsetFrom
 * replaces markers by values from another style, and intoContext passes over those that remain.
 * The constructor, the helpers and both methods must agree on the markers, or a marker would reach
 * the context as a real value.
 */
#include "tarsel/glint/svg/graphicElements/Style.h"

#include "tarsel/glint/CairoGlintFactory.h"

namespace tarsel::glint::svg::graphicElements {

namespace {

constexpr double unsetNumber = UNSET_VALUE;

// Plain comparison works because the marker is an infinity, which equals itself. A NaN would count
// as set.
bool isSet(double v) { return v != unsetNumber; }

/// The font fields of a style that gives no font. Never destroyed: a style may still be made on
/// the GUI thread while the process's statics go.
const Font& nullFont() {
    // Made on the first call, so a style built during static initialisation elsewhere already
    // finds it. The casts give slant and weight the -1 that marks an unset enumeration.
    static const Font* const font = new Font(Style::undefinedFontFamily(), unsetNumber, static_cast<Font::Slant>(-1),
                                             static_cast<Font::Weight>(-1));
    return *font;
}

template <class T>
void takeIfUnset(std::shared_ptr<T>& mine, const std::shared_ptr<T>& theirs) {
    if (!mine && theirs) mine = theirs;
}

// A number already set stays, zero included: a width of 0 is not replaced by an ancestor's 2.
void takeIfUnset(double& mine, double theirs) {
    if (!isSet(mine) && isSet(theirs)) mine = theirs;
}

template <class E>
void takeEnumIfUnset(E& mine, E theirs) {
    if (static_cast<int>(mine) == -1 && static_cast<int>(theirs) != -1) mine = theirs;
}

std::shared_ptr<IPattern> paintOf(const ColorRGBA& color) {
    // "None" is an object and not an empty pointer, so it counts as a paint that is set:
    // fillUnsetFrom leaves it in place and no ancestor's paint shows through.
    if (color == NULL_COLOR) return std::make_shared<Style::NonePattern>();
    return CairoGlintFactory::getInstance().createSolidPattern(color);
}

}  // namespace

// Ignores the value, so the opacity that intoContext writes into its paints cannot make "none"
// visible.
void Style::NonePattern::setOpacity(const double& /*opacity*/) {}
double Style::NonePattern::getOpacity() const { return 0.0; }
void Style::NonePattern::setMatrix(const tarsel::math::Matrix3& /*m*/) {}
tarsel::math::Matrix3 Style::NonePattern::getMatrix() const {
    tarsel::math::Matrix3 m(3, 3);
    for (std::size_t r = 0; r < 3; ++r)
        for (std::size_t c = 0; c < 3; ++c) m(r, c) = unsetNumber;
    return m;
}
void Style::NonePattern::setExtend(Extend /*extend*/) {}
IPattern::Extend Style::NonePattern::getExtend() const { return EXTEND_NONE; }
ColorRGBA Style::NonePattern::getColor() const { return NULL_COLOR; }
Rectangle Style::NonePattern::getBounds() const { return Rectangle::unset(); }

const std::string& Style::undefinedFontFamily() {
    // Never destroyed, for the same reason as the null font.
    static const std::string* const family = new std::string("undefined-glint-font");
    return *family;
}

Style::Style()
    : strokeWidth(unsetNumber),
      lineCap(static_cast<IDrawContext::LineCapStyle>(-1)),
      fontFamily(nullFont().family),
      fontSize(nullFont().size),
      fontSlant(nullFont().slant),
      fontWeight(nullFont().weight),
      fillOpacity(unsetNumber),
      strokeOpacity(unsetNumber),
      miterLimit(unsetNumber),
      lineJoin(static_cast<IDrawContext::LineJoin>(-1)) {}

// Stroke paint, dash, line cap, miter limit and line join stay unset here, so a style completed
// from this one gains a black fill but no stroke. The stroke width of 1 matters once a stroke
// paint comes from elsewhere.
const Style& Style::DEFAULT_STYLE() {
    static const Style style = [] {
        Style s;
        s.setFillColor(ColorRGBA(0, 0, 0, 1));
        s.fontFamily = "arial";
        s.fontSize = 11.0;
        s.fontSlant = Font::SLANT_NORMAL;
        s.fontWeight = Font::WEIGHT_NORMAL;
        s.strokeWidth = 1.0;
        s.fillOpacity = 1.0;
        s.strokeOpacity = 1.0;
        return s;
    }();
    return style;
}

const Style& Style::getNullStyle() {
    static const std::shared_ptr<const Style> style = std::make_shared<const Style>();
    return *style;
}

void Style::setFillColor(const ColorRGBA& color) { fillPattern = paintOf(color); }

void Style::setStrokeColor(const ColorRGBA& color) { strokePattern = paintOf(color); }

void Style::intoContext(const std::shared_ptr<IDrawContext>& ctx) const {
    if (strokePattern) {
        // The opacity goes in before the context receives the pattern. An unset opacity leaves the
        // pattern with the one it has.
        if (isSet(strokeOpacity)) strokePattern->setOpacity(strokeOpacity);
        ctx->setStrokePattern(strokePattern);
    }
    if (fillPattern) {
        if (isSet(fillOpacity)) fillPattern->setOpacity(fillOpacity);
        ctx->setFillPattern(fillPattern);
    }
    if (isSet(strokeWidth)) ctx->setStrokeWidth(strokeWidth);
    if (dash) ctx->setDash(dash);
    const Font& unset = nullFont();
    // The family is compared by its text, so a style that names the marker family itself is
    // treated as giving none.
    if (fontFamily != unset.family) ctx->setFontFace(fontFamily);
    if (fontSize != unset.size) ctx->setFontSize(fontSize);
    if (fontSlant != unset.slant) ctx->setFontSlant(fontSlant);
    if (fontWeight != unset.weight) ctx->setFontWeight(fontWeight);
    if (static_cast<int>(lineCap) != -1) ctx->setLineCap(lineCap);
    if (isSet(miterLimit)) ctx->setMiterLimit(miterLimit);
    if (static_cast<int>(lineJoin) != -1) ctx->setLineJoin(lineJoin);
}

// The first value found wins, so call it with the nearest ancestor first. With the own width
// unset, a parent's 2 and a grandparent's 5, the parent fills in 2 and the later call changes
// nothing.
void Style::fillUnsetFrom(const Style& other) {
    const Font& unset = nullFont();
    takeIfUnset(strokeWidth, other.strokeWidth);
    takeEnumIfUnset(lineCap, other.lineCap);
    takeIfUnset(strokePattern, other.strokePattern);
    takeIfUnset(fillPattern, other.fillPattern);
    if (fontFamily == unset.family && other.fontFamily != unset.family) fontFamily = other.fontFamily;
    takeIfUnset(fontSize, other.fontSize);
    takeEnumIfUnset(fontSlant, other.fontSlant);
    takeEnumIfUnset(fontWeight, other.fontWeight);
    takeIfUnset(fillOpacity, other.fillOpacity);
    takeIfUnset(strokeOpacity, other.strokeOpacity);
    takeIfUnset(dash, other.dash);
    takeIfUnset(miterLimit, other.miterLimit);
    takeEnumIfUnset(lineJoin, other.lineJoin);
}

Font Style::getFont() const { return Font(fontFamily, fontSize, fontSlant, fontWeight); }

}  // namespace tarsel::glint::svg::graphicElements
