// Our 3x3 transformation matrices as cairo's affine matrices.
#pragma once

#include <cairo.h>

#include "tarsel/math/Matrix.h"

namespace tarsel::glint {

inline cairo_matrix_t toCairo(const tarsel::math::Matrix3& m) {
    cairo_matrix_t c;
    cairo_matrix_init(&c, m(0, 0), m(1, 0), m(0, 1), m(1, 1), m(0, 2), m(1, 2));
    return c;
}

inline bool is3x3(const tarsel::math::Matrix3& m) { return m.size1() == 3 && m.size2() == 3; }

}  // namespace tarsel::glint
