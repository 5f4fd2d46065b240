#include "tarsel/math/Matrix.h"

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

}  // namespace tarsel::math
