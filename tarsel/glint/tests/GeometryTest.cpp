// ctest-label: subsystem-9
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/geometry/core/access.hpp>

#include "tarsel/glint/Geometry.h"
#include "tarsel/math/Matrix.h"

namespace {

using namespace tarsel::glint;

TEST(Geometry, IntersectTable) {
    struct Case {
        Rectangle a, b;
        // The expected rectangle counts only where this is true. Edges that merely touch do meet.
        bool meets;
        Rectangle expected;
    };
    const Case cases[] = {
        {{0, 0, 10, 10}, {5, 5, 10, 10}, true, {5, 5, 5, 5}},
        {{0, 0, 10, 10}, {10, 0, 5, 5}, true, {10, 0, 0, 5}},  // touching: extent 0
        {{0, 0, 10, 10}, {20, 0, 5, 5}, false, {}},
        {{0, 0, 10, 10}, {0, 20, 5, 5}, false, {}},
        {{0, 0, 10, 10}, {2, 3, 4, 5}, true, {2, 3, 4, 5}},  // inside
        {{5, 5, 10, 10}, {0, 0, 100, 100}, true, {5, 5, 10, 10}},
        {{-10, -10, 15, 15}, {0, 0, 10, 10}, true, {0, 0, 5, 5}},
    };
    for (const Case& c : cases) {
        // Starts at values that no case expects, so a result that was never written shows up.
        Rectangle out(99, 99, 99, 99);
        EXPECT_EQ(intersect(c.a, c.b, out), c.meets) << c.a << " " << c.b;
        if (c.meets) {
            EXPECT_EQ(out, c.expected) << c.a << " " << c.b;
        }
    }
}

TEST(Geometry, IntersectIntoAnOperand) {
    Rectangle a(0, 0, 10, 10);
    // The result goes into one of the inputs, so each value must be read before it is overwritten.
    // Both operand positions are tried.
    ASSERT_TRUE(intersect(a, Rectangle(5, 5, 10, 10), a));
    EXPECT_EQ(a, Rectangle(5, 5, 5, 5));
    Rectangle b(5, 5, 10, 10);
    ASSERT_TRUE(intersect(Rectangle(0, 0, 10, 10), b, b));
    EXPECT_EQ(b, Rectangle(5, 5, 5, 5));
    // A failing y axis leaves out's y as it was, after x was already written.
    Rectangle out(1, 2, 3, 4);
    EXPECT_FALSE(intersect(Rectangle(0, 0, 10, 10), Rectangle(5, 50, 10, 10), out));
    // The x ranges overlap from 5 to 10, but y ends at 10 in one and starts at 50 in the other.
    // After false, out is a mixture and must not be used as a result.
    EXPECT_EQ(out.x, 5);
    EXPECT_EQ(out.y, 2);
    EXPECT_EQ(out.height, 4);
}

TEST(Geometry, ContainsStrictExcludesEdges) {
    const Rectangle r(0, 0, 10, 10);
    // The points on each of the four sides are outside; 9.999 is still inside.
    const struct {
        double x, y;
        bool inside;
    } cases[] = {{0, 5, false}, {5, 5, true}, {10, 5, false}, {5, 0, false}, {5, 10, false}, {9.999, 0.001, true}};
    for (const auto& c : cases) EXPECT_EQ(r.containsStrict(Point2D(c.x, c.y)), c.inside) << c.x << "," << c.y;
}

TEST(Geometry, RectangleEqualityComparesCorners) {
    EXPECT_EQ(Rectangle(0, 0, 10, 10), Rectangle(0, 0, 10, 10));
    EXPECT_FALSE(Rectangle(0, 0, 10, 10) == Rectangle(0, 0, 10, 11));
    // Ends at the same corner (10, 10) but starts elsewhere, so both corners have to be compared.
    EXPECT_FALSE(Rectangle(0, 0, 10, 10) == Rectangle(1, 0, 9, 10));
    // Infinite values equal themselves, but their difference is NaN, so a comparison by difference
    // would fail here.
    EXPECT_EQ(Rectangle::unset(), Rectangle::unset());
    EXPECT_TRUE(std::isinf(Rectangle::unset().x));
    EXPECT_EQ(Dimension::unset(), Dimension(UNSET_VALUE, UNSET_VALUE));
    // Built from two corners: the extent is 4 - 1 = 3 by 6 - 2 = 4.
    EXPECT_EQ(Rectangle(Point2D(1, 2), Point2D(4, 6)), Rectangle(1, 2, 3, 4));
}

TEST(Geometry, PointsCompareExactlyAndComputeAsDoubles) {
    const Point2D p(1.5, 2);
    EXPECT_EQ(p, Point2D(1.5, 2.0));
    // No tolerance: the smallest difference makes two points unequal.
    EXPECT_FALSE(p == Point2D(1.5, 2.0000001));
    const double sum = p.x() + p.y();
    EXPECT_EQ(sum, 3.5);
}

TEST(Geometry, TextForms) {
    std::ostringstream out;
    out << Point2D(1.5, 2) << " " << Rectangle(1, 2, 3, 4);
    // A rectangle is printed by its two corners, not by width and height: 1 + 3 = 4 and 2 + 4 = 6.
    EXPECT_EQ(out.str(), "Point2D(1.5, 2) Rectangle(Point2D(1, 2), Point2D(4, 6))");
}

TEST(Geometry, RectangleIsABoostGeometryBox) {
    namespace bg = boost::geometry;
    Rectangle r(1, 2, 3, 4);
    EXPECT_EQ((bg::get<bg::min_corner, 0>(r)), 1);
    EXPECT_EQ((bg::get<bg::max_corner, 1>(r)), 6);
    // As the width of 3 is kept, the right side moves along from 4 to 3.
    bg::set<bg::min_corner, 0>(r, 0.0);  // moves the origin, keeps the width
    EXPECT_EQ(r, Rectangle(0, 2, 3, 4));
    // The top stays at 2, so the new height is 10 - 2 = 8.
    bg::set<bg::max_corner, 1>(r, 10.0);  // changes the height
    EXPECT_EQ(r, Rectangle(0, 2, 3, 8));
}

TEST(Geometry, Rotate2D) {
    // The angle is in degrees. In floating point the cosine of a right angle is not exactly 0,
    // hence the small tolerance below.
    const auto m = tarsel::math::rotate2D(90);
    const double expected[3][3] = {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(m(i, j), expected[i][j], 1e-15) << i << "," << j;
    const auto z = tarsel::math::rotate2D(0);
    EXPECT_EQ(z(0, 0), 1.0);
    // Passes for either sign of zero, as -0.0 compares equal to 0.0.
    EXPECT_EQ(z(0, 1), -0.0);
}

TEST(Geometry, CoordinateRoundTripsThroughATextArchive) {
    std::stringstream s;
    {
        // The inner block destroys the output archive before the stream is read, so that
        // everything has been written by then.
        boost::archive::text_oarchive out(s);
        // 0.1 + 0.2 is slightly more than 0.3 and needs 17 significant digits. Written with fewer,
        // it would come back as a different number.
        const Coordinate c(0.1 + 0.2);
        out << c;
    }
    Coordinate back;
    boost::archive::text_iarchive in(s);
    in >> back;
    EXPECT_EQ(back.value, 0.1 + 0.2);
}

}  // namespace
