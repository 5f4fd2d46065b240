// The element of circles and ellipses: a closed ellipse around a centre, drawn as a circle
// scaled vertically. Without a unit on radius y (every circle) radius x is used for both.
#pragma once

#include <memory>
#include <string>

#include "tarsel/glint/Shape.h"
#include "tarsel/glint/svg/Units.h"
#include "tarsel/glint/svg/graphicElements/GraphicElement.h"

namespace tarsel::glint::svg::graphicElements {

class Arc : public virtual GraphicElement, public virtual Shape {
public:
    units::Unit centerX, centerY, radiusX, radiusY;

    static std::shared_ptr<Arc> create();
    /// Starts at (centre x + radius x, centre y) and runs towards increasing angles. A radius
    /// that is not positive and finite adds nothing (the scale by it would break the context).
    void buildPath(std::shared_ptr<IDrawContext> context) override;
    std::string toString() const override { return "Arc"; }
    std::shared_ptr<GraphicElement> clone() const override;

private:
    friend class GraphicElement;
    Arc() = default;
};

}  // namespace tarsel::glint::svg::graphicElements
