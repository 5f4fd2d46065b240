// Everything that can be drawn: shapes, components and SVG elements.
#pragma once

#include <memory>
#include <string>

#include "tarsel/glint/Geometry.h"

namespace tarsel::glint {

class IDrawContext;

class IDrawable {
public:
    virtual ~IDrawable() = default;
    virtual void draw(std::shared_ptr<IDrawContext> context) = 0;
    virtual Rectangle getBoundingBox(std::shared_ptr<IDrawContext> context) = 0;
    virtual std::string toString() const = 0;
};

}  // namespace tarsel::glint
