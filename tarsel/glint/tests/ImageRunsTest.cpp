// ctest-label: subsystem-9
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tarsel/glint/ImageRuns.h"

namespace imageRunsTest {

using tarsel::glint::ImageRuns;

/// A cairo image of the size and format, its pixels set by `pixel(x, y)`.
template <typename PixelOf>
cairo_surface_t* imageOf(int width, int height, cairo_format_t format, PixelOf pixel) {
    cairo_surface_t* s = cairo_image_surface_create(format, width, height);
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint32_t v = pixel(x, y);
            std::memcpy(data + static_cast<std::ptrdiff_t>(y) * stride + 4 * static_cast<std::ptrdiff_t>(x), &v, 4);
        }
    cairo_surface_mark_dirty(s);
    return s;
}

/// A premultiplied pixel of the alpha, its colour channels at most the alpha.
std::uint32_t premultiplied(std::mt19937& random, std::uint32_t alpha) {
    std::uint32_t v = alpha << 24;
    for (int shift : {16, 8, 0}) v |= (alpha == 0 ? 0 : random() % (alpha + 1)) << shift;
    return v;
}

/// The bytes of an image, row by row without the stride's padding.
std::vector<std::uint32_t> pixelsOf(cairo_surface_t* s) {
    cairo_surface_flush(s);
    const int width = cairo_image_surface_get_width(s), height = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    std::vector<std::uint32_t> out(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        std::memcpy(out.data() + static_cast<std::size_t>(y) * width,
                    cairo_image_surface_get_data(s) + static_cast<std::ptrdiff_t>(y) * stride,
                    4 * static_cast<std::size_t>(width));
    return out;
}

// Through the runs the target's bytes come out exactly as cairo's paint of the whole image leaves
// them: every alpha over every kind of target pixel, the image inside the target, cut at each edge
// and wholly outside it.
TEST(ImageRuns, CompositesExactlyAsCairoPaintsTheImage) {
    std::mt19937 random(7);
    // Rows of transparent gaps of many lengths between pixels of every alpha, opaque ones among them.
    cairo_surface_t* image = imageOf(41, 23, CAIRO_FORMAT_ARGB32, [&](int x, int y) -> std::uint32_t {
        if (y == 1) return 0xff000000u | (random() & 0xffffffu);  // opaque throughout
        if ((x * 7 + y * 3) % 11 < 4 || y % 5 == 4) return 0;
        const std::uint32_t alphas[] = {255, 1, 128, 254, static_cast<std::uint32_t>(random() % 256)};
        return premultiplied(random, alphas[(x + y) % 5]);
    });
    const ImageRuns runs = ImageRuns::of(image);
    ASSERT_FALSE(runs.empty());
    struct Placement {
        const char* what;
        int left, top;
    };
    const Placement placements[] = {
        {"inside", 5, 9},          {"cut at the left and top", -7, -3}, {"cut at the right and bottom", 40, 30},
        {"outside, left", -41, 0}, {"outside, below", 0, 50},           {"far out", -100000, 100000},
    };
    for (const Placement& p : placements) {
        std::mt19937 shades(11);
        const auto background = [&](int x, int y) -> std::uint32_t {
            // Opaque, translucent and transparent target pixels.
            const std::uint32_t alphas[] = {255, 0, 77, 200};
            return premultiplied(shades, alphas[(x / 3 + y) % 4]);
        };
        cairo_surface_t* byCairo = imageOf(60, 45, CAIRO_FORMAT_ARGB32, background);
        shades.seed(11);
        cairo_surface_t* byRuns = imageOf(60, 45, CAIRO_FORMAT_ARGB32, background);
        cairo_t* cr = cairo_create(byCairo);
        cairo_set_source_surface(cr, image, p.left, p.top);
        cairo_paint(cr);
        cairo_destroy(cr);
        EXPECT_TRUE(runs.compositeOnto(image, byRuns, p.left, p.top)) << p.what;
        EXPECT_EQ(pixelsOf(byRuns), pixelsOf(byCairo)) << p.what;
        cairo_surface_destroy(byCairo);
        cairo_surface_destroy(byRuns);
    }
    cairo_surface_destroy(image);
}

// The runs hold the pixels drawn and the short gaps between them, not the long ones; an image of
// nothing has none.
TEST(ImageRuns, HoldTheDrawnPixelsAndShortGapsOnly) {
    struct Case {
        const char* what;
        std::vector<int> drawn;  // x of the pixels drawn on row 2 of 40 × 4
        std::size_t pixels;
    };
    const Case cases[] = {
        {"nothing", {}, 0},
        {"one pixel", {17}, 1},
        {"a gap of three joined", {3, 7}, 5},
        {"a gap of twenty apart", {3, 24}, 2},
        {"both ends of the row", {0, 39}, 2},
    };
    for (const Case& c : cases) {
        cairo_surface_t* image = imageOf(40, 4, CAIRO_FORMAT_ARGB32, [&](int x, int y) -> std::uint32_t {
            if (y != 2) return 0;
            for (int d : c.drawn)
                if (d == x) return 0x80402010u;
            return 0;
        });
        const ImageRuns runs = ImageRuns::of(image);
        EXPECT_EQ(runs.pixels(), c.pixels) << c.what;
        EXPECT_EQ(runs.empty(), c.drawn.empty()) << c.what;
        cairo_surface_destroy(image);
    }
}

// A target without alpha, or an image other than the one measured, is left to cairo untouched.
TEST(ImageRuns, LeavesOtherTargetsAndImagesAlone) {
    cairo_surface_t* image = imageOf(8, 8, CAIRO_FORMAT_ARGB32, [](int, int) { return 0xff102030u; });
    const ImageRuns runs = ImageRuns::of(image);
    cairo_surface_t* rgb = imageOf(16, 16, CAIRO_FORMAT_RGB24, [](int, int) { return 0xff000000u; });
    const std::vector<std::uint32_t> before = pixelsOf(rgb);
    EXPECT_FALSE(runs.compositeOnto(image, rgb, 2, 2));
    EXPECT_EQ(pixelsOf(rgb), before);
    cairo_surface_t* other = imageOf(9, 8, CAIRO_FORMAT_ARGB32, [](int, int) { return 0xff102030u; });
    cairo_surface_t* target = imageOf(16, 16, CAIRO_FORMAT_ARGB32, [](int, int) { return 0u; });
    EXPECT_FALSE(runs.compositeOnto(other, target, 0, 0)) << "another size";
    EXPECT_TRUE(ImageRuns::of(rgb).empty()) << "no runs of an image without alpha";
    for (cairo_surface_t* s : {image, rgb, other, target}) cairo_surface_destroy(s);
}

// Within a span of the target (a band's rows) the composite changes the pixels it changes whole,
// and none outside the span.
TEST(ImageRuns, WithinASpanTheCompositeChangesOnlyThePixelsThere) {
    std::mt19937 random(11);
    cairo_surface_t* image = imageOf(30, 20, CAIRO_FORMAT_ARGB32, [&](int x, int y) -> std::uint32_t {
        return (x + y) % 5 == 0 ? 0u : premultiplied(random, 40 + (x * 9 + y * 5) % 216);
    });
    const ImageRuns runs = ImageRuns::of(image);
    const auto ground = [](int x, int y) -> std::uint32_t {
        return 0xff000000u | static_cast<std::uint32_t>(x * 3 + y);
    };
    const tarsel::glint::PixelSpan spans[] = {{0, 0, 40, 40}, {0, 12, 40, 19}, {9, 5, 17, 30}, {0, 30, 40, 40}};
    for (const tarsel::glint::PixelSpan& span : spans) {
        SCOPED_TRACE(std::to_string(span.x0) + ", " + std::to_string(span.y0));
        cairo_surface_t* whole = imageOf(40, 40, CAIRO_FORMAT_ARGB32, ground);
        cairo_surface_t* within = imageOf(40, 40, CAIRO_FORMAT_ARGB32, ground);
        ASSERT_TRUE(runs.compositeOnto(image, whole, 5, 8));
        ASSERT_TRUE(runs.compositeOnto(image, within, 5, 8, span));
        const std::vector<std::uint32_t> all = pixelsOf(whole), some = pixelsOf(within);
        int changed = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * 40 + static_cast<std::size_t>(x);
                const bool inside = x >= span.x0 && x < span.x1 && y >= span.y0 && y < span.y1;
                EXPECT_EQ(some[i], inside ? all[i] : ground(x, y)) << x << ", " << y;
                changed += some[i] != ground(x, y);
            }
        if (span.y0 < 28) {
            EXPECT_GT(changed, 0);
        }
        cairo_surface_destroy(whole);
        cairo_surface_destroy(within);
    }
    cairo_surface_destroy(image);
}

}  // namespace imageRunsTest
