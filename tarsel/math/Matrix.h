// 3x3 affine transforms on column vectors (x, y, 1), and the angle conversion constants.
#pragma once

#include <numbers>

#include <boost/numeric/ublas/matrix.hpp>

namespace tarsel::math {

// Fixed 3x3 storage: no allocation, and no use of the allocator members that C++20 removed.
using Matrix3 = boost::numeric::ublas::bounded_matrix<double, 3, 3>;

constexpr double radiansPerDegree = std::numbers::pi / 180.0;
constexpr double degreesPerRadian = 1.0 / (std::numbers::pi / 180.0);

/// The identity with (0, 2) = tx and (1, 2) = ty.
Matrix3 translate2D(double tx, double ty);

/// The identity with (0, 0) = sx and (1, 1) = sy.
Matrix3 scale2D(double sx, double sy);

/// The rotation by an angle in degrees; a positive angle turns the x axis towards the y axis
/// (clockwise on the screen, where y grows downwards).
Matrix3 rotate2D(double degrees);

}  // namespace tarsel::math
