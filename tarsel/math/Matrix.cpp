/*
 * Builds each transform by starting from an identity or zeroed matrix and writing just the entries
 * that differ.
 */
#include "tarsel/math/Matrix.h"

#include <cmath>

namespace tarsel::math {
namespace {
Matrix3 identity() {
    Matrix3 m;
    m.clear();
    for (std::size_t i = 0; i < 3; ++i) m(i, i) = 1.0;
    return m;
}
}  // namespace

Matrix3 translate2D(double tx, double ty) {
    Matrix3 m = identity();
    m(0, 2) = tx;
    m(1, 2) = ty;
    return m;
}

Matrix3 scale2D(double sx, double sy) {
    Matrix3 m = identity();
    m(0, 0) = sx;
    m(1, 1) = sy;
    return m;
}

Matrix3 rotate2D(double degrees) {
    const double radians = degrees * std::numbers::pi / 180.0;
    Matrix3 m(3, 3);
    // Zeroes the four entries not assigned below; at 90 degrees, (1, 0) then maps to about (0, 1).
    m.clear();
    m(2, 2) = 1.0;
    m(0, 0) = std::cos(radians);
    m(1, 0) = std::sin(radians);
    m(0, 1) = -std::sin(radians);
    m(1, 1) = std::cos(radians);
    return m;
}

}  // namespace tarsel::math
