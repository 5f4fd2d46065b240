// ctest-label: subsystem-9
// Text filled from kept coverage masks against its outlines filled directly: the same pixels
// (within one step per channel) at whole and fractional positions, under translations, with
// translucent and gradient paints, over other ink and inside a clip; the cases a mask cannot
// match fall back to the outlines; the cache stays bounded; kept text extents are cairo's.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdlib>
#include <string>

#include "tarsel/glint/CairoDrawContext.h"
#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/TextMaskCache.h"
#include "tarsel/glint/testing/PixelHelpers.h"

namespace {

using namespace tarsel::glint;
using tarsel::glint::testing::Canvas;

constexpr int W = 160, H = 48;

/// A context state that both drawings start from.
struct TextScene {
    std::string text = "Label 17 (L+R) gjQ";
    Font font{"arial", 11, Font::SLANT_NORMAL, Font::WEIGHT_NORMAL};
    Point2D pen{10, 30};
    Point2D translation{0, 0};
    ColorRGBA colour{0, 0, 0, 1};
    bool gradient = false;
    bool clipped = false;
};

void prepare(IDrawContext& ctx, const TextScene& s) {
    // Other ink below the text, so that blending is compared as well.
    ctx.setFillColor(ColorRGBA(0.2, 0.6, 0.9, 1));
    const int half = W / 2;
    ctx.rect(Rectangle(0, 0, half, H));
    ctx.fill();
    ctx.translate(s.translation);
    if (s.clipped) ctx.clip(Rectangle(20, 0, 80, H));
    ctx.setFont(s.font);
    if (s.gradient) {
        auto g = CairoGlintFactory::getInstance().createLinearPattern(Point2D(0, 0), Point2D(W, 0));
        g->addColorStop(ColorRGBA(1, 0, 0, 1), 0.0);
        g->addColorStop(ColorRGBA(0, 0, 1, 0.5), 1.0);
        ctx.setFillPattern(g);
    } else {
        ctx.setFillColor(s.colour);
    }
    ctx.moveTo(s.pen);
}

Canvas byOutlines(const TextScene& s) {
    Canvas c(W, H);
    prepare(*c.ctx, s);
    c.ctx->textPath(s.text);
    c.ctx->fill();
    return c;
}

Canvas byMask(const TextScene& s) {
    Canvas c(W, H);
    prepare(*c.ctx, s);
    auto* cairo = CairoDrawContext::innermost(c.ctx.get());
    cairo->fillText(s.text);
    EXPECT_FALSE(c.ctx->hasCurrentPoint()) << "the path is cleared, as a fill clears it";
    return c;
}

/// The largest difference of one channel over the image, and the number of inked pixels of a.
int largestDifference(const Canvas& a, const Canvas& b, int& inked) {
    int worst = 0;
    inked = 0;
    for (int y = 0; y < H; ++y)
        for (int x = W / 2; x < W; ++x) {  // right of the background rectangle: only text ink
            if (a.at(x, y).a != 0) ++inked;
        }
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const auto p = a.at(x, y);
            const auto q = b.at(x, y);
            for (int d : {p.a - q.a, p.r - q.r, p.g - q.g, p.b - q.b}) worst = std::max(worst, std::abs(d));
        }
    return worst;
}

TEST(TextMaskCache, MasksGiveThePixelsOfTheFilledOutlines) {
    struct Case {
        const char* what;
        TextScene setup;
    };
    TextScene fractional;
    fractional.pen = Point2D(10.37, 29.71);
    TextScene translated;
    translated.translation = Point2D(3.25, 1.5);
    translated.pen = Point2D(7.6, 27.2);
    TextScene translucent;
    translucent.colour = ColorRGBA(0.8, 0.1, 0.3, 0.45);
    translucent.pen = Point2D(12.5, 30.5);
    TextScene gradient;
    gradient.gradient = true;
    gradient.pen = Point2D(4.9, 25.1);
    TextScene clipped;
    clipped.clipped = true;
    clipped.pen = Point2D(11.1, 30);
    TextScene large;
    large.font = Font("serif", 23.5, Font::SLANT_ITALIC, Font::WEIGHT_BOLD);
    large.text = "Wg äöü €";
    large.pen = Point2D(2.75, 36.4);
    const Case cases[] = {
        {"whole pixels", TextScene{}}, {"fractional pen", fractional}, {"translated", translated},
        {"translucent", translucent},  {"gradient", gradient},         {"clipped", clipped},
        {"large, non-ASCII", large},
    };
    for (const auto& c : cases) {
        TextMaskCache::getInstance().clear();
        const Canvas want = byOutlines(c.setup);
        for (int round = 0; round < 2; ++round) {  // the mask made, then the mask kept
            const Canvas got = byMask(c.setup);
            int inked = 0;
            EXPECT_LE(largestDifference(want, got, inked), 1) << c.what << ", round " << round;
            EXPECT_GT(inked, 30) << c.what;
        }
        EXPECT_EQ(TextMaskCache::getInstance().size(), 1u) << c.what;
    }
}

// Long texts: cairo leaves out the outlines of glyphs far outside a small target, so a mask must
// not be measured or made on one. Every length up to 200 characters at every size gives the
// pixels of cairo's own fill of the text's outline on a surface as wide as the text.
TEST(TextMaskCache, LongTextsAreWholeAtEverySize) {
    static const std::string sentence = "This is the label's tooltip: gjpqy WAVE 0123456789 (L+R) ";
    for (const double points : {8.0, 11.0, 15.0, 24.0}) {
        for (const std::size_t length : {1u, 2u, 19u, 20u, 41u, 64u, 100u, 157u, 200u}) {
            std::string text;
            while (text.size() < length) text += sentence;
            text.resize(length);
            const int width = static_cast<int>(points * static_cast<double>(length)) + 40;
            const int height = static_cast<int>(points * 3);
            const Point2D pen(3.4, points * 2 + 0.3);

            cairo_surface_t* reference = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
            cairo_t* cr = cairo_create(reference);
            cairo_select_font_face(cr, "arial", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
            cairo_set_font_size(cr, points);
            cairo_set_source_rgba(cr, 0, 0, 0, 1);
            cairo_move_to(cr, pen.x(), pen.y());
            cairo_text_path(cr, text.c_str());
            cairo_fill(cr);
            cairo_destroy(cr);
            cairo_surface_flush(reference);
            CairoImageSurface wanted(reference);  // owns it

            TextMaskCache::getInstance().clear();
            Canvas got(width, height);
            got.ctx->setFont(Font("arial", points, Font::SLANT_NORMAL, Font::WEIGHT_NORMAL));
            got.ctx->setFillColor(ColorRGBA(0, 0, 0, 1));
            got.ctx->moveTo(pen);
            CairoDrawContext::innermost(got.ctx.get())->fillText(text);
            EXPECT_EQ(TextMaskCache::getInstance().size(), 1u) << "drawn from a mask";

            int worst = 0, rightmostWanted = -1, rightmostGot = -1;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const tarsel::glint::testing::Pixel want = Canvas::pixelOf(wanted, x, y);
                    const tarsel::glint::testing::Pixel have = got.at(x, y);
                    if (want.a != 0) rightmostWanted = std::max(rightmostWanted, x);
                    if (have.a != 0) rightmostGot = std::max(rightmostGot, x);
                    for (int d : {want.a - have.a, want.r - have.r, want.g - have.g, want.b - have.b})
                        worst = std::max(worst, std::abs(d));
                }
            EXPECT_LE(worst, 1) << points << " pt, " << length << " characters";
            EXPECT_EQ(rightmostGot, rightmostWanted) << points << " pt, " << length << " characters";
        }
    }
}

// Where a mask would not give the fill's coverage (a scale, a rotation, other path parts), the
// outlines are filled: the pixels are the fill's exactly and no mask is kept.
TEST(TextMaskCache, OtherTransformationsAndPathsFillTheOutlines) {
    const auto draw = [](bool viaCache, int variant) {
        Canvas c(W, H);
        c.ctx->setFillColor(ColorRGBA(0, 0, 0, 1));
        if (variant == 0) c.ctx->scale(Point2D(1.5, 1.5));
        if (variant == 1) c.ctx->rotate(0.1);
        if (variant == 2) c.ctx->rect(Rectangle(100, 5, 20, 20));  // a part of the path before the text
        c.ctx->moveTo(Point2D(8, 24));
        if (viaCache) {
            CairoDrawContext::innermost(c.ctx.get())->fillText("Scaled 42");
        } else {
            c.ctx->textPath("Scaled 42");
            c.ctx->fill();
        }
        return c;
    };
    for (int variant = 0; variant < 3; ++variant) {
        TextMaskCache::getInstance().clear();
        const Canvas want = draw(false, variant);
        const Canvas got = draw(true, variant);
        int inked = 0;
        EXPECT_EQ(largestDifference(want, got, inked), 0) << "variant " << variant;
        EXPECT_EQ(TextMaskCache::getInstance().size(), 0u) << "variant " << variant;
    }
}

TEST(TextMaskCache, TheCacheIsBoundedAndTextsWithoutInkKeepNoImage) {
    TextMaskCache& cache = TextMaskCache::getInstance();
    cache.clear();
    Canvas c(W, H);
    auto* cairo = CairoDrawContext::innermost(c.ctx.get());
    c.ctx->setFillColor(ColorRGBA(0, 0, 0, 1));
    c.ctx->moveTo(Point2D(5, 20));
    cairo->fillText("   ");
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_EQ(cache.bytes(), 0u);
    for (std::size_t i = 0; i < TextMaskCache::maxMasks + 50; ++i) {
        c.ctx->moveTo(Point2D(5, 20));
        cairo->fillText(std::to_string(i));
    }
    EXPECT_EQ(cache.size(), TextMaskCache::maxMasks);
    EXPECT_LE(cache.bytes(), TextMaskCache::maxBytes);
    EXPECT_GT(cache.bytes(), 0u);
    cache.clear();
    EXPECT_EQ(cache.size(), 0u);
    EXPECT_EQ(cache.bytes(), 0u);
}

// Kept extents are cairo's own: the same numbers from a context without the cache, for the
// first and the kept answer; under a scale they are not kept (and still cairo's).
TEST(TextMaskCache, KeptExtentsAreCairosOwn) {
    TextMaskCache& cache = TextMaskCache::getInstance();
    cache.clear();
    const auto cairosOwn = [](const Font& font, double scale, const std::string& text, const Point2D& pen) {
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4);
        cairo_t* cr = cairo_create(s);
        cairo_scale(cr, scale, scale);
        cairo_select_font_face(cr, font.family.c_str(), static_cast<cairo_font_slant_t>(font.slant),
                               static_cast<cairo_font_weight_t>(font.weight));
        cairo_set_font_size(cr, font.size);
        cairo_move_to(cr, pen.x(), pen.y());
        cairo_text_extents_t e;
        cairo_text_extents(cr, text.c_str(), &e);
        cairo_destroy(cr);
        cairo_surface_destroy(s);
        return e;
    };
    std::size_t kept = 0;
    for (const double scale : {1.0, 1.5}) {
        for (const Font& font : {Font("arial", 11, Font::SLANT_NORMAL, Font::WEIGHT_NORMAL),
                                 Font("serif", 17.5, Font::SLANT_ITALIC, Font::WEIGHT_BOLD)}) {
            for (const std::string text : {"Label 17", "Wg \u00e4\u00f6", ""}) {
                for (const Point2D pen : {Point2D(3.5, 7.25), Point2D(0.3, 0.9), Point2D(12, 4)}) {
                    Canvas c(8, 8);
                    c.ctx->scale(Point2D(scale, scale));
                    c.ctx->setFont(font);
                    c.ctx->moveTo(pen);
                    const cairo_text_extents_t want = cairosOwn(font, scale, text, pen);
                    for (int round = 0; round < 2; ++round) {
                        const TextExtents got = c.ctx->textExtents(text);
                        EXPECT_EQ(got.xBearing, want.x_bearing) << text << " at " << scale;
                        EXPECT_EQ(got.yBearing, want.y_bearing) << text << " at " << scale;
                        EXPECT_EQ(got.width, want.width) << text << " at " << scale;
                        EXPECT_EQ(got.height, want.height) << text << " at " << scale;
                        EXPECT_EQ(got.xAdvance, want.x_advance) << text << " at " << scale;
                        EXPECT_EQ(got.yAdvance, want.y_advance) << text << " at " << scale;
                    }
                    if (scale == 1.0) ++kept;
                    EXPECT_EQ(cache.measureCount(), kept) << text << " at " << scale;
                }
            }
        }
    }
    cache.clear();
    EXPECT_EQ(cache.measureCount(), 0u);
}

// Text too large for FreeType adds no outline (see DrawContextTest): nothing is drawn, no mask
// is kept, the path is cleared and the context draws on.
TEST(TextMaskCache, TextTooLargeForFreeTypeDrawsNothing) {
    TextMaskCache::getInstance().clear();
    Canvas c(W, H);
    c.ctx->setFillColor(ColorRGBA(0, 0, 0, 1));
    c.ctx->setFontSize(1e5);
    c.ctx->moveTo(Point2D(0, 0));
    CairoDrawContext::innermost(c.ctx.get())->fillText("Hi");
    EXPECT_FALSE(c.ctx->hasCurrentPoint());
    EXPECT_EQ(c.inkedPixels(), 0);
    EXPECT_EQ(TextMaskCache::getInstance().size(), 0u);
    c.ctx->setFontSize(11);
    c.ctx->moveTo(Point2D(5, 30));
    CairoDrawContext::innermost(c.ctx.get())->fillText("Hi");
    EXPECT_GT(c.inkedPixels(), 10);
}

}  // namespace
