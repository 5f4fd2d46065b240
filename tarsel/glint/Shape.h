// A drawable that is one path: it fills, strokes or does both according to the context's paints.
#pragma once

#include <memory>

#include "tarsel/glint/IDrawable.h"

namespace tarsel::glint {

class Shape : public virtual IDrawable {
public:
    /// Nothing when the context neither fills nor strokes (the path is not even built);
    /// otherwise builds the path, fills it (keeping it when a stroke follows) and strokes it.
    /// The path is consumed in every case.
    void draw(std::shared_ptr<IDrawContext> context) override;

    /// Adds the shape's outline to the context's current path.
    virtual void buildPath(std::shared_ptr<IDrawContext> context) = 0;
};

}  // namespace tarsel::glint
