// ctest-label: subsystem-12
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tarsel/glint/components/SpanRequirement.h"

namespace {

using namespace tarsel::glint::components;

// Minimum, preferred and maximum lengths. Their sums of 15, 60 and 300 are the limits around which
// the tiling cases are chosen.
std::vector<SpanRequirement> threeChildren() {
    return {SpanRequirement(5, 10, 100, 0.5f), SpanRequirement(5, 20, 100, 0.5f), SpanRequirement(5, 30, 100, 0.5f)};
}

TEST(SpanRequirementTest, RecordsClampTheirAlignment) {
    EXPECT_EQ(SpanRequirement(), SpanRequirement(0, 0, 0, 0.5f));
    EXPECT_EQ(SpanRequirement(1, 2, 3, 1.7f).alignment, 1.0f);
    EXPECT_EQ(SpanRequirement(1, 2, 3, -0.2f).alignment, 0.0f);
}

TEST(SpanRequirementTest, TilingGrowsAndShrinksByOneFraction) {
    struct Case {
        std::int32_t allocated;
        std::vector<std::int32_t> spans;
        std::vector<std::int32_t> offsets;
    };
    // For 210 the fraction is (210 - 60) / (300 - 60) = 0.625 of each child's room to grow: 10 +
    // 0.625 x 90 = 66.25, 70 and 73.75, cut to 66, 70 and 73. For 45 it is 15 / 45 of the room to
    // shrink: 8.33, 15 and 21.67. Cutting may leave a few units unused, and beyond the sums the
    // spans stop at 100 or at 5.
    const Case cases[] = {
        {60, {10, 20, 30}, {0, 10, 30}},       {210, {66, 70, 73}, {0, 66, 136}}, {300, {100, 100, 100}, {0, 100, 200}},
        {360, {100, 100, 100}, {0, 100, 200}}, {45, {8, 15, 21}, {0, 8, 23}},     {59, {9, 19, 29}, {0, 9, 28}},
        {10, {5, 5, 5}, {0, 5, 10}},
    };
    for (const Case& c : cases) {
        std::vector<std::int32_t> offsets, spans;
        tilePositions(c.allocated, threeChildren(), offsets, spans);
        EXPECT_EQ(spans, c.spans) << c.allocated;
        EXPECT_EQ(offsets, c.offsets) << c.allocated;
    }
}

TEST(SpanRequirementTest, AligningPlacesEveryChildOnTheTotalsLine) {
    const std::vector<SpanRequirement> children = {SpanRequirement(0, 0, 9999, 0.5f), SpanRequirement(0, 0, 40, 0.0f)};
    std::vector<std::int32_t> offsets, spans;
    // The line lies at 0.5 x 100 = 50. The first child reaches 50 to either side; the second has
    // nothing before the line, so it starts at 50 and stops at its maximum of 40.
    alignPositions(100, SpanRequirement(0, 0, 0, 0.5f), children, offsets, spans);
    EXPECT_EQ(spans, (std::vector<std::int32_t>{100, 40}));
    EXPECT_EQ(offsets, (std::vector<std::int32_t>{0, 50}));
}

TEST(SpanRequirementTest, TotalsOfTiledAndAlignedChildren) {
    EXPECT_EQ(tiledRequirement(threeChildren()), SpanRequirement(15, 60, 300, 0.5f));
    EXPECT_EQ(tiledRequirement({}), SpanRequirement(0, 0, 0, 0.5f));
    EXPECT_EQ(alignedRequirement({}), SpanRequirement(0, 0, 0, 0.0f));
    // 10 at 0.2: 2 before, 8 after; 20 at 0.5: 10 and 10. Largest before 10, after 10.
    const SpanRequirement aligned =
        alignedRequirement({SpanRequirement(10, 10, 10, 0.2f), SpanRequirement(20, 20, 20, 0.5f)});
    // 10 + 10 = 20 in length, with 10 / 20 = 0.5 as the alignment.
    EXPECT_EQ(aligned, SpanRequirement(20, 20, 20, 0.5f));
}

TEST(SpanRequirementTest, HugeAndNonFiniteLengthsSaturate) {
    constexpr std::int32_t top = std::numeric_limits<std::int32_t>::max();
    EXPECT_EQ(toSpanLength(1e300), top);
    EXPECT_EQ(toSpanLength(std::numeric_limits<double>::infinity()), top);
    EXPECT_EQ(toSpanLength(-std::numeric_limits<double>::infinity()), std::numeric_limits<std::int32_t>::min());
    // NaN has no place in the range and becomes 0, while fractions are cut towards zero.
    EXPECT_EQ(toSpanLength(std::nan("")), 0);
    EXPECT_EQ(toSpanLength(-3.9), -3);
    EXPECT_EQ(saturatedAdd(top, 5), top);
    const std::vector<SpanRequirement> big = {SpanRequirement(top, top, top, 0.5f),
                                              SpanRequirement(top, top, top, 0.5f)};
    EXPECT_EQ(tiledRequirement(big), SpanRequirement(top, top, top, 0.5f));
    std::vector<std::int32_t> offsets, spans;
    // The total is already saturated here, and the second child starts after a first one of huge
    // length.
    tilePositions(100, big, offsets, spans);
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_GE(offsets[1], 0);  // no wrap into negative offsets
}

}  // namespace
