// The element of an outline given as path instructions (path, polyline, polygon, rounded
// rectangles): it turns each instruction into calls on the draw context, with SVG's relative
// forms, shorthand lines, smooth curves and elliptical arcs. Filling and stroking are the
// caller's (Shape::draw or the scene graph).
#pragma once

#include <memory>
#include <string>

#include "tarsel/glint/Shape.h"
#include "tarsel/glint/svg/graphicElements/GraphicElement.h"
#include "tarsel/glint/svg/graphicElements/PathInstruction.h"

namespace tarsel::glint::svg::graphicElements {

class Path : public virtual GraphicElement, public virtual Shape {
public:
    pathInstruction::PathInstructions instructions;

    static std::shared_ptr<Path> create();

    void buildPath(std::shared_ptr<IDrawContext> context) override;
    std::string toString() const override { return "Path"; }
    std::shared_ptr<GraphicElement> clone() const override;

    virtual void appendOutline(std::shared_ptr<IDrawContext> context);
    /// Adds the outline to the context's current path. Missing numbers of a group count as 0;
    /// codes outside 1 to 19 are skipped.
    virtual void emitInstructions(std::shared_ptr<IDrawContext> context);
    virtual void addToPath(std::shared_ptr<IDrawContext> context);

private:
    friend class GraphicElement;
    Path() = default;
};

}  // namespace tarsel::glint::svg::graphicElements
