// ctest-label: subsystem-9
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "tarsel/glint/GenericFormatter.h"
#include "tarsel/glint/Geometry.h"
#include "tarsel/glint/GlyphHelper.h"

namespace {

using namespace tarsel::glint;
using namespace tarsel::glint::genFormatter;

using Box = Rectangle;
using BoxFormatter = GenericFormatter<Box, RectangleAccess, GenFlowLayout>;

TEST(FlowFormatter, FreshFormatter) {
    BoxFormatter f;
    EXPECT_EQ(f.getAlignment(), LEFT);
    EXPECT_EQ(f.getHgap(), 0.0);
    EXPECT_EQ(f.getVgap(), 0.0);
    EXPECT_EQ(f.x, 0.0);
    EXPECT_EQ(f.y, 0.0);
    // The largest double stands for no limit, so boxes stay on one row until a width is set.
    EXPECT_EQ(f.getWidth(), std::numeric_limits<double>::max());
    EXPECT_EQ(f.getHeight(), std::numeric_limits<double>::max());
}

TEST(FlowFormatter, NoItemsChangesNothing) {
    BoxFormatter f;
    f.setWidth(100);
    f.layout();
    // Without boxes there are no bounds to store, so the width stays at 100 instead of shrinking
    // to 0.
    EXPECT_EQ(f.getWidth(), 100.0);
    EXPECT_EQ(f.getHeight(), std::numeric_limits<double>::max());
    double a = 1, b = 2, c = 3, d = 4;
    f.computeBounds(a, b, c, d);
    // The four arguments keep their values, 1 + 2 + 3 + 4 = 10, so a caller must set them
    // beforehand if the formatter may be empty.
    EXPECT_EQ(a + b + c + d, 10.0);
}

TEST(FlowFormatter, RowsBreakWhenTheNextBoxDoesNotFit) {
    BoxFormatter f;
    f.setWidth(100);
    f.hgap = 10;
    f.x = 5;
    f.y = 7;
    Box a{0, 0, 50, 10}, b{0, 0, 50, 10}, c{0, 0, 1, 10};
    // The formatter takes a pointer and layout writes x and y through it, so the box must live
    // until the layout is done.
    f.addComponent(&a);
    f.addComponent(&b);
    f.addComponent(&c);
    f.layout();
    EXPECT_EQ(a.x, 5 + 10.0);
    // Gaps do not count towards the row width: 50 + 50 just fits into 100, and the next box makes
    // it 101 and breaks the row. The second box sits at 10 + 50 + 10 = 70 from x.
    EXPECT_EQ(b.x, 5 + 70.0);  // the row reaches x + 120, past the row width, by its gaps
    EXPECT_EQ(a.y, 7.0);
    EXPECT_EQ(b.y, 7.0);
    EXPECT_EQ(c.x, 5 + 10.0);  // a new row
    EXPECT_EQ(c.y, 7 + 10.0);
    // bounds start at the boxes, without the leading gap
    EXPECT_EQ(f.getWidth(), 110.0);
    // The boxes reach from 15 to 125, which is 110.
    EXPECT_EQ(f.getHeight(), 20.0);
}

struct AlignCase {
    int alignment;
    double boxWidth;
    // The free space, halved for CENTER and whole for RIGHT: 100 - 40 gives 30 or 60, and 100 -
    // 140 gives -20 or -40.
    double expectedX;
};

TEST(FlowFormatter, Alignment) {
    const std::vector<AlignCase> cases = {
        {LEFT, 40, 0},  {CENTER, 40, 30},   {RIGHT, 40, 60},   {7, 40, 0},  // unknown values place like LEFT
        {LEFT, 140, 0}, {CENTER, 140, -20}, {RIGHT, 140, -40},              // alone on its row, overflowing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.alignment << " " << c.boxWidth);
        BoxFormatter f;
        f.setWidth(100);
        f.setAlignment(c.alignment);
        EXPECT_EQ(f.getAlignment(), c.alignment);
        Box b{0, 0, c.boxWidth, 10};
        f.addComponent(&b);
        f.layout();
        EXPECT_EQ(b.x, c.expectedX);
    }
}

TEST(FlowFormatter, OverflowingBoxWithGapCentred) {
    BoxFormatter f;
    f.setWidth(100);
    f.hgap = 4;
    f.setAlignment(CENTER);
    Box b{0, 0, 120, 10};
    f.addComponent(&b);
    f.layout();
    EXPECT_EQ(b.x, 4 - 10.0);  // left of x + hgap by half the overflow
}

TEST(FlowFormatter, RowHeightsAreTruncatedAndBoxesCentred) {
    BoxFormatter f;
    f.setWidth(100);
    f.vgap = 3;
    f.y = 100;
    Box tall{0, 0, 10, 10.9}, low{0, 0, 10, 5}, next{0, 0, 95, 4};
    f.addComponent(&tall);
    f.addComponent(&low);
    f.addComponent(&next);
    f.layout();
    // The row height 10.9 is cut to 10 and the boxes are centred in that: (10 - 10.9) / 2 = -0.45
    // for the tall one and (10 - 5) / 2 = 2.5 for the low one.
    EXPECT_DOUBLE_EQ(tall.y, 100 + 3 - 0.45);
    EXPECT_EQ(low.y, 100 + 3 + 2.5);
    EXPECT_EQ(next.y, 100 + 3 + 10 + 3);
    // The bounds start at the tall box, above the row's own top, and end at 116 + 4 = 120.
    EXPECT_DOUBLE_EQ(f.getHeight(), (100 + 16 + 4) - (100 + 3 - 0.45));
}

TEST(FlowFormatter, DefaultBoundsStartAtZeroAndSpanTheWidestRow) {
    BoxFormatter f;
    f.setWidth(50);
    // The old positions of 9 play no part, as layout overwrites them. No two of these boxes fit
    // into 50 together, so each gets its own row.
    Box a{9, 9, 30, 5}, b{9, 9, 30, 5}, c{9, 9, 45, 5};
    f.addComponent(&a);
    f.addComponent(&b);
    f.addComponent(&c);
    f.layout();
    // Preset to -1 to show that all four values are written.
    double bx = -1, by = -1, bw = -1, bh = -1;
    f.computeBounds(bx, by, bw, bh);
    EXPECT_EQ(bx, 0.0);
    EXPECT_EQ(by, 0.0);
    EXPECT_EQ(bw, 45.0);
    EXPECT_EQ(f.getWidth(), 45.0);
    EXPECT_EQ(f.getHeight(), 15.0);
}

TEST(FlowFormatter, SecondLayoutUsesTheBoundingWidthAsRowWidth) {
    BoxFormatter f;
    f.setWidth(100);
    Box a{0, 0, 30, 5}, b{0, 0, 30, 5};
    f.addComponent(&a);
    f.layout();
    // layout replaces the width with that of the bounds. To keep the former row width, set it
    // again before the next layout.
    EXPECT_EQ(f.getWidth(), 30.0);
    f.addComponent(&b);
    f.layout();
    EXPECT_EQ(b.y, 5.0);  // 60 no longer fits into 30
}

TEST(FlowFormatter, ASecondLayoutKeepsTheOriginAndTheBoxes) {
    BoxFormatter f;
    f.x = 20;
    f.y = 30;
    Box a{0, 0, 10, 4}, b{0, 0, 6, 8};
    f.addComponent(&a);
    f.addComponent(&b);
    f.layout();
    const Box firstA = a, firstB = b;
    EXPECT_EQ(firstA.x, 20.0);
    EXPECT_EQ(firstB.x, 30.0);
    // The row is as high as the taller box, 8, so the box of height 4 moves down by 2 from 30.
    EXPECT_EQ(firstA.y, 32.0);
    EXPECT_EQ(f.x, 20.0);
    EXPECT_EQ(f.y, 30.0);
    EXPECT_EQ(f.getWidth(), 16.0);
    EXPECT_EQ(f.getHeight(), 8.0);
    f.layout();  // the width limit is now 16: both boxes still fit on one row
    EXPECT_EQ(a, firstA);
    EXPECT_EQ(b, firstB);
}

TEST(FlowFormatter, GlyphCells) {
    GenericFormatter<GlyphHelper, GlyphHelperAccess, GenFlowLayout> f;
    f.setWidth(800);
    std::vector<GlyphHelper> cells(3);
    cells[0].width = 6.5;
    cells[0].height = 8;
    cells[1].width = 7;
    cells[1].height = 11.2;
    cells[2].width = 3;
    cells[2].height = 2;
    // The formatter keeps pointers into the vector, which must not grow before the layout is done.
    for (auto& c : cells) f.addComponent(&c);
    f.layout();
    EXPECT_EQ(cells[0].x, 0.0);
    EXPECT_EQ(cells[1].x, 6.5);
    EXPECT_EQ(cells[2].x, 13.5);
    // The row height 11.2 is cut to 11, and (11 - 8) / 2 = 1.5. For the last cell it is (11 - 2) /
    // 2 = 4.5.
    EXPECT_EQ(cells[0].y, 1.5);
    EXPECT_EQ(cells[2].y, 4.5);
    EXPECT_EQ(f.getWidth(), 16.5);
}

}  // namespace
