// ctest-label: subsystem-11
#include <gtest/gtest.h>

#include "tarsel/glint/components/AComponent.h"
#include "tarsel/glint/components/SolidBorder.h"
#include "tarsel/glint/components/TitledBorder.h"
#include "tarsel/glint/testing/PixelHelpers.h"
#include "tarsel/glint/testing/RecordingDrawContext.h"

namespace {

using namespace tarsel::glint;
using namespace tarsel::glint::components;
using tarsel::glint::testing::RecordingDrawContext;

class PlainBox : public AComponent {};

TEST(SolidBorderTest, DefaultBorderStrokesInsideTheRectangle) {
    auto border = SolidBorder::create();
    auto context = std::make_shared<RecordingDrawContext>();
    border->paintBorder(nullptr, context, Rectangle(0, 0, 100, 50));
    const auto& calls = context->getCalls();
    const int shape = context->indexOf("roundedRect(");
    ASSERT_GE(shape, 0);
    EXPECT_EQ(calls[shape], "roundedRect(Rectangle(Point2D(1, 1), Point2D(99, 49)), 0)");
    EXPECT_EQ(calls.back(), "stroke()");
    EXPECT_EQ(context->callsNamed("fill").size(), 0u);
    EXPECT_EQ(context->getStrokeWidth(), 2.0);  // the style stays applied
    EXPECT_EQ(context->getStrokeColor(), ColorRGBA(0, 0, 0, 1));
}

TEST(SolidBorderTest, ThinnerStrokeAndRoundCorners) {
    auto border = SolidBorder::create();
    SolidBorder::Style style = border->getStyle();
    style.setStrokeWidth(1);
    border->setStyle(style);
    border->setCornerRadius(4);
    auto context = std::make_shared<RecordingDrawContext>();
    border->paintBorder(nullptr, context, Rectangle(0, 0, 100, 50));
    EXPECT_EQ(context->callsNamed("roundedRect"),
              (std::vector<std::string>{"roundedRect(Rectangle(Point2D(0.5, 0.5), Point2D(99.5, 49.5)), 4)"}));
    // A rectangle narrower than the stroke is passed on as it comes out.
    context->clearCalls();
    border->paintBorder(nullptr, context, Rectangle(0, 0, 0.5, 10));
    EXPECT_EQ(context->callsNamed("roundedRect"),
              (std::vector<std::string>{"roundedRect(Rectangle(Point2D(0.5, 0.5), Point2D(0, 9.5)), 4)"}));
}

TEST(SolidBorderTest, InsetsAreFifteenWhateverTheStroke) {
    auto c = AComponent::create<PlainBox>();
    auto border = SolidBorder::create();
    c->setBorder(border);
    EXPECT_EQ(c->getInsets(), Rectangle(Point2D(15, 15), Point2D(15, 15)));
    SolidBorder::Style style = border->getStyle();
    style.setStrokeWidth(9);
    border->setStyle(style);
    EXPECT_EQ(c->getInsets(), Rectangle(15, 15, 0, 0));
    EXPECT_TRUE(border->isBorderOpaque());
}

TEST(SolidBorderTest, PixelsOfTheDefaultFrame) {
    tarsel::glint::testing::Canvas canvas(100, 50);
    SolidBorder::create()->paintBorder(nullptr, canvas.ctx, Rectangle(0, 0, 100, 50));
    // The stroke of width 2 around (1, 1, 98, 48) covers the outermost two pixel rings.
    for (auto [x, y] : {std::pair{0, 0}, {1, 1}, {50, 0}, {50, 1}, {99, 25}, {98, 25}, {0, 49}, {50, 48}})
        EXPECT_EQ(canvas.at(x, y), tarsel::glint::testing::BLACK) << x << "," << y;
    for (auto [x, y] : {std::pair{2, 2}, {50, 25}, {97, 47}, {50, 2}})
        EXPECT_EQ(canvas.at(x, y), tarsel::glint::testing::TRANSPARENT) << x << "," << y;
}

TEST(TitledBorderTest, TheTitleCutsTheFrameAndIsWrittenInBlack) {
    auto panel = AComponent::create<PlainBox>();
    panel->setName("Window Size");
    auto border = TitledBorder::create();
    auto context = std::make_shared<RecordingDrawContext>();
    border->paintBorder(panel, context, Rectangle(0, 0, 300, 200));
    const auto& calls = context->getCalls();
    // Title bounds in the recording context's metrics: font size 12, 0.5 em per character.
    const int save = context->indexOf("save()");
    ASSERT_GE(save, 0);
    EXPECT_EQ(calls[save + 1], "rect(Rectangle(Point2D(0, 0), Point2D(300, 200)))");
    EXPECT_EQ(calls[save + 2], "rect(Rectangle(Point2D(10, -1.6), Point2D(76, 10.4)))");
    EXPECT_EQ(calls[save + 3], "setFillRule(1)");
    EXPECT_EQ(calls[save + 4], "clip()");
    EXPECT_GE(context->indexOf("roundedRect(Rectangle(Point2D(3.5, 3.5), Point2D(296.5, 196.5)), 0)", save), 0);
    const int restore = context->indexOf("restore()", save);
    ASSERT_GT(restore, save);
    EXPECT_EQ(std::vector<std::string>(calls.begin() + restore + 1, calls.end()),
              (std::vector<std::string>{"moveTo(Point2D(10, 8))", "textPath(Window Size)",
                                        "setFillColor(ColorRGBA(0, 0, 0, 1))", "fill()"}));
    EXPECT_EQ(context->getFillRule(), FILL_RULE_WINDING);  // undone by the restore
    EXPECT_EQ(border->getBorderInsets(panel), Rectangle(15, 15, 0, 0));
    EXPECT_TRUE(border->isBorderOpaque());
}

TEST(TitledBorderTest, ATitleThatDoesNotFitLeavesOnlyTheInnerBorder) {
    auto panel = AComponent::create<PlainBox>();
    panel->setName("A rather long title");
    auto border = TitledBorder::create();
    auto context = std::make_shared<RecordingDrawContext>();
    border->paintBorder(panel, context, Rectangle(0, 0, 60, 100));
    EXPECT_EQ(context->indexOf("save()"), -1);
    EXPECT_EQ(context->indexOf("textPath("), -1);
    EXPECT_EQ(context->callsNamed("roundedRect"),
              (std::vector<std::string>{"roundedRect(Rectangle(Point2D(1, 1), Point2D(59, 99)), 0)"}));
}

TEST(TitledBorderTest, AnEmptyInnerBorderIsReplacedByASolidOne) {
    auto border = TitledBorder::create();
    border->setBorder(nullptr);
    auto inner = border->getBorder();
    EXPECT_NE(std::dynamic_pointer_cast<SolidBorder>(inner), nullptr);
    EXPECT_EQ(border->getBorder(), inner);
    EXPECT_EQ(border->getTitle(nullptr), "");
    auto context = std::make_shared<RecordingDrawContext>();
    border->paintBorder(nullptr, context, Rectangle(0, 0, 100, 100));
    EXPECT_GE(context->indexOf("roundedRect(Rectangle(Point2D(3.5, 3.5), Point2D(96.5, 96.5)), 0)"), 0);
    EXPECT_GE(context->indexOf("textPath()"), 0);
}

TEST(TitledBorderTest, PixelsOfTheTitleGap) {
    auto panel = AComponent::create<PlainBox>();
    panel->setName("Window Size");
    tarsel::glint::testing::Canvas canvas(300, 200);
    TitledBorder::create()->paintBorder(panel, canvas.ctx, Rectangle(0, 0, 300, 200));
    // The frame's top edge runs along y = 2.5 .. 4.5; where the title stands it is cut.
    EXPECT_EQ(canvas.at(150, 3), tarsel::glint::testing::BLACK);        // right of the title: frame
    EXPECT_EQ(canvas.at(6, 100), tarsel::glint::testing::TRANSPARENT);  // inside the left edge (x 2.5 to 4.5)
    EXPECT_EQ(canvas.at(3, 100), tarsel::glint::testing::BLACK);
    EXPECT_EQ(canvas.at(296, 100), tarsel::glint::testing::BLACK);
    EXPECT_EQ(canvas.at(150, 196), tarsel::glint::testing::BLACK);
    int inkInTitleBand = 0;
    for (int x = 10; x < 60; ++x)
        for (int y = 0; y < 9; ++y)
            if (canvas.at(x, y).a > 0) ++inkInTitleBand;
    EXPECT_GT(inkInTitleBand, 20);  // the title's glyphs
    // Directly under the title's ink, the frame line is interrupted somewhere.
    int gaps = 0;
    for (int x = 12; x < 40; ++x)
        if (canvas.at(x, 3).a == 0) ++gaps;
    EXPECT_GT(gaps, 0);
}

}  // namespace
