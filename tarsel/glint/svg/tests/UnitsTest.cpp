// ctest-label: subsystem-14
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tarsel/glint/Graphics.h"
#include "tarsel/glint/svg/Units.h"
#include "tarsel/glint/svg/testing/RecordingContext.h"

namespace {

using namespace tarsel::glint;
using namespace tarsel::glint::svg;
using units::Unit;

// The value solve returns when it has neither a context nor a reference. Infinity equals itself,
// so EXPECT_EQ can test for it, which would not work with NaN.
constexpr double unitsInf = std::numeric_limits<double>::infinity();

/// A context whose clip is the given rectangle.
std::shared_ptr<IDrawContext> clipped(const Rectangle& clip) {
    auto ctx = tarsel::glint::svg::testing::RecordingContext::create(1000, 1000);
    clipRect(*ctx, clip);
    return ctx;
}

TEST(Units, SolveEveryCode) {
    // Sides of 300 and 400 give a diagonal of 500, and a lone percentage is taken of the diagonal
    // divided by the square root of 2.
    const auto ctx = clipped({0, 0, 300, 400});
    // The absolute units rest on 90 pixels to the inch: 12 points are 12 * 90 / 72 = 15, and one
    // pica is 90 / 6 = 15. EM, EX, NONE and the codes 10 and -3 solve to 0 whatever their value.
    const std::tuple<Unit, double> cases[] = {
        {{12, Unit::NONE}, 0},
        {{12, Unit::PIXEL}, 12},
        {{1, Unit::INCH}, 90},
        {{1, Unit::CENTIMETER}, 35.43307},
        {{10, Unit::MILLIMETER}, 10 * 3.543307},
        {{12, Unit::POINT}, 15},
        {{1, Unit::PICA}, 15},
        {{2, Unit::EM}, 0},
        {{2, Unit::EX}, 0},
        {{100, Unit::PERCENT}, 500 / 1.4142135623730951},
        {{5, static_cast<Unit::Type>(10)}, 0},
        {{5, static_cast<Unit::Type>(-3)}, 0},
    };
    for (const auto& [unit, expected] : cases) {
        EXPECT_DOUBLE_EQ(unit.solve(ctx), expected) << unit.type;
        // Every code is unset without a context and without a reference.
        EXPECT_EQ(unit.solve(nullptr), unitsInf) << unit.type;
    }
    EXPECT_NEAR(Unit(100, Unit::PERCENT).solve(ctx), 353.5533906, 1e-6);
}

TEST(Units, PercentagesWithAndWithoutReference) {
    const Unit half(50, Unit::PERCENT);
    // A given reference replaces the clip, so the 10 by 10 context below changes nothing. Zero
    // counts as given and yields 0, not infinity, and NaN passes through.
    EXPECT_EQ(half.solve(nullptr, 200), 100);
    EXPECT_EQ(half.solve(clipped({0, 0, 10, 10}), 200), 100);
    EXPECT_EQ(half.solve(nullptr, 0), 0);
    EXPECT_TRUE(std::isnan(half.solve(nullptr, std::nan(""))));
    // Only the clip's size counts, not where it starts.
    EXPECT_DOUBLE_EQ(Unit(100, Unit::PERCENT).solve(clipped({50, 70, 300, 400})), 500 / 1.4142135623730951);
}

TEST(Units, PointsDimensionsAndRectangles) {
    const auto ctx = clipped({0, 0, 200, 80});
    // Here x percentages use the clip's width and y percentages its height, not the diagonal: 50%
    // of 200 is 100 and 25% of 80 is 20.
    const auto p = units::solvePoint({{50, Unit::PERCENT}, {25, Unit::PERCENT}}, ctx);
    EXPECT_EQ(p, Point2D(100, 20));
    const auto q = units::solvePoint({{10, Unit::PIXEL}, {2, Unit::INCH}}, ctx);
    EXPECT_EQ(q, Point2D(10, 180));
    const auto d = units::solveDimension({{10, Unit::PERCENT}, {50, Unit::PERCENT}}, ctx);
    EXPECT_EQ(d, Dimension(20, 40));
    // Position and size follow the same axes: 10% of 400 and of 200 give (40, 20), and 50% gives
    // 200 by 100. The unequal sides would expose swapped axes.
    const auto r =
        units::solveRectangle({{{10, Unit::PERCENT}, {10, Unit::PERCENT}}, {{50, Unit::PERCENT}, {50, Unit::PERCENT}}},
                              clipped({0, 0, 400, 200}));
    EXPECT_EQ(r, Rectangle(40, 20, 200, 100));
}

}  // namespace
