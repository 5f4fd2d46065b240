// The geometric values of the GUI: points, rectangles and sizes in double-precision user space,
// +infinity as the value of anything that is not set, and the rectangle operations the GUI needs.
#pragma once

#include <iosfwd>
#include <limits>

#include <boost/geometry/core/access.hpp>
#include <boost/geometry/core/coordinate_dimension.hpp>
#include <boost/geometry/core/coordinate_system.hpp>
#include <boost/geometry/core/coordinate_type.hpp>
#include <boost/geometry/core/cs.hpp>
#include <boost/geometry/core/point_type.hpp>
#include <boost/geometry/core/tags.hpp>
#include <boost/geometry/geometries/point_xy.hpp>

namespace tarsel::glint {

/// The value of a coordinate, size or colour component that is not set.
inline constexpr double UNSET_VALUE = std::numeric_limits<double>::infinity();

/// One length of user space. Converts to and from double, so it reads and computes like one;
/// two coordinates compare by their doubles, exactly.
struct Coordinate {
    double value = 0.0;

    constexpr Coordinate() = default;
    constexpr Coordinate(double v) : value(v) {}  // NOLINT: implicit by design
    constexpr operator double() const { return value; }

    template <class Archive>
    void serialize(Archive& ar, const unsigned int /*version*/) {
        ar & value;
    }
};

/// A point of two coordinates: x, then y.
using Point2D = boost::geometry::model::d2::point_xy<Coordinate>;

/// Exact equality of both coordinates (found by argument-dependent lookup through Coordinate).
bool operator==(const Point2D& a, const Point2D& b);

/// The text form "Point2D(x, y)", each coordinate in the stream's default double format.
std::ostream& operator<<(std::ostream& out, const Point2D& p);

/// A width and a height; the unset size has both +infinity.
struct Dimension {
    double width = 0.0;
    double height = 0.0;

    constexpr Dimension() = default;
    constexpr Dimension(double w, double h) : width(w), height(h) {}
    static constexpr Dimension unset() { return {UNSET_VALUE, UNSET_VALUE}; }

    friend bool operator==(const Dimension&, const Dimension&) = default;
};

/// x, y, width and height; the origin is the corner with the smaller coordinates. Registered
/// with boost.geometry as a box from (x, y) to (x + width, y + height).
struct Rectangle {
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;

    constexpr Rectangle() = default;
    constexpr Rectangle(double x_, double y_, double w, double h) : x(x_), y(y_), width(w), height(h) {}
    /// From two corners: the size is the difference of the corners.
    Rectangle(const Point2D& topLeft, const Point2D& bottomRight);
    /// All four values +infinity.
    static constexpr Rectangle unset() { return {UNSET_VALUE, UNSET_VALUE, UNSET_VALUE, UNSET_VALUE}; }

    /// True only for a point strictly inside: a point on an edge is outside.
    bool containsStrict(const Point2D& p) const;

    /// Equal when x, x + width, y and y + height are equal.
    friend bool operator==(const Rectangle& a, const Rectangle& b);
};

/// The text form "Rectangle(Point2D(x, y), Point2D(x + width, y + height))".
std::ostream& operator<<(std::ostream& out, const Rectangle& r);

/// The overlap of a and b, x first, then y. Rectangles that only touch meet with an extent of 0.
/// Returns false when they do not meet; out is meaningful only on true (an axis that failed
/// leaves out's values on that axis as they were). out may be a or b.
bool intersect(const Rectangle& a, const Rectangle& b, Rectangle& out);

}  // namespace tarsel::glint

// Rectangle as a boost.geometry box. Setting a minimum corner moves the origin and keeps the
// extent; setting a maximum corner changes the extent.
namespace boost::geometry::traits {

template <>
struct tag<tarsel::glint::Rectangle> {
    using type = box_tag;
};

template <>
struct point_type<tarsel::glint::Rectangle> {
    using type = tarsel::glint::Point2D;
};

template <std::size_t Dimension>
struct indexed_access<tarsel::glint::Rectangle, min_corner, Dimension> {
    static double get(const tarsel::glint::Rectangle& r) { return Dimension == 0 ? r.x : r.y; }
    static void set(tarsel::glint::Rectangle& r, double v) { (Dimension == 0 ? r.x : r.y) = v; }
};

template <std::size_t Dimension>
struct indexed_access<tarsel::glint::Rectangle, max_corner, Dimension> {
    static double get(const tarsel::glint::Rectangle& r) { return Dimension == 0 ? r.x + r.width : r.y + r.height; }
    static void set(tarsel::glint::Rectangle& r, double v) {
        if (Dimension == 0)
            r.width = v - r.x;
        else
            r.height = v - r.y;
    }
};

}  // namespace boost::geometry::traits
