// ctest-label: subsystem-9
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "tarsel/glint/Graphics.h"
#include "tarsel/glint/testing/PixelHelpers.h"

namespace {

using namespace tarsel::glint;
using namespace tarsel::glint::testing;
using tarsel::math::Matrix3;
using tarsel::math::rotate2D;

IGlintFactory& factory() { return CairoGlintFactory::getInstance(); }

void fillRect(IDrawContext& ctx, const Rectangle& r) {
    ctx.rect(r);
    ctx.fill();
}

TEST(DrawContext, FreshContextState) {
    Canvas c(4, 4);
    EXPECT_EQ(c.ctx->getCurrentFont(), Font("arial", 11.0, Font::SLANT_NORMAL, Font::WEIGHT_NORMAL));
    EXPECT_FALSE(c.ctx->isFilled());
    EXPECT_FALSE(c.ctx->isStroked());
    EXPECT_EQ(c.ctx->getFillColor(), ColorRGBA(0, 0, 0, 1));
    EXPECT_EQ(c.ctx->getStrokeColor(), ColorRGBA(0, 0, 0, 1));
    EXPECT_FALSE(c.ctx->getDash());
    EXPECT_EQ(c.ctx->getCurrentPoint(), Point2D(0, 0));
    EXPECT_FALSE(c.ctx->hasCurrentPoint());
    EXPECT_EQ(c.ctx->getSurface(), std::static_pointer_cast<ISurface>(c.image));
}

TEST(DrawContext, FillAndStrokePaintsAreSeparate) {
    Canvas c(20, 20);
    c.ctx->setFillColor(ColorRGBA(1, 0, 0, 1));
    c.ctx->setStrokeColor(ColorRGBA(0, 0, 1, 1));
    c.ctx->setStrokeWidth(2);
    c.ctx->rect(Rectangle(4, 4, 12, 12));
    c.ctx->fillPreserve();
    c.ctx->stroke();
    EXPECT_EQ(c.at(10, 10), RED);
    EXPECT_EQ(c.at(4, 10), BLUE);
    EXPECT_EQ(c.at(3, 10), BLUE);
    EXPECT_EQ(c.at(1, 1), TRANSPARENT);
    EXPECT_FALSE(c.ctx->hasCurrentPoint());  // the stroke consumed the path
    // Back to filling: the fill paint is applied again after the stroke.
    fillRect(*c.ctx, Rectangle(0, 0, 2, 2));
    EXPECT_EQ(c.at(0, 0), RED);
}

TEST(DrawContext, ColourChangeBetweenFillsIsApplied) {
    Canvas c(4, 1);
    c.ctx->setFillColor(ColorRGBA(1, 0, 0, 1));
    fillRect(*c.ctx, Rectangle(0, 0, 1, 1));
    fillRect(*c.ctx, Rectangle(1, 0, 1, 1));
    c.ctx->setFillColor(ColorRGBA(0, 1, 0, 1));
    fillRect(*c.ctx, Rectangle(2, 0, 1, 1));
    EXPECT_EQ(c.at(0, 0), RED);
    EXPECT_EQ(c.at(1, 0), RED);
    EXPECT_EQ(c.at(2, 0), GREEN);
}

TEST(DrawContext, FilledAndStrokedFollowThePaintsOpacity) {
    Canvas c(4, 4);
    c.ctx->setFillColor(ColorRGBA(1, 0, 0, 0));
    EXPECT_TRUE(c.ctx->isFilled());  // the colour's alpha is not the paint's opacity
    c.ctx->setFillColor(NULL_COLOR);
    EXPECT_TRUE(c.ctx->isFilled());  // no colour means anything special here
    fillRect(*c.ctx, Rectangle(0, 0, 4, 4));
    EXPECT_EQ(c.at(1, 1), TRANSPARENT);  // cairo clamps -1 to 0
    auto p = factory().createSolidPattern(ColorRGBA(1, 0, 0, 1));
    p->setOpacity(0);
    c.ctx->setFillPattern(p);
    c.ctx->setStrokePattern(p);
    EXPECT_FALSE(c.ctx->isFilled());
    EXPECT_FALSE(c.ctx->isStroked());
    c.ctx->setFillPattern(nullptr);
    EXPECT_FALSE(c.ctx->isFilled());
}

TEST(DrawContext, ForeignPatternsCountAsNoPaint) {
    struct Foreign : ISolidPattern {
        void setOpacity(const double&) override {}
        double getOpacity() const override { return 1; }
        void setMatrix(const Matrix3&) override {}
        Matrix3 getMatrix() const override { return Matrix3(); }
        void setExtend(Extend) override {}
        Extend getExtend() const override { return EXTEND_NONE; }
        ColorRGBA getColor() const override { return {1, 0, 0, 1}; }
        ColorRGBA getSolidColor() const override { return {1, 0, 0, 1}; }
    };
    Canvas c(4, 4);
    c.ctx->setFillPattern(std::make_shared<Foreign>());
    EXPECT_FALSE(c.ctx->isFilled());
    EXPECT_EQ(c.ctx->getFillColor(), ColorRGBA(0, 0, 0, 1));
}

TEST(DrawContext, FillWithoutPaintUsesCairosSourceAndFillPreserveDoesNothing) {
    Canvas c(10, 10);
    c.ctx->setStrokeColor(ColorRGBA(0, 0, 1, 1));
    c.ctx->moveTo(Point2D(0, 5));
    c.ctx->lineTo(Point2D(10, 5));
    c.ctx->stroke();
    c.ctx->rect(Rectangle(0, 0, 2, 2));
    c.ctx->fillPreserve();  // no fill paint: nothing, the path stays
    EXPECT_EQ(c.at(1, 1), TRANSPARENT);
    EXPECT_TRUE(c.ctx->hasCurrentPoint());
    c.ctx->fill();  // the source is still the stroke paint
    EXPECT_EQ(c.at(1, 1), BLUE);
}

// A colour set again keeps the context's own pattern of it; a pattern of the caller's with the
// same colour is never taken for one, since the caller may change it afterwards.
TEST(DrawContext, AColourSetAgainPaintsAsBeforeAndAForeignPatternIsNeverKept) {
    Canvas c(4, 1);
    c.ctx->setFillColor(ColorRGBA(1, 0, 0, 1));
    fillRect(*c.ctx, Rectangle(0, 0, 1, 1));
    c.ctx->setFillColor(ColorRGBA(1, 0, 0, 1));
    fillRect(*c.ctx, Rectangle(1, 0, 1, 1));
    auto foreign = factory().createSolidPattern(ColorRGBA(0, 1, 0, 1));
    c.ctx->setFillPattern(foreign);
    c.ctx->setFillColor(ColorRGBA(0, 1, 0, 1));
    foreign->setOpacity(0.0);  // the caller's pattern changes: the context paints its own colour
    fillRect(*c.ctx, Rectangle(2, 0, 1, 1));
    c.ctx->save();
    c.ctx->setFillPattern(foreign);
    c.ctx->restore();
    c.ctx->setFillColor(ColorRGBA(0, 1, 0, 1));  // the own green again, after a restore
    fillRect(*c.ctx, Rectangle(3, 0, 1, 1));
    EXPECT_EQ(c.at(0, 0), RED);
    EXPECT_EQ(c.at(1, 0), RED);
    EXPECT_EQ(c.at(2, 0), GREEN);
    EXPECT_EQ(c.at(3, 0), GREEN);
}

// The font set again is the one cairo measures with, also after a restore brought back another.
TEST(DrawContext, AFontSetAgainAfterARestoreIsTheOneMeasured) {
    Canvas c(4, 1);
    const Font large("serif", 30, Font::SLANT_NORMAL, Font::WEIGHT_NORMAL);
    const Font small("serif", 10, Font::SLANT_NORMAL, Font::WEIGHT_NORMAL);
    c.ctx->setFont(small);
    const double smallWidth = c.ctx->textExtents("MMM").width;
    c.ctx->save();
    c.ctx->setFont(large);
    const double largeWidth = c.ctx->textExtents("MMM").width;
    c.ctx->setFont(large);
    EXPECT_EQ(c.ctx->textExtents("MMM").width, largeWidth);
    c.ctx->restore();
    c.ctx->setFont(small);
    EXPECT_EQ(c.ctx->getCurrentFont(), small);
    EXPECT_EQ(c.ctx->textExtents("MMM").width, smallWidth);
    EXPECT_GT(largeWidth, 2 * smallWidth);
}

TEST(DrawContext, SaveAndRestoreBringBackPaintsFontAndDash) {
    Canvas c(4, 1);
    auto earlierDash = std::make_shared<Dash>(std::vector<double>{2, 1}, 0);
    c.ctx->setFillColor(ColorRGBA(0, 1, 0, 1));
    c.ctx->setDash(earlierDash);
    c.ctx->save();
    c.ctx->setFillColor(ColorRGBA(1, 0, 0, 1));
    c.ctx->setDash(std::make_shared<Dash>(std::vector<double>{5, 5}, 1));
    c.ctx->setFont(Font("serif", 20, Font::SLANT_ITALIC, Font::WEIGHT_BOLD));
    c.ctx->setStrokeWidth(7);
    fillRect(*c.ctx, Rectangle(0, 0, 1, 1));
    c.ctx->restore();
    EXPECT_EQ(c.ctx->getFillColor(), ColorRGBA(0, 1, 0, 1));
    EXPECT_EQ(c.ctx->getDash(), earlierDash);
    EXPECT_EQ(c.ctx->getCurrentFont(), Font());
    EXPECT_EQ(c.ctx->getStrokeWidth(), 2.0);
    fillRect(*c.ctx, Rectangle(1, 0, 1, 1));
    EXPECT_EQ(c.at(0, 0), RED);
    EXPECT_EQ(c.at(1, 0), GREEN);  // the restored paint is applied again
}

TEST(DrawContext, RestoreWithoutSaveBreaksTheContextForGood) {
    Canvas c(4, 4);
    try {
        c.ctx->restore();
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "cairo_restore() without matching cairo_save()");
    }
    EXPECT_THROW(c.ctx->save(), std::runtime_error);
    EXPECT_THROW(fillRect(*c.ctx, Rectangle(0, 0, 1, 1)), std::runtime_error);
}

TEST(DrawContext, InvalidUtf8TextIsRepairedAndTheContextKeepsDrawing) {
    Canvas c(60, 30);
    c.ctx->setFillColor(ColorRGBA(0, 0, 0, 1));
    const std::string bad = "Plug\xff\xfein";
    const TextExtents e = c.ctx->textExtents(bad);
    EXPECT_GT(e.width, 0);
    const TextExtents repaired = c.ctx->textExtents("Plug\xEF\xBF\xBD\xEF\xBF\xBDin");
    EXPECT_EQ(e.width, repaired.width);
    c.ctx->moveTo(Point2D(2, 20));
    c.ctx->textPath(bad);
    c.ctx->fill();
    EXPECT_GT(c.inkedPixels(), 20);
    c.ctx->setFontFace(
        "Bad\xc0\xaf"
        "Family");
    fillRect(*c.ctx, Rectangle(58, 0, 2, 2));
    EXPECT_EQ(c.at(59, 1), BLACK);
}

TEST(DrawContext, TextMeasuresGrowWithTextAndSize) {
    Canvas c(4, 4);
    const double w1 = c.ctx->textExtents("W").width;
    const double w2 = c.ctx->textExtents("WW").width;
    EXPECT_GT(w2, 1.8 * w1);
    const double ascent11 = c.ctx->getFontAscent();
    const double height11 = c.ctx->textExtents("Hg").height;
    c.ctx->setFontSize(22);
    EXPECT_NEAR(c.ctx->getFontAscent() / ascent11, 2.0, 0.1);
    EXPECT_NEAR(c.ctx->textExtents("Hg").height / height11, 2.0, 0.2);
    c.ctx->setFontWeight(Font::WEIGHT_BOLD);
    EXPECT_EQ(c.ctx->getCurrentFont().weight, Font::WEIGHT_BOLD);
    EXPECT_EQ(c.ctx->getCurrentFont().size, 22);
    // textBounds places the ink box at the current point.
    c.ctx->moveTo(Point2D(10, 50));
    const Rectangle b = c.ctx->textBounds("Hg");
    const TextExtents e = c.ctx->textExtents("Hg");
    EXPECT_EQ(b, Rectangle(10 + e.xBearing, 50 + e.yBearing, e.width, e.height));
    EXPECT_LT(b.y, 50);
    EXPECT_GT(b.y + b.height, 50);  // the g descends below the baseline
}

// FreeType refuses glyphs of 65536 pixels per em and more; cairo then breaks the context for
// good (and 1.16 leaks its new font's glyph table for each size refused, the leak an address-
// sanitizer run of the style-sheet fuzzer reported). Such text is neither drawn nor measured,
// whether the size comes from the font or from the transformation, and drawing goes on.
TEST(DrawContext, TextTooLargeForFreeTypeIsNotDrawnAndTheContextDrawsOn) {
    struct Case {
        double fontSize;
        double scale;
    };
    for (const Case k : {Case{65536, 1}, Case{1e5, 1}, Case{-1e5, 1}, Case{1e9, 1}, Case{1e30, 1}, Case{12, 1e4}}) {
        Canvas c(60, 40);
        c.ctx->setFillColor(ColorRGBA(0, 0, 0, 1));
        c.ctx->save();
        c.ctx->scale(Point2D(k.scale, k.scale));
        c.ctx->setFontSize(k.fontSize);
        c.ctx->moveTo(Point2D(0, 0));
        c.ctx->textPath("Hi");
        c.ctx->fill();
        EXPECT_EQ(c.ctx->textExtents("Hi").width, 0.0) << k.fontSize << " x " << k.scale;
        EXPECT_EQ(c.ctx->getFontAscent(), 0.0) << k.fontSize << " x " << k.scale;
        c.ctx->restore();
        EXPECT_EQ(c.inkedPixels(), 0) << k.fontSize << " x " << k.scale;
        // The context is still whole: ordinary text draws.
        c.ctx->setFontSize(11);
        c.ctx->moveTo(Point2D(5, 30));
        c.ctx->textPath("Hi");
        c.ctx->fill();
        EXPECT_GT(c.inkedPixels(), 10) << k.fontSize << " x " << k.scale;
    }
    // Well below the limit (the Frobenius norm of a scale of 20000 is 28284), text is measured.
    Canvas big(60, 40);
    big.ctx->setFillColor(ColorRGBA(0, 0, 0, 1));
    big.ctx->setFontSize(20000);
    EXPECT_GT(big.ctx->getFontAscent(), 1000.0);
}

TEST(DrawContext, DrawSurfaceKeepsThePaintsAndThePath) {
    Canvas src(4, 4);
    src.ctx->setFillColor(ColorRGBA(0, 1, 0, 1));
    fillRect(*src.ctx, Rectangle(0, 0, 4, 4));

    Canvas c(8, 8);
    auto gradient = factory().createLinearPattern(Point2D(0, 0), Point2D(8, 0));
    gradient->addColorStop(ColorRGBA(1, 0, 0, 1), 0);
    gradient->addColorStop(ColorRGBA(1, 0, 0, 1), 1);
    c.ctx->setFillPattern(gradient);
    fillRect(*c.ctx, Rectangle(6, 6, 2, 2));  // the gradient is now cairo's source
    c.ctx->moveTo(Point2D(1, 1));
    c.ctx->drawSurface(src.image, 1.0);
    EXPECT_EQ(c.at(2, 2), GREEN);
    EXPECT_TRUE(c.ctx->hasCurrentPoint());  // the path is not used
    EXPECT_TRUE(c.ctx->isFilled());
    EXPECT_EQ(c.ctx->getFillColor(), ColorRGBA(0, 0, 0, 1));  // still the gradient: no solid colour
    c.ctx->newSubPath();
    fillRect(*c.ctx, Rectangle(0, 0, 1, 1));  // paints with the gradient, not with the image
    EXPECT_EQ(c.at(0, 0), RED);

    Canvas half(8, 8);
    half.ctx->drawSurface(src.image, 0.5);
    EXPECT_NEAR(half.at(1, 1).a, 128, 1);
    EXPECT_FALSE(half.ctx->isFilled());   // no paint appears out of nowhere
    half.ctx->drawSurface(nullptr, 1.0);  // nothing
}

TEST(DrawContext, DrawSurfaceFromARecording) {
    auto recording = factory().createContext();
    recording->setFillColor(ColorRGBA(0, 0, 1, 1));
    fillRect(*recording, Rectangle(2, 2, 3, 3));
    Canvas c(8, 8);
    c.ctx->drawSurface(recording->getSurface(), 1.0);
    EXPECT_EQ(c.at(3, 3), BLUE);
    EXPECT_EQ(c.at(6, 6), TRANSPARENT);
}

TEST(DrawContext, ClippingLimitsPaint) {
    Canvas c(10, 10);
    c.ctx->clip(Rectangle(2, 2, 4, 4));
    EXPECT_EQ(c.ctx->clipExtents(), Rectangle(2, 2, 4, 4));
    c.ctx->setFillColor(ColorRGBA(1, 0, 0, 1));
    fillRect(*c.ctx, Rectangle(0, 0, 10, 10));
    EXPECT_EQ(c.at(3, 3), RED);
    EXPECT_EQ(c.at(7, 7), TRANSPARENT);
    EXPECT_EQ(c.inkedPixels(), 16);
    c.ctx->resetClip();
    EXPECT_EQ(c.ctx->clipExtents(), Rectangle(0, 0, 10, 10));
}

TEST(DrawContext, ClipRectNarrowsToTheOverlap) {
    const struct {
        Rectangle r;
        int inked;
    } cases[] = {
        {{3, 3, 2, 2}, 4},    // inside the clip
        {{0, 0, 4, 4}, 4},    // over the clip's edge: (2, 2)..(4, 4)
        {{20, 20, 5, 5}, 0},  // outside: nothing at all
        {{6, 2, 10, 10}, 0},  // touching edge only
    };
    for (const auto& k : cases) {
        Canvas c(10, 10);
        c.ctx->clip(Rectangle(2, 2, 4, 4));
        clipRect(c.ctx, k.r);
        c.ctx->setFillColor(ColorRGBA(1, 0, 0, 1));
        fillRect(*c.ctx, Rectangle(0, 0, 10, 10));
        EXPECT_EQ(c.inkedPixels(), k.inked) << k.r;
    }
    // On an unbounded recording surface the rectangle itself is the clip.
    auto rec = factory().createContext();
    clipRect(rec, Rectangle(1, 2, 3, 4));
    EXPECT_EQ(rec->clipExtents(), Rectangle(1, 2, 3, 4));
}

TEST(DrawContext, CopyToPaintsTheWholeSurfaceAndKeepsTheDestinationsPaint) {
    Canvas src(4, 4);
    src.ctx->setFillColor(ColorRGBA(1, 0, 0, 1));
    fillRect(*src.ctx, Rectangle(0, 0, 4, 4));
    Canvas dst(8, 8);
    dst.ctx->setFillColor(ColorRGBA(0, 0, 1, 1));
    fillRect(*dst.ctx, Rectangle(7, 7, 1, 1));  // blue is cairo's source now
    src.ctx->copyTo(dst.ctx);
    EXPECT_EQ(dst.at(2, 2), RED);
    EXPECT_EQ(dst.at(5, 5), TRANSPARENT);
    fillRect(*dst.ctx, Rectangle(6, 0, 1, 1));
    EXPECT_EQ(dst.at(6, 0), BLUE);  // not the copied surface
}

TEST(DrawContext, CopyAreaToReachesThroughDecoratorsAndKeepsThePath) {
    Canvas src(10, 10);
    src.ctx->setFillColor(ColorRGBA(0, 1, 0, 1));
    fillRect(*src.ctx, Rectangle(2, 2, 3, 3));
    Canvas dst(20, 20);
    auto decorated = std::make_shared<components::Graphics>(std::make_shared<components::Graphics>(dst.ctx));
    dst.ctx->moveTo(Point2D(1, 1));
    auto srcDecorated = std::make_shared<components::Graphics>(src.ctx);
    srcDecorated->copyAreaTo(decorated, Rectangle(2, 2, 3, 3), Point2D(10, 12));
    EXPECT_EQ(dst.at(10, 12), GREEN);
    EXPECT_EQ(dst.at(12, 14), GREEN);
    EXPECT_EQ(dst.at(13, 15), TRANSPARENT);
    EXPECT_EQ(dst.at(9, 12), TRANSPARENT);
    EXPECT_EQ(dst.at(3, 3), TRANSPARENT);
    EXPECT_EQ(dst.inkedPixels(), 9);
    EXPECT_EQ(dst.ctx->getCurrentPoint(), Point2D(1, 1));  // the destination's path is its own
    src.ctx->copyTo(decorated);
    EXPECT_EQ(dst.at(3, 3), GREEN);
}

TEST(DrawContext, CopyAreaWithinOneSurfaceHandlesOverlap) {
    // A row of 20 distinct pixels, then the first 15 moved right by 5 (scrolling).
    Canvas c(20, 1);
    for (int i = 0; i < 20; ++i) {
        c.ctx->setFillColor(ColorRGBA(i / 20.0, 0, 0, 1));
        fillRect(*c.ctx, Rectangle(i, 0, 1, 1));
    }
    std::vector<Pixel> before;
    for (int i = 0; i < 20; ++i) before.push_back(c.at(i, 0));
    components::Graphics g(c.ctx);
    g.copyArea(Rectangle(0, 0, 15, 1), Point2D(5, 0));
    for (int i = 5; i < 20; ++i) EXPECT_EQ(c.at(i, 0), before[i - 5]) << i;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(c.at(i, 0), before[i]) << i;
    // And back to the left.
    g.copyArea(Rectangle(5, 0, 15, 1), Point2D(-5, 0));
    for (int i = 0; i < 15; ++i) EXPECT_EQ(c.at(i, 0), before[i]) << i;
}

TEST(DrawContext, CopyAreaWithinOneSurfaceAtTheEdgesAndWithBadNumbers) {
    Canvas c(10, 10);
    c.ctx->setFillColor(ColorRGBA(0, 0, 1, 1));
    fillRect(*c.ctx, Rectangle(0, 0, 2, 2));
    components::Graphics g(c.ctx);
    // An area reaching far beyond the image (to (-5, -5) and a million to the right): only
    // what lies inside is read.
    g.copyArea(Rectangle(-5, -5, 1e6, 7), Point2D(5, 5));
    EXPECT_EQ(c.at(5, 5), BLUE);
    EXPECT_EQ(c.at(6, 6), BLUE);
    EXPECT_EQ(c.at(7, 7), TRANSPARENT);
    // Entirely outside: nothing.
    g.copyArea(Rectangle(50, 50, 5, 5), Point2D(-50, -50));
    EXPECT_EQ(c.inkedPixels(), 8);
    // Numbers that are not finite copy nothing and leave the context usable.
    EXPECT_NO_THROW(g.copyArea(Rectangle(NAN, 0, 2, 2), Point2D(1, 1)));
    EXPECT_NO_THROW(c.ctx->copyAreaTo(c.ctx, Rectangle(0, 0, 2, 2), Point2D(INFINITY, 1)));
    fillRect(*c.ctx, Rectangle(9, 9, 1, 1));
    EXPECT_EQ(c.at(9, 9), BLUE);
}

TEST(DrawContext, CopiesNeedACairoDestination) {
    struct Foreign : components::Graphics {
        using Graphics::Graphics;
    };
    Canvas a(2, 2);
    // A decorator chain that ends in a cairo context is fine; an empty destination is not.
    EXPECT_NO_THROW(a.ctx->copyTo(std::make_shared<Foreign>(Canvas(2, 2).ctx)));
    EXPECT_THROW(a.ctx->copyTo(nullptr), std::runtime_error);
    EXPECT_THROW(a.ctx->copyAreaTo(nullptr, Rectangle(0, 0, 1, 1), Point2D(0, 0)), std::runtime_error);
    try {
        a.ctx->clone(nullptr);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "CairoDrawContext::clone wrong DST type");
    }
}

TEST(DrawContext, CloneCopiesTheDrawingStateButNotTheMatrix) {
    Canvas src(20, 20);
    auto dash = std::make_shared<Dash>(std::vector<double>{3, 1}, 0.5);
    auto fillPaint = factory().createSolidPattern(ColorRGBA(1, 0, 0, 1));
    src.ctx->setFillPattern(fillPaint);
    src.ctx->setStrokeColor(ColorRGBA(0, 0, 1, 1));
    src.ctx->setStrokeWidth(3);
    src.ctx->setDash(dash);
    src.ctx->setLineCap(IDrawContext::LINE_CAP_ROUND);
    src.ctx->setLineJoin(IDrawContext::LINE_JOIN_BEVEL);
    src.ctx->setFillRule(FILL_RULE_EVEN_ODD);
    src.ctx->setMiterLimit(4);
    src.ctx->setFont(Font("serif", 17, Font::SLANT_OBLIQUE, Font::WEIGHT_BOLD));
    src.ctx->clip(Rectangle(2, 3, 10, 5));
    src.ctx->translate(Point2D(100, 100));  // after the clip: the extents move into the new space

    Canvas dst(20, 20);
    dst.ctx->translate(Point2D(1, 1));
    src.ctx->clone(std::make_shared<components::Graphics>(dst.ctx));
    EXPECT_EQ(dst.ctx->getFillColor(), ColorRGBA(1, 0, 0, 1));
    EXPECT_EQ(dst.ctx->getStrokeColor(), ColorRGBA(0, 0, 1, 1));
    EXPECT_EQ(dst.ctx->getStrokeWidth(), 3);
    EXPECT_EQ(dst.ctx->getDash(), dash);
    EXPECT_EQ(dst.ctx->getLineCap(), IDrawContext::LINE_CAP_ROUND);
    EXPECT_EQ(dst.ctx->getLineJoin(), IDrawContext::LINE_JOIN_BEVEL);
    EXPECT_EQ(dst.ctx->getFillRule(), FILL_RULE_EVEN_ODD);
    EXPECT_EQ(dst.ctx->getMiterLimit(), 4);
    EXPECT_EQ(dst.ctx->getCurrentFont(), Font("serif", 17, Font::SLANT_OBLIQUE, Font::WEIGHT_BOLD));
    Matrix3 m;
    dst.ctx->getMatrix(m);
    EXPECT_EQ(m(0, 2), 1);
    // The destination is clipped to the source's clip extents (-98, -97, 10, 5) in its own
    // space, which lies outside its surface: nothing is left.
    EXPECT_EQ(dst.ctx->clipExtents().width, 0);
    EXPECT_EQ(dst.ctx->clipExtents().height, 0);
    // The paints are the same objects: a change of the shared pattern shows in both.
    fillPaint->setOpacity(0);
    EXPECT_FALSE(dst.ctx->isFilled());
    EXPECT_FALSE(src.ctx->isFilled());
}

TEST(DrawContext, CloneClipsToTheSourceClipExtents) {
    Canvas src(20, 20);
    src.ctx->clip(Rectangle(2, 3, 10, 5));
    Canvas dst(20, 20);
    src.ctx->clone(dst.ctx);
    EXPECT_EQ(dst.ctx->clipExtents(), Rectangle(2, 3, 10, 5));
    // An unbounded recording context has nothing to clip to.
    auto rec = factory().createContext();
    Canvas dst2(20, 20);
    rec->clone(dst2.ctx);
    EXPECT_EQ(dst2.ctx->clipExtents(), Rectangle(0, 0, 20, 20));
}

TEST(DrawContext, DashesAndInvalidDashes) {
    Canvas c(20, 3);
    c.ctx->setStrokeColor(ColorRGBA(0, 0, 0, 1));
    c.ctx->setLineCap(IDrawContext::LINE_CAP_BUTT);
    auto dash = std::make_shared<Dash>(2);
    (*dash)[0] = 4;
    (*dash)[1] = 4;
    c.ctx->setDash(dash);
    c.ctx->moveTo(Point2D(0, 1.5));
    c.ctx->lineTo(Point2D(20, 1.5));
    c.ctx->stroke();
    EXPECT_EQ(c.at(1, 1), BLACK);
    EXPECT_EQ(c.at(5, 1), TRANSPARENT);
    EXPECT_EQ(c.at(9, 1), BLACK);

    c.ctx->disableDash();
    EXPECT_EQ(c.ctx->getDash(), dash);
    // cairo refuses these; they draw solid lines and leave the context usable.
    for (auto bad :
         {Dash(std::vector<double>{-1, 2}, 0), Dash(std::vector<double>{0, 0}, 0), Dash(std::vector<double>{NAN}, 0)}) {
        Canvas d(20, 3);
        auto badDash = std::make_shared<Dash>(bad);
        d.ctx->setStrokeColor(ColorRGBA(0, 0, 0, 1));
        EXPECT_NO_THROW(d.ctx->setDash(badDash));
        EXPECT_EQ(d.ctx->getDash(), badDash);
        d.ctx->moveTo(Point2D(0, 1.5));
        d.ctx->lineTo(Point2D(20, 1.5));
        EXPECT_NO_THROW(d.ctx->stroke());
        EXPECT_EQ(d.at(5, 1), BLACK);
    }
    c.ctx->setDash(nullptr);
    EXPECT_FALSE(c.ctx->getDash());
}

TEST(DrawContext, RelativeOperationsOnAnEmptyPathStartAtTheOrigin) {
    auto ctx = factory().createContext();
    ctx->relMoveTo(Point2D(5, 5));
    EXPECT_EQ(ctx->getCurrentPoint(), Point2D(5, 5));
    ctx->relLineTo(Point2D(1, 2));
    EXPECT_EQ(ctx->getCurrentPoint(), Point2D(6, 7));

    auto c2 = factory().createContext();
    c2->relCurveTo(Point2D(1, 1), Point2D(2, 2), Point2D(3, 4));
    EXPECT_EQ(c2->getCurrentPoint(), Point2D(3, 4));
    EXPECT_EQ(c2->pathExtents().x, 0);

    auto c3 = factory().createContext();
    c3->relQuadTo(Point2D(0, 8), Point2D(8, 8));
    EXPECT_EQ(c3->getCurrentPoint(), Point2D(8, 8));

    auto c4 = factory().createContext();
    c4->relLineTo(Point2D(3, 3));  // a line to the offset as an absolute point
    EXPECT_EQ(c4->getCurrentPoint(), Point2D(3, 3));
}

TEST(DrawContext, QuadToIsTheEquivalentCubic) {
    // cairo keeps path coordinates in 24.8 fixed point.
    auto ctx = factory().createContext();
    ctx->quadTo(Point2D(10, 0), Point2D(10, 10));  // starts at (0, 0) without a current point
    auto path = std::dynamic_pointer_cast<CairoPath>(ctx->copyPath());
    ASSERT_TRUE(path);
    const cairo_path_t* p = path->getCairoPath();
    ASSERT_EQ(p->num_data, 6);
    ASSERT_EQ(p->data[0].header.type, CAIRO_PATH_MOVE_TO);
    EXPECT_EQ(p->data[1].point.x, 0.0);
    EXPECT_EQ(p->data[1].point.y, 0.0);
    ASSERT_EQ(p->data[2].header.type, CAIRO_PATH_CURVE_TO);
    EXPECT_NEAR(p->data[3].point.x, 20.0 / 3.0, 1.0 / 256);
    EXPECT_NEAR(p->data[3].point.y, 0.0, 1.0 / 256);
    EXPECT_NEAR(p->data[4].point.x, 10.0, 1.0 / 256);
    EXPECT_NEAR(p->data[4].point.y, 10.0 / 3.0, 1.0 / 256);
    EXPECT_EQ(p->data[5].point.x, 10.0);

    // From a current point p: (p + 2c) / 3 and (e + 2c) / 3.
    auto from = factory().createContext();
    from->moveTo(Point2D(3, 3));
    from->quadTo(Point2D(6, 0), Point2D(9, 3));
    auto q = std::dynamic_pointer_cast<CairoPath>(from->copyPath());
    const cairo_path_t* qp = q->getCairoPath();
    ASSERT_EQ(qp->num_data, 6);
    EXPECT_NEAR(qp->data[3].point.x, 5.0, 1.0 / 256);
    EXPECT_NEAR(qp->data[3].point.y, 1.0, 1.0 / 256);
    EXPECT_NEAR(qp->data[4].point.x, 7.0, 1.0 / 256);
    EXPECT_NEAR(qp->data[4].point.y, 1.0, 1.0 / 256);
}

TEST(DrawContext, RoundedRectAndPaths) {
    auto ctx = factory().createContext();
    ctx->roundedRect(Rectangle(10, 20, 30, 40), 5);
    EXPECT_EQ(ctx->pathExtents(), Rectangle(10, 20, 30, 40));
    EXPECT_TRUE(ctx->isInFill(Point2D(25, 40)));
    EXPECT_FALSE(ctx->isInFill(Point2D(10.5, 20.5)));  // cut off by the corner arc
    auto saved = ctx->copyPath();
    auto flat = ctx->copyPathFlat();
    auto other = factory().createContext();
    other->appendPath(saved);
    EXPECT_EQ(other->pathExtents(), Rectangle(10, 20, 30, 40));
    auto third = factory().createContext();
    third->appendPath(flat);
    EXPECT_NEAR(third->pathExtents().width, 30, 1e-9);
    struct ForeignPath : Path {};
    third->appendPath(std::make_shared<ForeignPath>());
    third->appendPath(nullptr);
    ctx->setStrokeWidth(2);
    EXPECT_TRUE(ctx->isInStroke(Point2D(25, 20.5)));
    EXPECT_FALSE(ctx->isInStroke(Point2D(25, 40)));
}

TEST(DrawContext, MatricesAndCoordinateConversion) {
    Canvas c(4, 4);
    c.ctx->translate(Point2D(10, 20));
    c.ctx->scale(Point2D(2, 3));
    Point2D p(1, 1);
    c.ctx->userToDevice(p);
    EXPECT_EQ(p, Point2D(12, 23));
    c.ctx->deviceToUser(p);
    EXPECT_EQ(p, Point2D(1, 1));
    Point2D d(1, 1);
    c.ctx->userToDeviceDistance(d);
    EXPECT_EQ(d, Point2D(2, 3));
    c.ctx->deviceToUserDistance(d);
    EXPECT_EQ(d, Point2D(1, 1));

    Matrix3 m;
    c.ctx->getMatrix(m);
    EXPECT_EQ(m(0, 0), 2);
    EXPECT_EQ(m(1, 1), 3);
    EXPECT_EQ(m(0, 2), 10);
    EXPECT_EQ(m(1, 2), 20);
    EXPECT_EQ(m(2, 2), 1);

    Matrix3 small(2, 2);
    small(0, 0) = 7;
    small(0, 1) = 7;
    small(1, 0) = 7;
    small(1, 1) = 7;
    c.ctx->transform(small);
    c.ctx->setMatrix(small);
    c.ctx->getMatrix(small);
    EXPECT_EQ(small(0, 0), 7);
    Matrix3 after;
    c.ctx->getMatrix(after);
    EXPECT_EQ(after(0, 0), 2);

    c.ctx->setMatrix(rotate2D(90));
    p = Point2D(1, 0);
    c.ctx->userToDevice(p);
    EXPECT_NEAR(p.x(), 0, 1e-12);
    EXPECT_NEAR(p.y(), 1, 1e-12);
    c.ctx->identityMatrix();
    c.ctx->transform(tarsel::math::translate2D(5, 6));
    c.ctx->rotate(0);
    p = Point2D(0, 0);
    c.ctx->userToDevice(p);
    EXPECT_EQ(p, Point2D(5, 6));
}

}  // namespace
