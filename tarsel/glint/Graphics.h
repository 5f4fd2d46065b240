// Decorators of a drawing context. Graphics forwards every operation to the context it wraps;
// components paint through it. ScratchGraphics is one paint scope: it saves the wrapped
// context's state when it is made and restores it when it goes away, so that what a component
// does to the context while painting (paints, clip, matrix, font, dash) is undone afterwards.
//
// Copies between contexts reach through decorators: a decorator's copyTo, copyAreaTo and clone
// pass the destination on unchanged, so the wrapped context is the source, and the cairo context
// finds its destination at the bottom of the destination's chain of decorators (getWrapped).
#pragma once

#include <memory>

#include "tarsel/glint/IDrawContext.h"

namespace tarsel::glint {

/// Narrows the context's clip to the rectangle: to the overlap of its clip extents and r, or to
/// nothing at all when they do not meet.
void clipRect(IDrawContext& context, const Rectangle& r);
void clipRect(const std::shared_ptr<IDrawContext>& context, const Rectangle& r);

}  // namespace tarsel::glint

namespace tarsel::glint::components {

class Graphics : public IDrawContext {
public:
    /// Throws IllegalArgumentException for an empty context.
    explicit Graphics(std::shared_ptr<IDrawContext> context);
    ~Graphics() override = default;

    /// The context this one forwards to (never empty).
    const std::shared_ptr<IDrawContext>& getWrapped() const { return wrapped; }

    /// Copies the area r of the wrapped context's own surface to r's origin moved by offset
    /// (scrolling); overlapping areas copy correctly.
    void copyArea(const Rectangle& r, const Point2D& offset);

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

private:
    std::shared_ptr<IDrawContext> wrapped;
};

/// One paint scope over a context; made as a local object of the painting function.
class ScratchGraphics : public Graphics {
public:
    /// Saves the wrapped context's state; an exception of save leaves no scope behind.
    explicit ScratchGraphics(std::shared_ptr<IDrawContext> context);
    /// Restores the wrapped context's state. A failing restore is reported on standard error
    /// and never leaves the destructor.
    ~ScratchGraphics() override;
    ScratchGraphics(const ScratchGraphics&) = delete;
    ScratchGraphics& operator=(const ScratchGraphics&) = delete;
};

}  // namespace tarsel::glint::components
