// The simple shapes of a scene: Line, Rect (with its cached rounded outline) and Text. Each only
// adds its outline to the context's path; the drawing layer's Shape fills and strokes it. Lengths
// stay as written and are solved against the context each time the outline is built.
#pragma once

#include <memory>
#include <string>

#include "tarsel/glint/Path.h"
#include "tarsel/glint/Shape.h"
#include "tarsel/glint/svg/Units.h"
#include "tarsel/glint/svg/graphicElements/GraphicElement.h"

namespace tarsel::glint::svg::graphicElements {

class Line : public GraphicElement, public Shape {
public:
    units::Unit x1, y1, x2, y2;

    static std::shared_ptr<Line> create();
    void buildPath(std::shared_ptr<IDrawContext> context) override;
    std::string toString() const override { return "Line"; }
    std::shared_ptr<GraphicElement> clone() const override;

private:
    friend class GraphicElement;
    Line() = default;
};

/// A copy of a context's path, replayed instead of being built again.
class CachedPath {
public:
    std::shared_ptr<tarsel::glint::Path> outline;

    /// The context's whole current path becomes the outline.
    void storePath(const std::shared_ptr<IDrawContext>& context);
    /// Appends the outline to the context's path; nothing without one.
    void appendTo(const std::shared_ptr<IDrawContext>& context) const;
};

class Rect : public virtual GraphicElement, public virtual Shape, public CachedPath {
public:
    units::Unit x, y, width, height;

    static std::shared_ptr<Rect> create();
    /// A plain rectangle when either radius is 0; otherwise a rounded outline, built once (the
    /// radii as given, not limited) and replayed from then on.
    void buildPath(std::shared_ptr<IDrawContext> context) override;
    std::string toString() const override { return "Rect"; }
    std::shared_ptr<GraphicElement> clone() const override;

    std::pair<double, double> getCornerRadii() const { return {rx, ry}; }
    /// Empties the cached outline.
    void setCornerRadii(double rx_, double ry_);

private:
    friend class GraphicElement;
    Rect() = default;
    void buildOutline(const std::shared_ptr<IDrawContext>& context);

    double rx = 0.0;
    double ry = 0.0;
};

class Text : public virtual GraphicElement, public virtual Shape {
public:
    units::Unit x, y;
    /// As the document gives it: blanks and line breaks stay.
    std::string text;

    static std::shared_ptr<Text> create();
    /// A move to the solved point, then the glyph outlines of the text in the context's font.
    void buildPath(std::shared_ptr<IDrawContext> context) override;
    std::string toString() const override { return "Text[" + text + "]"; }
    std::shared_ptr<GraphicElement> clone() const override;

private:
    friend class GraphicElement;
    Text() = default;
};

}  // namespace tarsel::glint::svg::graphicElements
