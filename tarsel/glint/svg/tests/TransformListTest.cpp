// ctest-label: subsystem-14
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include <boost/numeric/ublas/matrix.hpp>

#include "tarsel/glint/Geometry.h"
#include "tarsel/glint/svg/TransformList.h"

namespace {

using namespace tarsel::glint;
using namespace tarsel::glint::svg;
using tarsel::math::Matrix3;
using tarsel::math::rotate2D;

// The matrix starts as a scale by 7, so a case that expects the identity, such as "rotate()",
// fails if the stream operator leaves its target untouched.
Matrix3 read(const std::string& text) {
    Matrix3 m = tarsel::math::scale2D(7, 7);  // replaced by the identity first
    std::istringstream s(text);
    s >> m;
    return m;
}

// Goes through the stream operator of SvgPatternMatrix instead of the one for Matrix3, so the same
// text can be read both ways and compared.
Matrix3 readPattern(const std::string& text) {
    SvgPatternMatrix m;
    std::istringstream s(text);
    s >> m;
    return m.matrix;
}

// Treats the point as the column (x, y, 1) and ignores the bottom row, so the result holds only
// for affine matrices.
Point2D apply(const Matrix3& m, double x, double y) {
    return Point2D(m(0, 0) * x + m(0, 1) * y + m(0, 2), m(1, 0) * x + m(1, 1) * y + m(1, 2));
}

/// The six numbers a b c d e f of the matrix.
std::vector<double> abcdef(const Matrix3& m) {
    EXPECT_EQ(m(2, 0), 0);
    EXPECT_EQ(m(2, 1), 0);
    EXPECT_EQ(m(2, 2), 1);
    // The order runs down the columns: b is m(1, 0) and c is m(0, 1). The tangent of skewX
    // therefore lands in third place and that of skewY in second.
    return {m(0, 0), m(1, 0), m(0, 1), m(1, 1), m(0, 2), m(1, 2)};
}

void expectNear(const Point2D& p, double x, double y) {
    EXPECT_NEAR(p.x(), x, 1e-9);
    EXPECT_NEAR(p.y(), y, 1e-9);
}

const std::vector<double> identity{1, 0, 0, 1, 0, 0};

TEST(TransformList, Table) {
    // Computed instead of written as 1, because the table compares doubles exactly and this
    // tangent may differ from 1 in its last bit.
    const double t45 = std::tan(45 * 3.141592653589793 / 180);
    // A wrong argument count, an unknown name or a number with a plus sign drops that one
    // transform, and reading goes on: "translate(+10) scale(3)" still scales by 3.
    const std::pair<const char*, std::vector<double>> cases[] = {
        {"translate(10)", {1, 0, 0, 1, 10, 0}},
        {"translate(10,20)", {1, 0, 0, 1, 10, 20}},
        {"translate(10 20)", {1, 0, 0, 1, 10, 20}},
        {"translate( 10 , 20 )", {1, 0, 0, 1, 10, 20}},
        {"scale(2)", {2, 0, 0, 2, 0, 0}},
        {"scale(2,3)", {2, 0, 0, 3, 0, 0}},
        {"scale(0)", {0, 0, 0, 0, 0, 0}},
        {"skewX(45)", {1, 0, t45, 1, 0, 0}},
        {"skewY(45)", {1, t45, 0, 1, 0, 0}},
        {"skewX(45, 10)", identity},
        {"matrix(1 0 0 1 5 6)", {1, 0, 0, 1, 5, 6}},
        {"matrix(1,2,3,4,5,6)", {1, 2, 3, 4, 5, 6}},
        {"matrix(1,0,0,1,5)", identity},
        {"translate(+10)", identity},
        {"rotate()", identity},
        {"foo(1)", identity},
        {"translate(+10) scale(3)", {3, 0, 0, 3, 0, 0}},
        {"TRANSLATE(1 2)", {1, 0, 0, 1, 1, 2}},
        {"translate\n(1 2)", {1, 0, 0, 1, 1, 2}},
        {"  ", identity},
        {"", identity},
        {"translate(1,2),scale(2)", {2, 0, 0, 2, 1, 2}},
        {"translate(1E1)", {1, 0, 0, 1, 10, 0}},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(abcdef(read(text)), expected) << '"' << text << '"';
}

TEST(TransformList, CompositionOrderAndRotation) {
    // The rightmost transform acts first: (1, 1) scales to (2, 2), then moves to (12, 22). In the
    // swapped order it moves to (11, 21) and doubles to (22, 42).
    EXPECT_EQ(apply(read("translate(10,20) scale(2)"), 1, 1), Point2D(12, 22));
    EXPECT_EQ(apply(read("scale(2) translate(10,20)"), 1, 1), Point2D(22, 42));
    expectNear(apply(read("rotate(90)"), 1, 0), 0, 1);
    // The point lies (10, 0) from the centre (10, 10); a quarter turn makes that (0, 10), giving
    // (10, 20).
    expectNear(apply(read("rotate(90, 10, 10)"), 20, 10), 10, 20);
    // With two numbers the turn is about (a2, 0).
    expectNear(apply(read("rotate(90, 10)"), 10, 0), 10, 0);
    expectNear(apply(read("rotate(90, 10)"), 11, 0), 10, 1);
}

TEST(TransformList, PatternTransformsReadInverted) {
    EXPECT_EQ(abcdef(readPattern("scale(2)")), (std::vector<double>{0.5, 0, 0, 0.5, 0, 0}));
    EXPECT_EQ(abcdef(readPattern("scale(2, 4)")), (std::vector<double>{0.5, 0, 0, 0.25, 0, 0}));
    // A negative factor is not inverted: the pattern reading equals the plain one below instead of
    // giving -0.5. Translations also keep their sign.
    EXPECT_EQ(abcdef(readPattern("scale(-2)")), (std::vector<double>{-2, 0, 0, -2, 0, 0}));
    EXPECT_EQ(abcdef(read("scale(-2)")), (std::vector<double>{-2, 0, 0, -2, 0, 0}));
    EXPECT_EQ(abcdef(readPattern("translate(5)")), (std::vector<double>{1, 0, 0, 1, 5, 0}));
    // rotate(30) translate(5,0) reads as R(-30) T(5, 0).
    const Matrix3 expected = boost::numeric::ublas::prod(rotate2D(-30), tarsel::math::translate2D(5, 0));
    const auto got = abcdef(readPattern("rotate(30) translate(5,0)"));
    const auto want = abcdef(expected);
    for (std::size_t i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(got[i], want[i]);
    EXPECT_NEAR(readPattern("skewX(45)")(0, 1), -1, 1e-12);
}

TEST(TransformList, ParseTransformListKeepsTheMatrixForNoText) {
    Matrix3 m = tarsel::math::translate2D(3, 4);
    // Unlike the stream operator, which resets to the identity, this call builds on the matrix
    // passed in. The same m runs through all three calls.
    parseTransformList("", m, false);
    EXPECT_EQ(abcdef(m), (std::vector<double>{1, 0, 0, 1, 3, 4}));
    parseTransformList("nothing here", m, false);
    EXPECT_EQ(abcdef(m), (std::vector<double>{1, 0, 0, 1, 3, 4}));
    parseTransformList("scale(2)", m, false);
    // The new transform is multiplied on the right, so the offset stays (3, 4); on the left it
    // would become (6, 8).
    EXPECT_EQ(abcdef(m), (std::vector<double>{2, 0, 0, 2, 3, 4}));
}

}  // namespace
