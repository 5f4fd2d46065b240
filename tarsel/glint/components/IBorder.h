// A border drawn around a component's area; held by shared pointers.
#pragma once

#include <memory>

#include "tarsel/glint/Geometry.h"

namespace tarsel::glint {
class IDrawContext;
}

namespace tarsel::glint::components {

class AComponent;

class IBorder {
public:
    virtual ~IBorder() = default;
    /// Insets as a Rectangle from the corner (left, top) to the corner (right, bottom): x and y
    /// are the left and top insets, x + width and y + height the right and bottom ones.
    virtual Rectangle getBorderInsets(std::shared_ptr<AComponent> component) = 0;
    virtual bool isBorderOpaque() = 0;
    /// Paints the border over the rectangle `r` of the component.
    virtual void paintBorder(std::shared_ptr<AComponent> component, std::shared_ptr<IDrawContext> context,
                             const Rectangle& r) = 0;
};

}  // namespace tarsel::glint::components
