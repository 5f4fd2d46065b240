// ctest-label: subsystem-14
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tarsel/glint/svg/graphicElements/Style.h"
#include "tarsel/glint/svg/testing/RecordingContext.h"

namespace {

using namespace tarsel::glint;
using tarsel::glint::svg::graphicElements::Style;
using tarsel::glint::svg::testing::RecordingContext;

// Checks how a Style keeps drawing properties, takes missing ones from another Style and replays
// them onto a context. Many tests set a few properties, pass the style to a RecordingContext and
// compare its log, which pins both which calls are made and their order. A property nobody set
// reads back as a sentinel (infinity for numbers, -1 for enumerations, a reserved name for the
// font family) and leads to no call. Paints are held through shared pointers, so an opacity
// written through one style shows in another that holds the same pattern.
constexpr double styleInf = std::numeric_limits<double>::infinity();

using Calls = std::vector<std::string>;

TEST(Style, DefaultStyleIntoContextMakesItsCallsInOrder) {
    const Style& def = Style::DEFAULT_STYLE();
    ASSERT_TRUE(def.getFillPattern());
    // The fill paint is shared: lower its opacity so that the call log shows setOpacity(1) on the
    // pattern before the context takes it.
    def.getFillPattern()->setOpacity(0.25);
    auto ctx = RecordingContext::create();
    def.intoContext(ctx);
    // A stroke width is passed on although the default style has no stroke paint. The two are
    // independent, which is why the context ends up filled but not stroked.
    EXPECT_EQ(ctx->calls, (Calls{"setFillPattern(1)", "setStrokeWidth(1)", "setFontFace(arial)", "setFontSize(11)",
                                 "setFontSlant(0)", "setFontWeight(0)"}));
    EXPECT_TRUE(ctx->isFilled());
    EXPECT_FALSE(ctx->isStroked());
    EXPECT_EQ(ctx->getFillColor(), ColorRGBA(0, 0, 0, 1));
    EXPECT_EQ(ctx->getCurrentFont(), Font("arial", 11, Font::SLANT_NORMAL, Font::WEIGHT_NORMAL));
    // Made once: the same object every time.
    EXPECT_EQ(&Style::DEFAULT_STYLE(), &def);
}

TEST(Style, NullStyleMakesNoCallAndIsShared) {
    auto ctx = RecordingContext::create();
    Style().intoContext(ctx);
    Style::getNullStyle().intoContext(ctx);
    EXPECT_TRUE(ctx->calls.empty());
    EXPECT_EQ(&Style::getNullStyle(), &Style::getNullStyle());
    const Font f = Style().getFont();
    // These are the sentinels for "not set". A caller of getFont() must expect them, since an
    // empty style still returns a Font.
    EXPECT_EQ(f.family, "undefined-glint-font");
    EXPECT_EQ(f.size, styleInf);
    EXPECT_EQ(static_cast<int>(f.slant), -1);
    EXPECT_EQ(static_cast<int>(f.weight), -1);
}

TEST(Style, EveryPropertyInItsOrder) {
    Style s;
    s.setStrokeColor(ColorRGBA(0, 0, 1, 1));
    s.setStrokeOpacity(0.5);
    s.setFillColor(ColorRGBA(1, 0, 0, 1));
    s.setFillOpacity(0.75);
    s.setStrokeWidth(3);
    s.setDash(std::make_shared<Dash>(std::vector<double>{2, 1}, 0.0));
    s.setFontFamily("serif");
    s.setFontSize(14);
    s.setFontSlant(Font::SLANT_ITALIC);
    s.setFontWeight(Font::WEIGHT_BOLD);
    s.setLineCap(IDrawContext::LINE_CAP_ROUND);
    s.setMiterLimit(7);
    s.setLineJoin(IDrawContext::LINE_JOIN_BEVEL);
    auto ctx = RecordingContext::create();
    s.intoContext(ctx);
    // Thirteen setters give eleven calls: the colour and the opacity of a paint merge into one,
    // with the opacity already on the pattern when the context receives it.
    EXPECT_EQ(ctx->calls, (Calls{"setStrokePattern(0.5)", "setFillPattern(0.75)", "setStrokeWidth(3)", "setDash(2)",
                                 "setFontFace(serif)", "setFontSize(14)", "setFontSlant(1)", "setFontWeight(1)",
                                 "setLineCap(1)", "setMiterLimit(7)", "setLineJoin(2)"}));
    EXPECT_EQ(ctx->getMiterLimit(), 7);
    EXPECT_EQ(ctx->getLineJoin(), IDrawContext::LINE_JOIN_BEVEL);
    EXPECT_EQ(s.getFont(), Font("serif", 14, Font::SLANT_ITALIC, Font::WEIGHT_BOLD));
}

TEST(Style, FillWithoutOpacityKeepsThePatternsOpacity) {
    Style s;
    s.setFillColor(ColorRGBA(0, 1, 0, 1));
    // The opacity goes straight to the pattern and the style's own fill opacity stays unset, so
    // intoContext must not overwrite 0.3 with a default of 1.
    s.getFillPattern()->setOpacity(0.3);
    auto ctx = RecordingContext::create();
    s.intoContext(ctx);
    EXPECT_DOUBLE_EQ(s.getFillPattern()->getOpacity(), 0.3);
    EXPECT_EQ(ctx->calls, (Calls{"setFillPattern(0.3)"}));
}

TEST(Style, NoneStrokeLeavesFillAndDoesNotStroke) {
    Style s;
    s.setFillColor(ColorRGBA(1, 0, 0, 1));
    auto fill = s.getFillPattern();
    s.setStrokeColor(NULL_COLOR);
    EXPECT_EQ(s.getFillPattern(), fill);
    ASSERT_TRUE(std::dynamic_pointer_cast<Style::NonePattern>(s.getStrokePattern()));
    auto ctx = RecordingContext::create();
    // The context starts out stroked, so the check after intoContext shows that a none paint
    // actively switches stroking off instead of merely adding nothing.
    ctx->setStrokeColor(ColorRGBA(0, 0, 0, 1));
    ASSERT_TRUE(ctx->isStroked());
    s.intoContext(ctx);
    EXPECT_FALSE(ctx->isStroked());
    EXPECT_TRUE(ctx->isFilled());
}

TEST(Style, NoneFillWithOpacityStillDoesNotFill) {
    Style s;
    s.setFillColor(NULL_COLOR);
    s.setFillOpacity(0.5);
    auto ctx = RecordingContext::create();
    ctx->setFillColor(ColorRGBA(0, 0, 0, 1));
    s.intoContext(ctx);
    EXPECT_FALSE(ctx->isFilled());
    // A none pattern ignores the 0.5 that the style applies to it and stays at 0.
    EXPECT_EQ(s.getFillPattern()->getOpacity(), 0.0);
}

TEST(Style, UnsetColourGivesASolidPaint) {
    Style s;
    // UNSET_COLOR is not NULL_COLOR: it still makes an ordinary solid pattern, while NULL_COLOR
    // makes a NonePattern.
    s.setFillColor(UNSET_COLOR);
    ASSERT_TRUE(s.getFillPattern());
    EXPECT_FALSE(std::dynamic_pointer_cast<Style::NonePattern>(s.getFillPattern()));
    EXPECT_TRUE(std::dynamic_pointer_cast<ISolidPattern>(s.getFillPattern()));
    // Each none is a pattern of its own.
    Style a, b;
    a.setFillColor(NULL_COLOR);
    b.setFillColor(NULL_COLOR);
    EXPECT_NE(a.getFillPattern(), b.getFillPattern());
}

TEST(Style, NonePatternAnswers) {
    Style::NonePattern p;
    // The setters of a none pattern have no effect, so its getters give the same fixed answers
    // whatever was set before.
    p.setOpacity(1.0);
    EXPECT_EQ(p.getOpacity(), 0.0);
    p.setExtend(IPattern::EXTEND_REPEAT);
    EXPECT_EQ(p.getExtend(), IPattern::EXTEND_NONE);
    p.setMatrix(tarsel::math::translate2D(1, 2));
    const auto m = p.getMatrix();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(m(r, c), styleInf);
    EXPECT_EQ(p.getColor(), NULL_COLOR);
    EXPECT_EQ(p.getBoundingBox(), Rectangle::unset());
}

TEST(Style, FillUnsetFromKeepsWhatIsSet) {
    Style mine;
    mine.setStrokeWidth(2);
    Style other;
    other.setStrokeWidth(5);
    other.setFillColor(ColorRGBA(1, 0, 0, 1));
    other.setLineJoin(IDrawContext::LINE_JOIN_ROUND);
    other.setDash(std::make_shared<Dash>(std::vector<double>{1}, 0.0));
    // The width 2 wins over 5 because it was set already. The paint and the dash are taken over as
    // the same objects, not as copies.
    mine.fillUnsetFrom(other);
    EXPECT_EQ(mine.getStrokeWidth(), 2);
    EXPECT_EQ(mine.getFillPattern(), other.getFillPattern());
    EXPECT_EQ(mine.getDash(), other.getDash());
    EXPECT_EQ(mine.getLineJoin(), IDrawContext::LINE_JOIN_ROUND);
    // A property that neither style sets keeps its sentinel after the merge.
    EXPECT_EQ(static_cast<int>(mine.getLineCap()), -1);
    EXPECT_EQ(mine.getMiterLimit(), styleInf);
}

TEST(Style, ExplicitUndefinedFamilyCountsAsUnset) {
    Style s;
    s.setFontFamily("undefined-glint-font");
    auto ctx = RecordingContext::create();
    s.intoContext(ctx);
    EXPECT_TRUE(ctx->calls.empty());
    Style other;
    other.setFontFamily("mono");
    s.fillUnsetFrom(other);
    EXPECT_EQ(s.getFontFamily(), "mono");
}

TEST(Style, NaNCountsAsSet) {
    Style s;
    // NaN is different from the infinity that marks an unset number, so it counts as a value and
    // the 4 does not replace it.
    s.setMiterLimit(std::nan(""));
    Style other;
    other.setMiterLimit(4);
    s.fillUnsetFrom(other);
    EXPECT_TRUE(std::isnan(s.getMiterLimit()));
}

TEST(Style, CopiesShareTheirPaints) {
    Style a;
    a.setFillColor(ColorRGBA(1, 1, 0, 1));
    a.setFillOpacity(0.2);
    Style b = a;
    EXPECT_EQ(b.getFillPattern(), a.getFillPattern());
    // Copying a style copies the pointer to its pattern. Once b has gone into a context, its 0.9
    // is on the pattern that a holds too, in place of a's 0.2.
    b.setFillOpacity(0.9);
    b.intoContext(RecordingContext::create());
    EXPECT_DOUBLE_EQ(a.getFillPattern()->getOpacity(), 0.9);
}

}  // namespace
