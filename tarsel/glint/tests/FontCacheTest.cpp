// ctest-label: subsystem-9
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "tarsel/com/Exception.h"
#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/CairoSurface.h"
#include "tarsel/glint/FontCache.h"
#include "tarsel/glint/IDrawContext.h"
#include "tarsel/glint/PatternParser.h"

namespace {

using namespace tarsel::glint;

// An image to draw on, with its pixels readable.
struct FontCanvas {
    // The defaults give 320 by 60 pixels, enough for one short line of text. Tests that draw all
    // the printable characters ask for a wider canvas.
    explicit FontCanvas(int w = 320, int h = 60)
        : image(CairoGlintFactory::getInstance().createImageSurface(w, h)),
          context(CairoGlintFactory::getInstance().createContext(image)) {}

    // Relies on the factory's image being a CairoSurface, since the cast result is used at once.
    // No caller here destroys the returned pointer.
    cairo_surface_t* raw() const { return dynamic_cast<CairoSurface*>(image.get())->getCairoSurface(); }
    // Returns the 32-bit value of one pixel: alpha in the top byte, then red, green and blue, with
    // the colours premultiplied. x and y are not range checked, so callers stay within width() and
    // height().
    std::uint32_t pixel(int x, int y) const {
        // Cairo may still hold back drawing. The flush makes it reach the memory that is read
        // directly below.
        cairo_surface_flush(raw());
        // Rows lie stride bytes apart, which can be more than four times the width. The row is
        // therefore found in bytes, and only x counts in whole pixels.
        const unsigned char* row = cairo_image_surface_get_data(raw()) +
                                   static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(raw());
        return reinterpret_cast<const std::uint32_t*>(row)[x];
    }
    int width() const { return cairo_image_surface_get_width(raw()); }
    int height() const { return cairo_image_surface_get_height(raw()); }

    struct Ink {
        // The box starts inside out, so the first inked pixel replaces all four sides. A hit sets
        // right to at least 1, so a negative right can only mean that nothing was found.
        int left = std::numeric_limits<int>::max(), top = std::numeric_limits<int>::max(), right = -1, bottom = -1;
        bool empty() const { return right < 0; }
    };
    /// The box of every pixel with any alpha, right and bottom exclusive.
    Ink ink() const {
        Ink box;
        for (int y = 0; y < height(); ++y)
            for (int x = 0; x < width(); ++x)
                if (pixel(x, y) >> 24) {
                    box.left = std::min(box.left, x);
                    box.top = std::min(box.top, y);
                    // The + 1 makes the side exclusive: a single inked pixel at (3, 4) gives left
                    // 3, top 4, right 4, bottom 5, so right - left is the width 1.
                    box.right = std::max(box.right, x + 1);
                    box.bottom = std::max(box.bottom, y + 1);
                }
        return box;
    }
    // Compares over this canvas's own size, so the other one must be at least as large. Stops at
    // the first pixel that differs.
    bool samePixels(const FontCanvas& other) const {
        for (int y = 0; y < height(); ++y)
            for (int x = 0; x < width(); ++x)
                if (pixel(x, y) != other.pixel(x, y)) return false;
        return true;
    }

    // Must stay declared before context: members are initialised in the order of declaration, and
    // the context is created from this image.
    std::shared_ptr<IImageSurface> image;
    std::shared_ptr<IDrawContext> context;
};

// Codes 33 to 126 in order, 94 characters without the space. A line of them is sure to hold the
// tallest character, which the tests of the line top depend on.
std::string printable() {
    std::string all;
    for (int c = 33; c < 127; ++c) all += static_cast<char>(c);
    return all;
}

// One cache serves every test in the process, and what earlier tests built is still in it. Tests
// of its size therefore compare with a count taken shortly before, not with a fixed number.
FontCache& cache() { return FontCache::getInstance(); }

TEST(FontCache, GlyphIndex) {
    EXPECT_EQ(FontCache::getGlyphIndex(' '), 0u);
    // The index is the character code minus 32: 'A' is 65 and gives 33, '~' is 126 and gives 94.
    // Code 127 still has a slot of its own, the last one.
    EXPECT_EQ(FontCache::getGlyphIndex('A'), 33u);
    EXPECT_EQ(FontCache::getGlyphIndex('~'), 94u);
    EXPECT_EQ(FontCache::getGlyphIndex('\x7f'), 95u);
    // Codes below 32 and bytes above 127 share the slot of '?', 63 - 32 = 31. Where char is signed
    // the high bytes are negative, and they must end up in the same slot all the same.
    for (const char c : {'\0', '\x01', '\x1f', '\x80', '\xc3', '\xff'})
        EXPECT_EQ(FontCache::getGlyphIndex(c), 31u) << int(c);
    EXPECT_EQ(FontCache::getGlyphIndex('?'), 31u);
}

TEST(FontCache, MapHoldsEveryPrintableCharacter) {
    FontCanvas canvas;
    const GlyphMap& map = cache().getGlyphMap(FontCache::makeKey(*canvas.context));
    // One slot for each code from 32 to 127.
    ASSERT_EQ(map.glyphs.size(), 96u);
    ASSERT_NE(map.image, nullptr);
    double ascent = 0;
    // Runs from '!' to '~'. Slot 0 is left out because it does not hold its own character, as
    // checked further down, and so is slot 95.
    for (std::size_t i = 1; i < 95; ++i) {
        EXPECT_EQ(map.glyphs[i].character, static_cast<char>(32 + i)) << i;
        EXPECT_GT(map.glyphs[i].width, 0.0) << i;
        // Cairo's y axis points down, so ink above the baseline has a negative bearing. Negated,
        // it is the height above the baseline, and the largest one must be exactly maxAscent.
        ascent = std::max(ascent, -map.glyphs[i].yBearing);
    }
    EXPECT_EQ(map.maxAscent, ascent);
    EXPECT_GT(map.maxAscent, 5.0);
    const GlyphHelper& space = map.glyphs[0];
    const GlyphHelper& o = map.glyphs['o' - 32];
    // The slot of the space holds the measures of an 'o'. Cells are as wide as their ink, and a
    // space has none to measure.
    EXPECT_EQ(space.character, 'o');
    EXPECT_EQ(space.width, o.width);
}

TEST(FontCache, SpaceAdvancesLikeAnOAndLeavesNoInk) {
    FontCanvas canvas;
    const GlyphMap& map = cache().getGlyphMap(FontCache::makeKey(*canvas.context));
    const auto w = [&](char c) { return map.glyphs[FontCache::getGlyphIndex(c)].width; };
    canvas.context->moveTo(Point2D(3, 4));
    const Rectangle bounds = cache().getTextBounds(canvas.context, "a b");
    EXPECT_EQ(bounds.x, 3.0);
    EXPECT_EQ(bounds.y, 4.0);
    // The space in the middle counts as an 'o'. No further gap is added between the characters.
    EXPECT_DOUBLE_EQ(bounds.width, w('a') + w('o') + w('b'));
    // The height is that of the taller character, not a fixed line height for the font.
    EXPECT_EQ(bounds.height, std::max(map.glyphs['a' - 32].height, map.glyphs['b' - 32].height));
    // at a point between pixels, where a neighbour's edge in the glyph map would show
    for (const double size : {9.0, 11.0, 17.5}) {
        canvas.context->setFont(Font("arial", size, Font::SLANT_NORMAL, Font::WEIGHT_NORMAL));
        canvas.context->moveTo(Point2D(5.3, 5.7));
        cache().drawText(canvas.context, "   ");
    }
    // The ink box covers the whole canvas after all three sizes, so a single faint pixel from any
    // of the draws fails here. The call for the bounds above must not paint either.
    EXPECT_TRUE(canvas.ink().empty());
}

TEST(FontCache, BytesOutsidePrintableAsciiDrawQuestionMarks) {
    FontCanvas bytes, marks;
    bytes.context->moveTo(Point2D(5, 5));
    // Six bytes, each drawn as one mark, so the text must match six question marks pixel for
    // pixel.
    cache().drawText(bytes.context, "\xc3\xa9\x01\x1f\x80\xff");  // an "é" is two bytes: two marks
    marks.context->moveTo(Point2D(5, 5));
    cache().drawText(marks.context, "??????");
    // Without this check two blank canvases would compare as equal and the test would prove
    // nothing.
    EXPECT_FALSE(marks.ink().empty());
    EXPECT_TRUE(bytes.samePixels(marks));
}

TEST(FontCache, EmptyTextDrawsNothingAndKeepsThePath) {
    FontCanvas canvas;
    canvas.context->moveTo(Point2D(7, 9));
    const Rectangle bounds = cache().getTextBounds(canvas.context, "");
    // Empty text still has a position: the bounds sit at the current point with no extent.
    EXPECT_EQ(bounds, Rectangle(7, 9, 0, 0));
    cache().drawText(canvas.context, "");
    EXPECT_TRUE(canvas.ink().empty());
    EXPECT_TRUE(canvas.context->hasCurrentPoint());
    cache().drawText(canvas.context, "x");
    EXPECT_FALSE(canvas.ink().empty());
    // Unlike cairo_show_text, drawText does not move the current point past the text. A caller who
    // wants to go on writing has to move it.
    EXPECT_EQ(canvas.context->getCurrentPoint(), Point2D(7, 9));  // copies keep the path
}

TEST(FontCache, TextLineTopIsTheCurrentPoint) {
    for (const double size : {11.0, 17.0}) {
        SCOPED_TRACE(size);
        // All 94 characters go on a single line, hence the wide canvas.
        FontCanvas canvas(900, 60);
        canvas.context->setFont(Font("arial", size, Font::SLANT_NORMAL, Font::WEIGHT_NORMAL));
        canvas.context->moveTo(Point2D(4, 20));
        cache().drawText(canvas.context, printable());
        const auto ink = canvas.ink();
        ASSERT_FALSE(ink.empty());
        EXPECT_EQ(ink.top, 20);  // the tallest character's ink starts at y, nothing lies above it
        EXPECT_GE(ink.left, 4);
    }
}

TEST(FontCache, DrawnAtNoCurrentPointStartsAtTheOrigin) {
    FontCanvas canvas;
    // There is no moveTo before this call, so the context has no current point and the text has to
    // fall back to (0, 0).
    cache().drawText(canvas.context, "Hj");
    const auto ink = canvas.ink();
    ASSERT_FALSE(ink.empty());
    EXPECT_LE(ink.left, 1);
    EXPECT_GE(ink.top, 0);
    // One row of slack: the top of the line belongs to the tallest character of the font, and
    // neither 'H' nor 'j' has to be that one.
    EXPECT_LE(ink.top, 1);
}

TEST(FontCache, LooksLikeCairosOwnText) {
    const std::string text = "Hello, Gridwell 42";
    for (const double size : {11.0, 24.0}) {
        SCOPED_TRACE(size);
        FontCanvas cached(400, 60);
        cached.context->setFont(Font("arial", size, Font::SLANT_NORMAL, Font::WEIGHT_NORMAL));
        cached.context->moveTo(Point2D(10, 10));
        cache().drawText(cached.context, text);
        // drawText takes the top of the line and cairo_show_text takes the baseline. The ascent is
        // the distance between them, so the reference text below is drawn at 10 + ascent.
        const double ascent = cache().getGlyphMap(FontCache::makeKey(*cached.context)).maxAscent;

        FontCanvas own(400, 60);
        // This draws through a separate cairo context straight onto the surface, past the cache
        // and past own.context. It is destroyed before the pixels are read.
        cairo_t* cr = cairo_create(own.raw());
        cairo_select_font_face(cr, "arial", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, size);
        // Opaque black matches the cached canvas, which has no fill set and so draws in black.
        cairo_set_source_rgba(cr, 0, 0, 0, 1);
        cairo_move_to(cr, 10, 10 + ascent);
        cairo_show_text(cr, text.c_str());
        cairo_destroy(cr);

        const auto a = cached.ink();
        const auto b = own.ink();
        ASSERT_FALSE(a.empty());
        EXPECT_NEAR(a.left, b.left, 1);
        EXPECT_NEAR(a.top, b.top, 1);
        EXPECT_NEAR(a.bottom, b.bottom, 1);
        // characters advance by their ink width, without side bearings: a little narrower
        const int cachedWidth = a.right - a.left;
        const int ownWidth = b.right - b.left;
        // If cairo's text is 100 pixels wide, the cached one may measure from 80 to 101.
        EXPECT_LE(cachedWidth, ownWidth + 1);
        EXPECT_GE(cachedWidth, ownWidth * 0.8);
    }
}

TEST(FontCache, SeparateMapsPerKey) {
    FontCanvas canvas;
    canvas.context->setFont(Font("arial", 13, Font::SLANT_NORMAL, Font::WEIGHT_NORMAL));
    canvas.context->setStrokeColor(ColorRGBA(1, 0, 0, 1));
    canvas.context->setFillColor(ColorRGBA(0, 0, 1, 1));
    canvas.context->setStrokeWidth(0);
    // Each key must keep the settings as they are at this moment, because the same context is
    // changed for the next key.
    const auto unstroked = FontCache::makeKey(*canvas.context);
    canvas.context->setStrokeWidth(1);
    const auto stroked = FontCache::makeKey(*canvas.context);
    // This key and the bold one still carry the stroke width 1 set above. They differ from the
    // stroked key in the font alone, and from the unstroked one in the stroke width too.
    canvas.context->setFont(Font("arial", 26, Font::SLANT_NORMAL, Font::WEIGHT_NORMAL));
    const auto larger = FontCache::makeKey(*canvas.context);
    canvas.context->setFont(Font("arial", 13, Font::SLANT_NORMAL, Font::WEIGHT_BOLD));
    const auto bold = FontCache::makeKey(*canvas.context);

    // These references are used after further maps have been built, so adding a map must not move
    // the ones already held.
    const GlyphMap& a = cache().getGlyphMap(unstroked);
    const GlyphMap& b = cache().getGlyphMap(stroked);
    const GlyphMap& c = cache().getGlyphMap(larger);
    const GlyphMap& d = cache().getGlyphMap(bold);
    // Compares the image pointers, not the pixels: no two of these keys may share an image.
    EXPECT_NE(a.image, b.image);
    EXPECT_NE(a.image, c.image);
    EXPECT_NE(a.image, d.image);
    // Twice the font size should give about twice the width. The factor 1.8 leaves room for
    // rounding: a 'W' of 12 must grow beyond 21.6.
    EXPECT_GT(c.glyphs['W' - 32].width, a.glyphs['W' - 32].width * 1.8);
    EXPECT_GT(d.glyphs['W' - 32].width, a.glyphs['W' - 32].width);
    const std::size_t held = cache().size();
    EXPECT_EQ(&cache().getGlyphMap(unstroked), &a);  // found again, not rebuilt
    // A copy of the key finds the same map, so the lookup goes by value and not by the key object.
    EXPECT_EQ(&cache().getGlyphMap(FontCache::Key(stroked)), &b);
    EXPECT_EQ(cache().size(), held);

    // without a stroke width no outline is painted: no red at all
    const auto redPixels = [](const GlyphMap& map) {
        auto* s = dynamic_cast<CairoSurface*>(map.image.get())->getCairoSurface();
        cairo_surface_flush(s);
        int red = 0;
        for (int y = 0; y < cairo_image_surface_get_height(s); ++y)
            for (int x = 0; x < cairo_image_surface_get_width(s); ++x) {
                const auto p = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(s) +
                                                                      static_cast<std::ptrdiff_t>(y) *
                                                                          cairo_image_surface_get_stride(s))[x];
                if (((p >> 16) & 0xff) > 0x40) ++red;
            }
        return red;
    };
    EXPECT_EQ(redPixels(a), 0);
    EXPECT_GT(redPixels(b), 100);
}

TEST(FontCache, ContextWithoutStrokePaintGetsNoOutline) {
    FontCanvas canvas;  // cairo's default line width is 2, and an absent paint reads as black
    EXPECT_FALSE(canvas.context->isStroked());
    EXPECT_EQ(canvas.context->getStrokeWidth(), 2.0);
    // The key takes a stroke width of 0 as long as the context has no stroke paint, whatever the
    // context itself reports. Otherwise plain text would get a black outline two units wide.
    EXPECT_EQ(FontCache::makeKey(*canvas.context).strokeWidth, 0.0);
    canvas.context->setStrokeColor(ColorRGBA(0, 0, 0, 1));
    // Setting a stroke colour is enough for the default width of 2 to count.
    EXPECT_EQ(FontCache::makeKey(*canvas.context).strokeWidth, 2.0);
}

TEST(FontCache, OutlineIsDrawnWholeAndStaysBelowTheLineTop) {
    FontCanvas canvas(1900, 80);
    canvas.context->setFont(Font("arial", 30, Font::SLANT_NORMAL, Font::WEIGHT_NORMAL));
    canvas.context->setStrokeColor(ColorRGBA(1, 0, 0, 1));
    canvas.context->setFillColor(ColorRGBA(0, 0, 1, 1));
    // Cairo centres a stroke on its path, so a width of 4 reaches 2 units outside the shape of a
    // character.
    canvas.context->setStrokeWidth(4);
    canvas.context->moveTo(Point2D(4, 20));
    cache().drawText(canvas.context, printable());
    const auto ink = canvas.ink();
    ASSERT_FALSE(ink.empty());
    // The line top takes the outline into account: the outermost stroked pixel, not the fill,
    // starts at row 20.
    EXPECT_EQ(ink.top, 20);

    // An "I" is a bar: its outline lies entirely outside the fill's ink box.
    FontCanvas bar(60, 60);
    bar.context->setFont(Font("arial", 30, Font::SLANT_NORMAL, Font::WEIGHT_NORMAL));
    bar.context->setStrokeColor(ColorRGBA(1, 0, 0, 1));
    bar.context->setFillColor(ColorRGBA(0, 0, 1, 1));
    bar.context->setStrokeWidth(4);
    bar.context->moveTo(Point2D(10, 10));
    cache().drawText(bar.context, "I");
    // Both positions start at 60, one past the last column, so any pixel found replaces them.
    int red = 0, firstRed = 60, firstBlue = 60;
    for (int y = 0; y < bar.height(); ++y)
        for (int x = 0; x < bar.width(); ++x) {
            const auto p = bar.pixel(x, y);
            // Takes only nearly pure red. Pixels on the border, where outline and fill blend,
            // count for neither colour.
            if (((p >> 16) & 0xff) > 0xc0 && (p & 0xff) < 0x40) {
                ++red;
                firstRed = std::min(firstRed, x);
            }
            if ((p & 0xff) > 0xc0 && ((p >> 16) & 0xff) < 0x40) firstBlue = std::min(firstBlue, x);
        }
    EXPECT_GT(red, 40);
    // The outline has to show to the left of the fill. It would be missing there if a character's
    // cell were cut to the box of the fill.
    EXPECT_LT(firstRed, firstBlue);
}

TEST(FontCache, KeyHashTreatsBothZerosAlike) {
    FontCache::Key a{ColorRGBA(0, 0, 0, 1), ColorRGBA(0, 0, 0, 1), 0.0, Font()};
    // -0.0 equals 0.0 but has different bits, so a hash over the raw bits would tell them apart.
    // Equal keys must hash alike, or a map already built would not be found. The spelled-out font
    // equals the default Font().
    FontCache::Key b{ColorRGBA(-0.0, 0, 0, 1), ColorRGBA(0, -0.0, 0, 1), -0.0,
                     Font("arial", 11, Font::SLANT_NORMAL, Font::WEIGHT_NORMAL)};
    EXPECT_EQ(a, b);
    EXPECT_EQ(FontCache::KeyHash()(a), FontCache::KeyHash()(b));
    // A difference in alpha alone is enough to make another key.
    b.fillColor = ColorRGBA(0, 0, 0, 0.5);
    EXPECT_FALSE(a == b);
}

TEST(FontCache, ANanKeyFindsItsOwnMap) {
    FontCanvas canvas;
    // The stroke paint is needed here: without it makeKey would put 0 in place of the NaN.
    canvas.context->setStrokeColor(ColorRGBA(0.25, 0.5, 0.75, 1));
    // NaN is not equal to itself. Under a plain comparison the key would never match its own
    // entry, and each draw would add another map.
    canvas.context->setStrokeWidth(std::numeric_limits<double>::quiet_NaN());
    ASSERT_TRUE(std::isnan(FontCache::makeKey(*canvas.context).strokeWidth));
    cache().drawText(canvas.context, "nan");
    // Taken after the first draw, which may build the map. The two draws that follow must find it.
    const std::size_t held = cache().size();
    cache().drawText(canvas.context, "nan");
    cache().drawText(canvas.context, "nan");
    EXPECT_EQ(cache().size(), held);
}

TEST(FontCache, NonSolidFillDrawsBlack) {
    FontCanvas canvas;
    // The key has room for one fill colour only, and a gradient has no single one. It is
    // represented by opaque black.
    canvas.context->setFillPattern(parsePattern("lin(0,1,[ff0000ff:0, 00ff00ff:1])"));
    const auto key = FontCache::makeKey(*canvas.context);
    EXPECT_EQ(key.fillColor, ColorRGBA(0, 0, 0, 1));
    canvas.context->moveTo(Point2D(2, 2));
    cache().drawText(canvas.context, "MMM");
    // Counts the inked pixels, so that the colour check in the loop cannot pass merely because
    // nothing was drawn.
    int inked = 0;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x) {
            const auto p = canvas.pixel(x, y);
            if (p >> 24) {
                ++inked;
                EXPECT_EQ(p & 0x00ffffff, 0u);  // premultiplied black: colour channels 0
            }
        }
    EXPECT_GT(inked, 20);
}

TEST(FontCache, DrawingKeepsTheContextsStateAndStack) {
    FontCanvas canvas;
    canvas.context->setFillColor(ColorRGBA(0, 0.5, 0, 1));
    canvas.context->moveTo(Point2D(2, 2));
    cache().drawText(canvas.context, "state");
    EXPECT_EQ(canvas.context->getFillColor(), ColorRGBA(0, 0.5, 0, 1));
    // restore throws when nothing is saved. If drawText left a save unmatched, this call would
    // succeed and the test would fail.
    EXPECT_THROW(canvas.context->restore(), std::runtime_error);  // no save was left behind
}

// A failed build leaves no key behind: the next use builds again (and fails again) instead of
// handing out a map without image.
TEST(FontCache, FontWithoutInkFailsToBuildAndLeavesNoEntry) {
    FontCache::Key inkless{ColorRGBA(0, 0, 0, 1), ColorRGBA(0, 0, 0, 1), 0.0,
                           Font("arial", 0.0, Font::SLANT_NORMAL, Font::WEIGHT_NORMAL)};
    const std::size_t held = cache().size();
    // The second attempt matters: an entry left by the first one would be handed out without an
    // exception.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Written out as a try block because the message is checked too, not only the type.
        try {
            cache().getGlyphMap(inkless);
            ADD_FAILURE() << "built a glyph map without ink";
        } catch (const tarsel::com::exceptions::IllegalStateException& e) {
            EXPECT_STREQ(e.what(), "creating fontmap failed.");
        }
        EXPECT_EQ(cache().size(), held);
    }
    FontCanvas canvas;
    canvas.context->setFontSize(0.0);
    canvas.context->moveTo(Point2D(1, 1));
    EXPECT_THROW(cache().drawText(canvas.context, "abc"), tarsel::com::exceptions::IllegalStateException);
    EXPECT_THROW(canvas.context->restore(), std::runtime_error);  // the failed draw left no save behind
}

TEST(FontCache, FailuresOfTheImagePassThroughAndLeaveNoEntry) {
    // The stroke width of 1e9 calls for an image far beyond the size cairo can create. The
    // surface's own exception has to reach the caller instead of the one for a font without ink.
    FontCache::Key huge{ColorRGBA(0, 0, 0, 1), ColorRGBA(0, 0, 0, 1), 1e9, Font()};
    const std::size_t held = cache().size();
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_THROW(cache().getGlyphMap(huge), CairoSurface::SurfaceCreationFailed);
        EXPECT_EQ(cache().size(), held);
    }
}

TEST(FontCache, OneProcessWideCache) { EXPECT_EQ(&FontCache::getInstance(), &FontCache::getInstance()); }

}  // namespace

namespace {

/// The largest difference of one channel between two canvases.
int largestChannelDifference(const FontCanvas& a, const FontCanvas& b) {
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const std::uint32_t p = a.pixel(x, y), q = b.pixel(x, y);
            // Visits the four channels of a pixel, one byte at a time. The bytes become int before
            // they are subtracted, because an unsigned difference such as 16 - 18 would wrap
            // around instead of giving -2.
            for (int shift = 0; shift < 32; shift += 8)
                largest = std::max(
                    largest, std::abs(static_cast<int>((p >> shift) & 0xff) - static_cast<int>((q >> shift) & 0xff)));
        }
    return largest;
}

TEST(FontCache, OnePaintPerTextGivesThePixelsOfOneCopyPerCharacter) {
    const std::string text = "Gridwell out 1 (L+R)";
    // Whole coordinates, fractions of a pixel, and a start left of the canvas where the first
    // character is partly cut off.
    for (const Point2D start : {Point2D(2, 3), Point2D(10.5, 7.25), Point2D(-3.3, 0.8)}) {
        SCOPED_TRACE(start.x());
        FontCanvas whole(300, 40), characters(300, 40);
        for (FontCanvas* c : {&whole, &characters}) {
            c->context->setFont(Font("arial", 13, Font::SLANT_NORMAL, Font::WEIGHT_NORMAL));
            c->context->setFillColor(ColorRGBA(0.2, 0.1, 0.7, 1));
            c->context->moveTo(start);
        }
        cache().drawText(whole.context, text);
        // This call copies character by character, while drawText above paints the text in one go.
        // Both start from the same font, colour and point, so only the way of painting differs.
        cache().drawTextByCharacters(characters.context, text);
        EXPECT_FALSE(whole.ink().empty());
        EXPECT_LE(largestChannelDifference(whole, characters), 1);  // rounding of the composition
        EXPECT_EQ(whole.context->getCurrentPoint(), characters.context->getCurrentPoint());
    }
}

TEST(FontCache, StringImagesAreReusedAndBounded) {
    FontCanvas canvas(300, 40);
    canvas.context->setFont(Font("arial", 9, Font::SLANT_NORMAL, Font::WEIGHT_NORMAL));
    canvas.context->moveTo(Point2D(1, 1));
    cache().drawText(canvas.context, "reused text");
    const std::size_t held = cache().stringImageCount();
    // Only the fraction of the position counts: (1, 1) and (50, 9) both have none and share an
    // image, while 50.5 below needs one of its own.
    canvas.context->moveTo(Point2D(50, 9));  // the same sub-pixel position
    cache().drawText(canvas.context, "reused text");
    EXPECT_EQ(cache().stringImageCount(), held);
    canvas.context->moveTo(Point2D(50.5, 9));
    cache().drawText(canvas.context, "reused text");
    // Earlier tests may have filled the cache already. Then the new image takes the place of
    // another and the count stays at the limit.
    EXPECT_EQ(cache().stringImageCount(), std::min(held + 1, FontCache::maxStringImages));
    // More different texts than the cache can hold, so the limit is reached however many images
    // were there before.
    for (std::size_t i = 0; i < FontCache::maxStringImages + 20; ++i) {
        canvas.context->moveTo(Point2D(1, 1));
        cache().drawText(canvas.context, "label " + std::to_string(i));
    }
    EXPECT_EQ(cache().stringImageCount(), FontCache::maxStringImages);
    // Text without ink draws nothing and is kept as such.
    FontCanvas blank(50, 20);
    blank.context->moveTo(Point2D(5, 5));
    cache().drawText(blank.context, "    ");
    EXPECT_TRUE(blank.ink().empty());
}

}  // namespace
