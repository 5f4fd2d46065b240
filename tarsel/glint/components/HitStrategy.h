// A replaceable hit test: a component with a hit strategy leaves all hit testing to it.
#pragma once

#include <memory>

#include "tarsel/glint/Geometry.h"

namespace tarsel::glint::components {

class AComponent;

class HitStrategy {
public:
    virtual ~HitStrategy() = default;
    /// Whether `p`, in the component's own coordinates, hits the component.
    virtual bool contains(std::shared_ptr<AComponent> component, const Point2D& p) = 0;
};

}  // namespace tarsel::glint::components
