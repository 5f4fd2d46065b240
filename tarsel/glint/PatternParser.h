// Gradient paints written as one line of text, e.g. "lin(0,1,[97d8ffff:0, 32749bff:0.5, 97d8ffff:1])",
// and the fit of such a gradient's own small coordinate box over the rectangle about to be filled.
#pragma once

#include <memory>
#include <string>

#include "tarsel/glint/Geometry.h"

namespace tarsel::glint {

class IPattern;

/// A linear or radial gradient made by the drawing factory, with the description's colour stops
/// (offsets as written, neither sorted nor clamped); empty when the text is not accepted. Short
/// forms start at the origin: lin(x, y) runs from (0, 0), rad(x, y, r) from the circle of radius 0
/// at (0, 0). Factory failures pass through.
std::shared_ptr<IPattern> parsePattern(const std::string& text);

/// True for linear and radial patterns; false for solid and surface patterns and for nothing.
bool isGradient(const std::shared_ptr<IPattern>& pattern);

/// The rectangle the pattern occupies in its own coordinates: the normalised box of a linear
/// pattern's two points, the union of a radial pattern's two circles, the size of a surface
/// pattern's surface; (0, 0, 0, 0) otherwise.
Rectangle getPatternBounds(const std::shared_ptr<IPattern>& pattern);

/// Sets the pattern's matrix so that its bounds cover `rect` (user space): the rectangle's
/// top-left corner meets the bounds' top-left corner, its bottom-right corner the bounds'
/// bottom-right corner. A degenerate bound extent counts as 1. The pattern is shared by every
/// holder of a style, so a rectangle without area or a fit that gives no finite, invertible
/// matrix leaves it as it was: such a matrix would break the pattern for good.
void fitPattern(const std::shared_ptr<IPattern>& pattern, const Rectangle& rect);

}  // namespace tarsel::glint
