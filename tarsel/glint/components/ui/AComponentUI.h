// The base of every UI delegate: it measures, hit-tests and draws one component. Delegates are
// made one per component by the component's look and feel and held by the component.
#pragma once

#include <memory>

#include "tarsel/glint/Geometry.h"

namespace tarsel::glint {
class IDrawContext;
}

namespace tarsel::glint::components {
class AComponent;
}

namespace tarsel::glint::components::ui {

class AComponentUI {
public:
    virtual ~AComponentUI() = default;

    /// 0 <= x < width and 0 <= y < height; false for an empty component or a NaN coordinate.
    virtual bool contains(std::shared_ptr<AComponent> component, const Point2D& p);
    /// -1: no baseline.
    virtual int getBaseline(std::shared_ptr<AComponent> component, Coordinate width, Coordinate height);
    /// The unset size (both +infinity) means that the delegate has no answer.
    virtual Dimension getMaximumSize(std::shared_ptr<AComponent> component);
    virtual Dimension getMinimumSize(std::shared_ptr<AComponent> component);
    virtual Dimension getPreferredSize(std::shared_ptr<AComponent> component);
    /// Applies the UI manager's "global.style" where the component has nothing of its own:
    /// the font (which then counts as set), the foreground (stroke) and the background (fill).
    virtual void installUI(std::shared_ptr<AComponent> component);
    virtual void paint(std::shared_ptr<IDrawContext> context, std::shared_ptr<AComponent> component);
    virtual void uninstallUI(std::shared_ptr<AComponent> component);
    /// Fills the background of an opaque component, then paints.
    virtual void update(std::shared_ptr<IDrawContext> context, std::shared_ptr<AComponent> component);
};

}  // namespace tarsel::glint::components::ui
