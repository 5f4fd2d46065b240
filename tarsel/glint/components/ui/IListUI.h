// What a list asks its delegate: the bounds of a range of cells, the index under a point and the
// origin of a cell, all in the list's own coordinates.
#pragma once

#include <memory>

#include "tarsel/glint/Geometry.h"

namespace tarsel::glint::components {
class AComponent;
}

namespace tarsel::glint::components::ui {

class IListUI {
public:
    virtual ~IListUI() = default;
    /// The null rectangle when the range has no cell.
    virtual Rectangle getCellBounds(std::shared_ptr<AComponent> list, int index0, int index1) = 0;
    /// -1 for none.
    virtual int locationToIndex(std::shared_ptr<AComponent> list, const Point2D& p) = 0;
    /// The null point when the index has no cell.
    virtual Point2D indexToLocation(std::shared_ptr<AComponent> list, int index) = 0;
};

}  // namespace tarsel::glint::components::ui
