// The drawing context over cairo: one cairo_t on one cairo surface. It keeps the fill and the
// stroke paint apart (cairo has one source) and applies the right one lazily before each fill
// or stroke; it keeps the current font, paints and dash so that they can be read back and copied
// to another context, with its own save stack beside cairo's; and it turns cairo's error
// statuses into std::runtime_error with cairo's text.
#pragma once

#include <memory>
#include <vector>

#include <cairo.h>

#include "tarsel/glint/CairoPattern.h"
#include "tarsel/glint/CairoSurface.h"
#include "tarsel/glint/DrawList.h"
#include "tarsel/glint/IDrawContext.h"

namespace tarsel::glint {

class CairoDrawContext : public IDrawContext {
public:
    /// Draws on the surface (and keeps it alive); starts with the font "arial" at 11, no paints
    /// and no dash.
    explicit CairoDrawContext(std::shared_ptr<CairoSurface> surface);
    ~CairoDrawContext() override;
    CairoDrawContext(const CairoDrawContext&) = delete;
    CairoDrawContext& operator=(const CairoDrawContext&) = delete;

    void moveTo(const Point2D& p) override;
    void lineTo(const Point2D& p) override;
    void relMoveTo(const Point2D& offset) override;
    void relLineTo(const Point2D& offset) override;
    void closePath() override;
    void curveTo(const Point2D& c1, const Point2D& c2, const Point2D& end) override;
    void relCurveTo(const Point2D& c1, const Point2D& c2, const Point2D& end) override;
    void quadTo(const Point2D& control, const Point2D& end) override;
    void relQuadTo(const Point2D& control, const Point2D& end) override;
    void arc(const Point2D& centre, double radius, double angle1, double angle2) override;
    void arcNegative(const Point2D& centre, double radius, double angle1, double angle2) override;
    void roundedRect(const Rectangle& r, double radius) override;
    void rect(const Rectangle& r) override;
    void fill() override;
    void fillPreserve() override;
    void stroke() override;
    void strokePreserve() override;
    void drawSurface(std::shared_ptr<ISurface> surface, double opacity) override;
    void setFont(const Font& font) override;
    void setFontFace(const std::string& family) override;
    void setFontWeight(Font::Weight weight) override;
    void setFontSlant(Font::Slant slant) override;
    void setFontSize(double size) override;
    Font getCurrentFont() const override;
    void textPath(const std::string& text) override;
    /// The text's path at the current point filled with the fill paint, as textPath(text) and
    /// fill() do, from a kept coverage mask where that gives the same pixels (TextMaskCache).
    void fillText(const std::string& text);
    double getFontAscent() const override;
    double getFontDescent() const override;
    void setStrokeWidth(double width) override;
    double getStrokeWidth() const override;
    void setFillColor(const ColorRGBA& color) override;
    ColorRGBA getFillColor() const override;
    bool isStroked() const override;
    bool isFilled() const override;
    void setStrokeColor(const ColorRGBA& color) override;
    ColorRGBA getStrokeColor() const override;
    void setDash(std::shared_ptr<Dash> dash) override;
    std::shared_ptr<Dash> getDash() const override;
    void disableDash() override;
    void setLineCap(LineCapStyle cap) override;
    LineCapStyle getLineCap() const override;
    void setFillRule(FillRule rule) override;
    FillRule getFillRule() const override;
    void setFillPattern(std::shared_ptr<IPattern> pattern) override;
    void setStrokePattern(std::shared_ptr<IPattern> pattern) override;
    void setLineJoin(LineJoin join) override;
    LineJoin getLineJoin() const override;
    void setMiterLimit(double limit) override;
    double getMiterLimit() const override;
    void save() override;
    void restore() override;
    Point2D getCurrentPoint() const override;
    bool hasCurrentPoint() const override;
    void clip() override;
    void resetClip() override;
    Rectangle clipExtents() const override;
    void clip(const Rectangle& r) override;
    void newSubPath() override;
    Rectangle textBounds(const std::string& text) const override;
    TextExtents textExtents(const std::string& text) const override;
    std::shared_ptr<Path> copyPath() override;
    std::shared_ptr<Path> copyPathFlat() override;
    void appendPath(std::shared_ptr<Path> path) override;
    std::shared_ptr<ISurface> getSurface() const override;
    Rectangle pathExtents() const override;
    void copyTo(std::shared_ptr<IDrawContext> destination) override;
    bool isInStroke(const Point2D& p) const override;
    bool isInFill(const Point2D& p) const override;
    void clone(std::shared_ptr<IDrawContext> destination) override;
    void copyAreaTo(std::shared_ptr<IDrawContext> destination, const Rectangle& src, const Point2D& pos) override;
    void translate(const Point2D& offset) override;
    void scale(const Point2D& factors) override;
    void rotate(double radians) override;
    void identityMatrix() override;
    void transform(const tarsel::math::Matrix3& m) override;
    void getMatrix(tarsel::math::Matrix3& m) const override;
    void setMatrix(const tarsel::math::Matrix3& m) override;
    void deviceToUser(Point2D& p) const override;
    void userToDevice(Point2D& p) const override;
    void deviceToUserDistance(Point2D& d) const override;
    void userToDeviceDistance(Point2D& d) const override;

    /// Whether both paints are colours (not gradients, images or nothing).
    bool paintsAreSolidColours() const;
    /// Gives the destination this context's fill and stroke paints, the same objects.
    void copyPaintsTo(CairoDrawContext& destination) const;

    /// The list the context draws into, when it was made on a list's target (DrawList): then
    /// it keeps its path, state and clip but lists what it draws. Null otherwise.
    DrawList* listing() const { return listedOn ? listedOn->listFor(listedDrawing) : nullptr; }

    /// The cairo context itself, for the window layer; no reference is taken.
    cairo_t* getCairoContext() const { return cr; }

    /// The cairo context at the bottom of a chain of decorators, or null when the chain ends in
    /// a context of another implementation (or is empty).
    static CairoDrawContext* innermost(IDrawContext* context);

private:
    enum AppliedSource { APPLIED_NONE = 0, APPLIED_STROKE = 1, APPLIED_FILL = 2 };

    struct ContextState {
        std::shared_ptr<CairoPatternBase> strokePattern;
        std::shared_ptr<CairoPatternBase> fillPattern;
        Font font;
        std::shared_ptr<Dash> dash;
        ColorRGBA strokeColour;
        ColorRGBA fillColour;
        bool strokeIsOwnColour;
        bool fillIsOwnColour;
        DrawList::ClipRef listedClip;
    };

    /// Throws std::runtime_error with cairo's text unless the status is success (or invalid
    /// UTF-8, which never raises).
    void checkStatus() const;
    void applyPaint(AppliedSource which);
    void selectFontFace();
    /// Makes the font cairo's current one, whatever the context held before.
    void applyFont(const Font& f);
    /// Paints src of this surface at pos of the destination's cairo context, keeping the
    /// destination's source, path and state.
    void paintArea(CairoDrawContext& destination, const Rectangle* src, const Point2D& pos);

    int appliedSource = APPLIED_NONE;
    std::vector<ContextState> stateStack;
    std::shared_ptr<CairoSurface> surface;
    cairo_surface_t* cairoSurface;
    Font font;
    std::shared_ptr<CairoPatternBase> fillPattern;
    std::shared_ptr<CairoPatternBase> strokePattern;
    std::shared_ptr<Dash> dash;
    // Whether a paint is the context's own pattern of a colour set by setFillColor or
    // setStrokeColor, and that colour: set again, it need not be made anew.
    ColorRGBA fillColour;
    ColorRGBA strokeColour;
    bool fillIsOwnColour = false;
    bool strokeIsOwnColour = false;
    DrawList::Target* listedOn = nullptr;  // the list's target, when the surface is one
    unsigned listedDrawing = 0;            // the target's drawing when this context was made
    DrawList::ClipRef listedClip;          // the clip as listed
    cairo_t* cr;
};

}  // namespace tarsel::glint
