// ctest-label: subsystem-13
#include <gtest/gtest.h>

#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/components/Label.h"
#include "tarsel/glint/components/ui/basic/BasicLabelUI.h"
#include "tarsel/glint/testing/PixelHelpers.h"
#include "tarsel/glint/testing/RecordingDrawContext.h"

namespace {

using namespace tarsel::glint;
using namespace tarsel::glint::components;
using tarsel::glint::components::ui::basic::BasicLabelUI;
using tarsel::glint::testing::RecordingDrawContext;

struct Measure {
    double ascent;
    double textWidth;
    double line;  // ascent and descent
};

Measure measure(const Font& font, const std::string& text) {
    auto context = CairoGlintFactory::getInstance().createContext();
    context->setFont(font);
    return {context->getFontAscent(), context->textBounds(text).width,
            context->getFontAscent() + context->getFontDescent()};
}

class Plain : public AComponent {};

TEST(BasicLabelUITest, SizesComeFromTheTextAndTheFontsLine) {
    BasicLabelUI ui;
    auto label = Label::create();
    const Measure empty = measure(label->getFont(), "");
    EXPECT_GT(empty.line, empty.ascent);
    EXPECT_EQ(ui.getMinimumSize(label), Dimension(0, empty.line));
    EXPECT_EQ(ui.getPreferredSize(label), Dimension(25.5, empty.line + 25.5));
    EXPECT_EQ(ui.getMaximumSize(label), ui.getPreferredSize(label));

    label->setText("Hello");
    label->setFont(Font("arial", 20, Font::SLANT_NORMAL, Font::WEIGHT_NORMAL));
    const Measure hello = measure(label->getFont(), "Hello");
    EXPECT_GT(hello.textWidth, 0);
    EXPECT_EQ(ui.getMinimumSize(label), Dimension(hello.textWidth, hello.line));
    label->setIcon(CairoGlintFactory::getInstance().createImageSurface(4, 9));
    EXPECT_EQ(ui.getMinimumSize(label), Dimension(hello.ascent + hello.textWidth + 25.5, hello.line));
    EXPECT_EQ(ui.getPreferredSize(label).width, hello.ascent + hello.textWidth + 51);
    // The line holds the font's descenders whatever the text: one height for every text.
    label->setText("gjpqy");
    EXPECT_EQ(ui.getMinimumSize(label).height, hello.line);
}

TEST(BasicLabelUITest, AnyOtherComponentMeasuresNothing) {
    BasicLabelUI ui;
    auto plain = AComponent::create<Plain>();
    EXPECT_EQ(ui.getMinimumSize(plain), Dimension(0, 0));
    EXPECT_EQ(ui.getPreferredSize(plain), Dimension(25.5, 25.5));
    EXPECT_EQ(ui.getMaximumSize(plain), Dimension(25.5, 25.5));
    auto context = std::make_shared<RecordingDrawContext>();
    ui.paint(context, plain);
    EXPECT_TRUE(context->getCalls().empty());
}

TEST(BasicLabelUITest, TheIconIsDrawnDirectlyLeftOfTheTextAndTheRowCentred) {
    BasicLabelUI ui;
    auto label = Label::create();
    label->setText("abc");
    label->setBounds(0, 0, 100, 40);
    label->setIcon(CairoGlintFactory::getInstance().createImageSurface(10, 20));
    auto context = std::make_shared<RecordingDrawContext>();
    ui.paint(context, label);
    // The recording context measures 0.5 em per character, an ascent of 0.8 em and a descent of
    // 0.2 em: with the font size 11 the line is 11 high, the text 16.5 wide and the icon an 8.8
    // square at the line's top.
    const auto& calls = context->getCalls();
    ASSERT_GE(calls.size(), 9u);
    EXPECT_EQ(calls[0], "setFont(arial, 11, 0, 0)");
    EXPECT_EQ(calls[1], "setFillColor(ColorRGBA(0, 0, 0, 1))");
    EXPECT_EQ(calls[2], "save()");
    EXPECT_EQ(calls[3], "translate(Point2D(0, 14.5))");  // (40 - 11) / 2
    EXPECT_EQ(calls[4], "scale(Point2D(0.88, 0.44))");
    EXPECT_EQ(calls[5], "drawSurface(surface, 1)");
    EXPECT_EQ(calls[6], "restore()");
    EXPECT_EQ(calls[7], "moveTo(Point2D(8.8, 23.3))");  // right after the icon, baseline one ascent down
    EXPECT_EQ(calls[8], "textPath(abc)");
    EXPECT_EQ(calls[9], "fill()");
    EXPECT_EQ(context->getSaveDepth(), 0);
}

TEST(BasicLabelUITest, TheTextInkLiesAtTheLeftAndCentredVertically) {
    BasicLabelUI ui;
    auto label = Label::create();
    label->setText("MMMM");
    label->setFont(Font("arial", 16, Font::SLANT_NORMAL, Font::WEIGHT_NORMAL));
    label->setBounds(0, 0, 200, 60);
    tarsel::glint::testing::Canvas canvas(200, 60);
    ui.paint(canvas.ctx, label);
    int top = 60, bottom = -1, left = 200, right = -1;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 200; ++x)
            if (canvas.at(x, y).a > 128) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                left = std::min(left, x);
                right = std::max(right, x);
            }
    ASSERT_GE(bottom, 0) << "no ink";
    EXPECT_LT(left, 4);
    EXPECT_LT(right, 100);
    // The line is centred on the label's height: capitals lie within a pixel or two of the middle.
    EXPECT_NEAR((top + bottom + 1) / 2.0, 30.0, 2.0);
    EXPECT_EQ(canvas.at(left + 1, (top + bottom) / 2).r, 0);  // black ink
}

TEST(BasicLabelUITest, TextThatIsNotValidUtf8DrawsWithReplacementCharacters) {
    BasicLabelUI ui;
    auto label = Label::create();
    label->setText(std::string("ok\xff\xfe"));
    label->setBounds(0, 0, 120, 30);
    tarsel::glint::testing::Canvas canvas(120, 30);
    ui.paint(canvas.ctx, label);
    EXPECT_GT(canvas.inkedPixels(), 0);
    // The context still draws afterwards.
    canvas.ctx->setFillColor(ColorRGBA(1, 0, 0, 1));
    canvas.ctx->rect(Rectangle(110, 0, 10, 10));
    canvas.ctx->fill();
    EXPECT_EQ(canvas.at(115, 5), tarsel::glint::testing::RED);
}

}  // namespace
