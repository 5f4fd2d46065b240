// The drawing interface: everything the editor shows is drawn through it. Paths, separate fill
// and stroke paints, dashes and line styles, fonts and text, clipping, a save/restore stack,
// transformations, coordinate conversion, and copies of whole surfaces or areas between contexts.
//
// Contexts come from the drawing factory and travel as shared pointers. Decorators (Graphics)
// implement the same interface by forwarding to another context. Copies between contexts
// (copyTo, copyAreaTo, clone) reach through any chain of decorators on either side: the source
// is the innermost context of the source chain, and the copy lands on the innermost context of
// the destination chain.
#pragma once

#include <memory>
#include <string>

#include "tarsel/glint/ColorRGBA.h"
#include "tarsel/glint/Dash.h"
#include "tarsel/glint/Font.h"
#include "tarsel/glint/Geometry.h"
#include "tarsel/glint/IPattern.h"
#include "tarsel/glint/ISurface.h"
#include "tarsel/glint/Path.h"
#include "tarsel/math/Matrix.h"

namespace tarsel::glint {

/// cairo's text extents, in cairo's order.
struct TextExtents {
    double xBearing = 0.0;
    double yBearing = 0.0;
    double width = 0.0;
    double height = 0.0;
    double xAdvance = 0.0;
    double yAdvance = 0.0;
};

enum FillRule : int { FILL_RULE_WINDING = 0, FILL_RULE_EVEN_ODD = 1 };

class IDrawContext {
public:
    enum LineCapStyle : int { LINE_CAP_BUTT = 0, LINE_CAP_ROUND = 1, LINE_CAP_SQUARE = 2 };
    enum LineJoin : int { LINE_JOIN_MITER = 0, LINE_JOIN_ROUND = 1, LINE_JOIN_BEVEL = 2 };

    virtual ~IDrawContext() = default;

    // Path construction. Relative operations without a current point start at (0, 0).
    virtual void moveTo(const Point2D& p) = 0;
    virtual void lineTo(const Point2D& p) = 0;
    virtual void relMoveTo(const Point2D& offset) = 0;
    virtual void relLineTo(const Point2D& offset) = 0;
    virtual void closePath() = 0;
    virtual void curveTo(const Point2D& c1, const Point2D& c2, const Point2D& end) = 0;
    virtual void relCurveTo(const Point2D& c1, const Point2D& c2, const Point2D& end) = 0;
    /// A quadratic Bézier curve, added as the equivalent cubic.
    virtual void quadTo(const Point2D& control, const Point2D& end) = 0;
    virtual void relQuadTo(const Point2D& control, const Point2D& end) = 0;
    virtual void arc(const Point2D& centre, double radius, double angle1, double angle2) = 0;
    virtual void arcNegative(const Point2D& centre, double radius, double angle1, double angle2) = 0;
    /// A closed sub-path with arcs of the radius at the four corners (the radius is not limited).
    virtual void roundedRect(const Rectangle& r, double radius) = 0;
    virtual void rect(const Rectangle& r) = 0;

    // Painting. fill, stroke and strokePreserve paint with whatever is set (callers test
    // isFilled / isStroked first); fillPreserve does nothing unless isFilled.
    virtual void fill() = 0;
    virtual void fillPreserve() = 0;
    virtual void stroke() = 0;
    virtual void strokePreserve() = 0;
    /// Paints the whole surface at the user-space origin; opacity 1 paints it opaque. The
    /// current path, the paints and the source of later fills are left as they were.
    virtual void drawSurface(std::shared_ptr<ISurface> surface, double opacity) = 0;

    // Fonts and text. Text is UTF-8; invalid sequences are drawn as U+FFFD.
    virtual void setFont(const Font& font) = 0;
    virtual void setFontFace(const std::string& family) = 0;
    virtual void setFontWeight(Font::Weight weight) = 0;
    virtual void setFontSlant(Font::Slant slant) = 0;
    virtual void setFontSize(double size) = 0;
    virtual Font getCurrentFont() const = 0;
    virtual void textPath(const std::string& text) = 0;
    virtual double getFontAscent() const = 0;
    /// How far the font reaches below the baseline (a positive distance): ascent plus descent is
    /// the height a line of the font needs.
    virtual double getFontDescent() const = 0;

    // Paints and line properties.
    virtual void setStrokeWidth(double width) = 0;
    virtual double getStrokeWidth() const = 0;
    virtual void setFillColor(const ColorRGBA& color) = 0;
    /// The colour of a solid fill paint; opaque black for any other paint or none.
    virtual ColorRGBA getFillColor() const = 0;
    /// A stroke paint is set and its opacity is above 0.
    virtual bool isStroked() const = 0;
    /// A fill paint is set and its opacity is above 0.
    virtual bool isFilled() const = 0;
    virtual void setStrokeColor(const ColorRGBA& color) = 0;
    virtual ColorRGBA getStrokeColor() const = 0;
    /// An empty dash switches dashing off.
    virtual void setDash(std::shared_ptr<Dash> dash) = 0;
    /// The last dash given to setDash (also after disableDash).
    virtual std::shared_ptr<Dash> getDash() const = 0;
    virtual void disableDash() = 0;
    virtual void setLineCap(LineCapStyle cap) = 0;
    virtual LineCapStyle getLineCap() const = 0;
    virtual void setFillRule(FillRule rule) = 0;
    virtual FillRule getFillRule() const = 0;
    /// A pattern of another implementation than the context's counts as no paint.
    virtual void setFillPattern(std::shared_ptr<IPattern> pattern) = 0;
    virtual void setStrokePattern(std::shared_ptr<IPattern> pattern) = 0;
    virtual void setLineJoin(LineJoin join) = 0;
    virtual LineJoin getLineJoin() const = 0;
    virtual void setMiterLimit(double limit) = 0;
    virtual double getMiterLimit() const = 0;

    // State.
    /// Saves paints, font, dash, line style, clip and transformation (not the path).
    virtual void save() = 0;
    virtual void restore() = 0;
    /// (0, 0) when there is none.
    virtual Point2D getCurrentPoint() const = 0;
    virtual bool hasCurrentPoint() const = 0;
    virtual void clip() = 0;
    virtual void resetClip() = 0;
    virtual Rectangle clipExtents() const = 0;
    virtual void clip(const Rectangle& r) = 0;
    virtual void newSubPath() = 0;
    /// The ink box of the text placed at the current point.
    virtual Rectangle textBounds(const std::string& text) const = 0;
    virtual TextExtents textExtents(const std::string& text) const = 0;
    virtual std::shared_ptr<Path> copyPath() = 0;
    virtual std::shared_ptr<Path> copyPathFlat() = 0;
    /// A path that this implementation did not make, or none, is ignored.
    virtual void appendPath(std::shared_ptr<Path> path) = 0;
    virtual std::shared_ptr<ISurface> getSurface() const = 0;
    virtual Rectangle pathExtents() const = 0;

    // Copies. The destination's paints, path and drawing state are kept.
    /// Paints this context's whole surface onto the destination at its user-space origin.
    virtual void copyTo(std::shared_ptr<IDrawContext> destination) = 0;
    virtual bool isInStroke(const Point2D& p) const = 0;
    virtual bool isInFill(const Point2D& p) const = 0;
    /// Copies the drawing state (clip, paints, line style, dash, font; not the matrix or the
    /// path) into the destination.
    virtual void clone(std::shared_ptr<IDrawContext> destination) = 0;
    /// Copies the area src of this context's surface to the point pos of the destination
    /// (which may be this very context: overlapping areas copy correctly).
    virtual void copyAreaTo(std::shared_ptr<IDrawContext> destination, const Rectangle& src, const Point2D& pos) = 0;

    // Transformation. Matrices that are not 3 by 3 are ignored.
    virtual void translate(const Point2D& offset) = 0;
    virtual void scale(const Point2D& factors) = 0;
    virtual void rotate(double radians) = 0;
    virtual void identityMatrix() = 0;
    virtual void transform(const tarsel::math::Matrix3& m) = 0;
    virtual void getMatrix(tarsel::math::Matrix3& m) const = 0;
    virtual void setMatrix(const tarsel::math::Matrix3& m) = 0;
    virtual void deviceToUser(Point2D& p) const = 0;
    virtual void userToDevice(Point2D& p) const = 0;
    virtual void deviceToUserDistance(Point2D& d) const = 0;
    virtual void userToDeviceDistance(Point2D& d) const = 0;
};

}  // namespace tarsel::glint
