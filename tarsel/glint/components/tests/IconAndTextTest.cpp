// ctest-label: subsystem-12
#include <gtest/gtest.h>

#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/ISurface.h"
#include "tarsel/glint/components/IconAndText.h"
#include "tarsel/glint/testing/RecordingDrawContext.h"

namespace {

using namespace tarsel::glint;
using namespace tarsel::glint::components;
using tarsel::glint::testing::RecordingDrawContext;

// Drives drawIconAndText and drawImageInRect against a RecordingDrawContext and compares the
// recorded call strings, so no pixels are involved. FlatSurface stands in for an icon and only
// reports a size, which serves as its clip rectangle too. The tests cover text placement without
// an icon, surfaces without area or absent, and the scaling of a surface to its target. Order
// matters within the recorded list.
struct FlatSurface : ISurface {
    Rectangle size;
    explicit FlatSurface(Rectangle s) : size(s) {}
    Rectangle getSize() override { return size; }
    Rectangle getClipRect() override { return size; }
};

TEST(IconAndTextTest, WithoutIconTheTextStartsAtTheLeftOrIsCentred) {
    auto context = std::make_shared<RecordingDrawContext>();
    drawIconAndText(context, nullptr, "abcd", Rectangle(10, 20, 100, 50), false, false);
    // Text 22 wide (0.5 em per character, font size 11) on a line of 11 (ascent 8.8, descent
    // 2.2): the baseline one ascent below the rectangle's top.
    EXPECT_EQ(context->getCalls(), (std::vector<std::string>{"moveTo(Point2D(10, 28.8))", "textPath(abcd)", "fill()"}));
    // Drops the first drawing's calls, otherwise front() below would still return the left-aligned
    // moveTo.
    context->clearCalls();
    drawIconAndText(context, nullptr, "abcd", Rectangle(10, 20, 100, 50), true, true);
    EXPECT_EQ(context->getCalls().front(), "moveTo(Point2D(49, 48.3))");  // 10 + (100 - 22) / 2, 20 + 19.5 + 8.8
}

TEST(IconAndTextTest, AnIconWithoutAreaDrawsNothingAndKeepsTheState) {
    auto context = std::make_shared<RecordingDrawContext>();
    // Zero width, zero height and a negative width each have to stop the drawing before save(),
    // since the list must stay wholly empty.
    for (const Rectangle& size : {Rectangle(0, 0, 0, 5), Rectangle(0, 0, 5, 0), Rectangle(0, 0, -1, 5)}) {
        drawImageInRect(context, std::make_shared<FlatSurface>(size), Rectangle(0, 0, 10, 10));
        EXPECT_TRUE(context->getCalls().empty());
    }
    drawImageInRect(context, nullptr, Rectangle(0, 0, 10, 10));
    EXPECT_TRUE(context->getCalls().empty());
}

TEST(IconAndTextTest, TheIconIsStretchedOverTheRectangle) {
    auto context = std::make_shared<RecordingDrawContext>();
    // The axes scale independently: 8 / 4 = 2 across and 4 / 8 = 0.5 down.
    drawImageInRect(context, std::make_shared<FlatSurface>(Rectangle(0, 0, 4, 8)), Rectangle(1, 2, 8, 4));
    EXPECT_EQ(context->getCalls(),
              (std::vector<std::string>{"save()", "translate(Point2D(1, 2))", "scale(Point2D(2, 0.5))",
                                        "drawSurface(surface, 1)", "restore()"}));
}

}  // namespace
