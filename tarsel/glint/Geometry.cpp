/*
 * Compares, prints and intersects points and rectangles with exact double arithmetic, without any
 * tolerance. Rectangles are stored as origin and size, but equality, printing and intersection
 * work on the far edges, computed as origin plus extent.
 */
#include "tarsel/glint/Geometry.h"

#include <algorithm>
#include <cmath>
#include <ostream>

namespace tarsel::glint {

bool operator==(const Point2D& a, const Point2D& b) { return a.x().value == b.x().value && a.y().value == b.y().value; }

std::ostream& operator<<(std::ostream& out, const Point2D& p) {
    return out << "Point2D(" << p.x().value << ", " << p.y().value << ")";
}

Rectangle::Rectangle(const Point2D& topLeft, const Point2D& bottomRight)
    : x(topLeft.x()), y(topLeft.y()), width(bottomRight.x() - topLeft.x()), height(bottomRight.y() - topLeft.y()) {}

bool Rectangle::containsStrict(const Point2D& p) const {
    const double px = p.x(), py = p.y();
    // A rectangle of zero width or height contains no point, since both comparisons on that axis
    // are strict.
    return x < px && px < x + width && y < py && py < y + height;
}

bool operator==(const Rectangle& a, const Rectangle& b) {
    // Comparing sums lets two widths that differ only below the rounding of x + width count as
    // equal.
    return a.x == b.x && a.x + a.width == b.x + b.width && a.y == b.y && a.y + a.height == b.y + b.height;
}

std::ostream& operator<<(std::ostream& out, const Rectangle& r) {
    // Rectangle(1, 2, 3, 4) prints its second corner as Point2D(4, 6).
    return out << "Rectangle(" << Point2D(r.x, r.y) << ", " << Point2D(r.x + r.width, r.y + r.height) << ")";
}

namespace {
// One axis of intersect: false when the two ranges do not meet, else the overlap.
bool overlap(double min1, double extent1, double min2, double extent2, double& outMin, double& outExtent) {
    const double max1 = min1 + extent1, max2 = min2 + extent2;
    // Strict comparisons let touching ranges meet: 0..2 and 2..5 give minimum 2, extent 0.
    if (max1 < min2 || max2 < min1) return false;
    const double lo = std::max(min1, min2);
    const double hi = std::min(max1, max2);
    outMin = lo;
    outExtent = hi - lo;
    return true;
}
}  // namespace

bool intersect(const Rectangle& a, const Rectangle& b, Rectangle& out) {
    // Copies first: out may be a or b.
    const Rectangle ra = a, rb = b;
    // The x result is already written when y fails.
    if (!overlap(ra.x, ra.width, rb.x, rb.width, out.x, out.width)) return false;
    return overlap(ra.y, ra.height, rb.y, rb.height, out.y, out.height);
}

}  // namespace tarsel::glint
