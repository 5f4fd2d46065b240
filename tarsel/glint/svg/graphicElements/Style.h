// The presentation properties of one SVG element: paints, opacities, line style, dash and font.
// Every property may be unset (+infinity for numbers, -1 for enumerations, an empty pointer,
// the family "undefined-glint-font"); unset properties are skipped when a style is applied to a
// draw context or completed from another style, so styles layer over their ancestors'.
#pragma once

#include <memory>
#include <string>

#include "tarsel/glint/ColorRGBA.h"
#include "tarsel/glint/Dash.h"
#include "tarsel/glint/Font.h"
#include "tarsel/glint/IDrawContext.h"
#include "tarsel/glint/IPattern.h"

namespace tarsel::glint::svg::graphicElements {

class Style {
public:
    /// The paint "none": its opacity is always 0, so a context holding it neither fills nor
    /// strokes. Every other operation answers the unset value.
    struct NonePattern : public IPattern {
        void setOpacity(const double& opacity) override;
        double getOpacity() const override;
        ~NonePattern() override = default;
        void setMatrix(const tarsel::math::Matrix3& m) override;
        tarsel::math::Matrix3 getMatrix() const override;
        void setExtend(Extend extend) override;
        Extend getExtend() const override;
        ColorRGBA getColor() const override;
        Rectangle getBounds() const override;
    };

    /// The family name that stands for "no family given".
    static const std::string& undefinedFontFamily();

    /// Every property unset.
    Style();
    Style(const Style&) = default;
    Style& operator=(const Style&) = default;
    ~Style() = default;

    /// Opaque black fill, "arial" 11 normal, stroke width 1, both opacities 1; made on first use.
    static const Style& DEFAULT_STYLE();
    /// One shared style with every property unset, made on first use and never changed.
    static const Style& getNullStyle();

    double getStrokeWidth() const { return strokeWidth; }
    void setStrokeWidth(double v) { strokeWidth = v; }
    IDrawContext::LineCapStyle getLineCap() const { return lineCap; }
    void setLineCap(IDrawContext::LineCapStyle v) { lineCap = v; }
    std::shared_ptr<IPattern> getStrokePattern() const { return strokePattern; }
    void setStrokePattern(std::shared_ptr<IPattern> v) { strokePattern = std::move(v); }
    std::shared_ptr<IPattern> getFillPattern() const { return fillPattern; }
    void setFillPattern(std::shared_ptr<IPattern> v) { fillPattern = std::move(v); }
    const std::string& getFontFamily() const { return fontFamily; }
    void setFontFamily(const std::string& v) { fontFamily = v; }
    double getFontSize() const { return fontSize; }
    void setFontSize(double v) { fontSize = v; }
    Font::Slant getFontSlant() const { return fontSlant; }
    void setFontSlant(Font::Slant v) { fontSlant = v; }
    Font::Weight getFontWeight() const { return fontWeight; }
    void setFontWeight(Font::Weight v) { fontWeight = v; }
    double getFillOpacity() const { return fillOpacity; }
    void setFillOpacity(double v) { fillOpacity = v; }
    double getStrokeOpacity() const { return strokeOpacity; }
    void setStrokeOpacity(double v) { strokeOpacity = v; }
    std::shared_ptr<Dash> getDash() const { return dash; }
    void setDash(std::shared_ptr<Dash> v) { dash = std::move(v); }
    double getMiterLimit() const { return miterLimit; }
    void setMiterLimit(double v) { miterLimit = v; }
    IDrawContext::LineJoin getLineJoin() const { return lineJoin; }
    void setLineJoin(IDrawContext::LineJoin v) { lineJoin = v; }

    /// The none colour (all -1) gives a new NonePattern; any other colour, the unset colour
    /// included, a solid paint of that colour.
    void setFillColor(const ColorRGBA& color);
    void setStrokeColor(const ColorRGBA& color);

    /// Applies the set properties to the context: stroke paint (with its opacity), fill paint
    /// (with its opacity), stroke width, dash, font face, size, slant, weight, line cap, miter
    /// limit, line join. The opacities are written into the shared pattern objects.
    void intoContext(const std::shared_ptr<IDrawContext>& ctx) const;

    /// Takes each property that this style leaves unset and the other sets (pointers shared).
    void fillUnsetFrom(const Style& other);

    /// Family, size, slant and weight as they are, unset values included.
    Font getFont() const;

private:
    double strokeWidth;
    IDrawContext::LineCapStyle lineCap;
    std::shared_ptr<IPattern> strokePattern;
    std::shared_ptr<IPattern> fillPattern;
    std::string fontFamily;
    double fontSize;
    Font::Slant fontSlant;
    Font::Weight fontWeight;
    double fillOpacity;
    double strokeOpacity;
    std::shared_ptr<Dash> dash;
    double miterLimit;
    IDrawContext::LineJoin lineJoin;
};

}  // namespace tarsel::glint::svg::graphicElements
