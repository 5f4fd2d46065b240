// ctest-label: subsystem-14
// The drawing cache against the same drawing drawn directly onto a copy of the same surface: at a
// whole-pixel position every pixel is the same, on a first paint, a copy, a copy of part of the
// area, over a changed background and after a change of the stamp; at a fraction of a pixel the
// layer differs by at most one step of 8 bits. What draws again (stamp, background, position,
// context state, a stamp moving while drawing, a throwing drawing), what is never kept, and the
// layer kept on a drawing recorded to be replayed onto images.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tarsel/glint/BandPool.h"
#include "tarsel/glint/CairoDrawContext.h"
#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/CairoSurface.h"
#include "tarsel/glint/DrawList.h"
#include "tarsel/glint/Graphics.h"
#include "tarsel/glint/ImageTarget.h"
#include "tarsel/glint/KeptLayer.h"
#include "tarsel/glint/svg/DrawingCache.h"
#include "tarsel/glint/svg/Image.h"
#include "tarsel/glint/testing/PixelHelpers.h"

namespace drawingCacheTest {

using namespace tarsel::glint;
using tarsel::glint::svg::DrawingCache;
using tarsel::glint::testing::Canvas;
using tarsel::glint::testing::worstStep;

constexpr int side = 40;

/// Overlapping translucent and opaque circles with anti-aliased edges, a dashed ring and a text.
const std::string skin =
    "<svg width='40' height='40' xmlns='http://www.w3.org/2000/svg'>"
    "<circle cx='20' cy='20' r='18.3' style='fill:#ffd54a;fill-opacity:0.45;stroke:#ffd54a;stroke-width:1'/>"
    "<circle cx='20' cy='20' r='12.7' style='fill:#2f6f9f;stroke:#c9dcef;stroke-width:2;stroke-opacity:0.7'/>"
    "<circle cx='20' cy='20' r='9' style='fill:none;stroke:#17212b;stroke-dasharray:3,2;stroke-opacity:0.6'/>"
    "<text x='11' y='24' style='fill:#eef3f8;stroke:none;font-size:11px;font-family:arial'>Vo</text>"
    "</svg>";

/// Another skin: a translucent box and a disc over it.
const std::string otherSkin =
    "<svg width='40' height='40' xmlns='http://www.w3.org/2000/svg'>"
    "<rect x='6.5' y='8.25' width='27' height='22' "
    "style='fill:#c04040;fill-opacity:0.8;stroke:#202020;stroke-width:1.5'/>"
    "<circle cx='26' cy='14' r='7.5' style='fill:#40c040;fill-opacity:0.6'/>"
    "</svg>";

cairo_surface_t* cairoOf(const std::shared_ptr<IImageSurface>& image) {
    return dynamic_cast<CairoSurface&>(*image).getCairoSurface();
}

/// A surface of 100 × 80 with a background of stripes and translucent squares, and a context on it.
struct Surface {
    Surface() : image(CairoGlintFactory::getInstance().createImageSurface(100, 80)) {
        ctx = CairoGlintFactory::getInstance().createContext(image);
        background(0);
    }
    cairo_t* cr() const { return CairoDrawContext::innermost(ctx.get())->getCairoContext(); }
    /// Stripes whose colours `shade` moves.
    void background(int shade) {
        cairo_t* c = cr();
        cairo_save(c);
        cairo_set_operator(c, CAIRO_OPERATOR_SOURCE);
        for (int x = 0; x < 100; x += 6) {
            cairo_set_source_rgba(c, (x * 5 + shade) % 256 / 255.0, 0.4, (200 - x) / 255.0, 1.0);
            cairo_rectangle(c, x, 0, 6, 80);
            cairo_fill(c);
        }
        cairo_set_operator(c, CAIRO_OPERATOR_OVER);
        cairo_set_source_rgba(c, 1.0, 1.0, 1.0, 0.3);
        cairo_rectangle(c, 10.5, 10.5, 30, 50);
        cairo_fill(c);
        cairo_restore(c);
        cairo_surface_mark_dirty(cairoOf(image));
    }
    std::vector<std::uint32_t> pixels() const {
        cairo_surface_t* s = cairoOf(image);
        cairo_surface_flush(s);
        const unsigned char* data = cairo_image_surface_get_data(s);
        const int stride = cairo_image_surface_get_stride(s);
        std::vector<std::uint32_t> out;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 100; ++x)
                out.push_back(
                    *reinterpret_cast<const std::uint32_t*>(data + std::ptrdiff_t{y} * stride + std::ptrdiff_t{4} * x));
        return out;
    }
    std::shared_ptr<IImageSurface> image;
    std::shared_ptr<IDrawContext> ctx;
};

/// The largest difference of one channel between two images, and how many pixels differ at all.
struct Difference {
    int largest = 0;
    int pixels = 0;
};
Difference differenceOf(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    Difference d;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] == b[i]) continue;
        ++d.pixels;
        for (int shift = 0; shift < 32; shift += 8)
            d.largest = std::max(d.largest, std::abs(int(a[i] >> shift & 0xff) - int(b[i] >> shift & 0xff)));
    }
    return d;
}

/// The skin as a document, a stamp the test moves, and the paint of both into a surface at a place
/// with a clip (by default the skin's area).
struct DrawingCacheRig : ::testing::Test {
    DrawingCacheRig() { load(skin); }
    /// The document to draw from now on, sized to the skin's area.
    void load(const std::string& document) {
        image = svg::Image::create();
        image->loadString(document);
        image->setSize(Dimension{side, side}, false);
    }
    void drawInto(const std::shared_ptr<IDrawContext>& on) {
        ++drawings;
        image->draw(on);
    }
    /// Paints through the cache (or directly) at (x, y), clipped to `clip` of the skin's area.
    void paintAt(Surface& surface, double x, double y, bool cached, Rectangle clip = Rectangle(0, 0, side, side)) {
        surface.ctx->save();
        surface.ctx->translate(Point2D(x, y));
        surface.ctx->clip(clip);
        surface.ctx->setStrokeColor(strokeColor);
        if (cached)
            cache.paint(
                surface.ctx, Dimension{side, side}, [this]() { return stamp; },
                [this](const std::shared_ptr<IDrawContext>& on) { drawInto(on); });
        else
            image->draw(surface.ctx);
        surface.ctx->restore();
    }
    /// The cache's paint against a direct draw onto the same background.
    Difference againstDirect(Surface& cachedOn, double x, double y, int shade,
                             Rectangle clip = Rectangle(0, 0, side, side)) {
        Surface direct;
        direct.background(shade);
        cachedOn.background(shade);
        paintAt(cachedOn, x, y, true, clip);
        paintAt(direct, x, y, false, clip);
        return differenceOf(cachedOn.pixels(), direct.pixels());
    }

    std::shared_ptr<svg::Image> image;
    DrawingCache cache;
    DrawingCache::Stamp stamp{1, 1};
    ColorRGBA strokeColor{0.0, 0.0, 0.0, 1.0};
    int drawings = 0;
};

TEST_F(DrawingCacheRig, AtWholePixelsEveryPaintIsExactlyTheDirectDrawing) {
    Surface surface;
    struct Step {
        const char* what;
        double x, y;
        int shade;
        Rectangle clip;
        bool copied;
    };
    const Rectangle whole(0, 0, side, side);
    const Step steps[] = {
        {"first paint draws", 7, 9, 0, whole, false},
        {"the same again copies", 7, 9, 0, whole, true},
        {"a part of the area copies that part", 7, 9, 0, Rectangle(5, 8, 20, 11), true},
        {"another background draws", 7, 9, 40, whole, false},
        {"then copies over it", 7, 9, 40, whole, true},
        {"another place draws", 30, 2, 40, whole, false},
        {"part outside the surface", 75, 50, 40, whole, false},
        {"copies there too", 75, 50, 40, whole, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const std::size_t copiesBefore = cache.copies();
        const Difference d = againstDirect(surface, step.x, step.y, step.shade, step.clip);
        EXPECT_EQ(d.pixels, 0);
        EXPECT_EQ(cache.copies() - copiesBefore, step.copied ? 1u : 0u);
    }
    EXPECT_TRUE(cache.holdsPixels());
}

TEST_F(DrawingCacheRig, WhatDrawsAgain) {
    Surface surface;
    paintAt(surface, 4, 4, true);
    ASSERT_EQ(drawings, 1);
    paintAt(surface, 4, 4, true);  // over the drawing itself: another background
    EXPECT_EQ(drawings, 2);

    struct Change {
        const char* what;
        std::function<void()> change;
    };
    const Change changes[] = {
        {"the stamp's first count", [this]() { ++stamp[0]; }},
        {"the stamp's second count", [this]() { ++stamp[1]; }},
        {"the stroke the context hands on", [this]() { strokeColor = ColorRGBA(1.0, 0.0, 0.0, 1.0); }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        surface.background(0);
        paintAt(surface, 4, 4, true);
        surface.background(0);
        paintAt(surface, 4, 4, true);
        const int before = drawings;
        c.change();
        surface.background(0);
        const Difference d = againstDirect(surface, 4, 4, 0);
        EXPECT_EQ(drawings, before + 1);
        EXPECT_EQ(d.pixels, 0);
    }
}

TEST_F(DrawingCacheRig, ADrawingChangedAtPaintAfterPaintIsDrawnUnkeptUntilItStaysTheSame) {
    // A skinned knob under a drag changes at every paint: what a paint kept the next threw away.
    Surface surface;
    struct Step {
        const char* what;
        bool change;  // the stamp moves before the paint
        bool copied;
        bool kept;  // pixels are held afterwards
    };
    const Step steps[] = {
        {"the first paint keeps", false, false, true},
        {"the same again copies", false, true, true},
        {"one change draws and keeps", true, false, true},
        {"a second change in a row draws unkept", true, false, false},
        {"and so does a third", true, false, false},
        {"unchanged: drawn and kept again", false, false, true},
        {"then copied", false, true, true},
        {"a single change keeps once more", true, false, true},
        {"and is copied after it", false, true, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.change) ++stamp[1];
        const std::size_t copiesBefore = cache.copies();
        const int drawingsBefore = drawings;
        const Difference d = againstDirect(surface, 6, 5, 30);
        EXPECT_EQ(d.pixels, 0);
        EXPECT_EQ(cache.copies() - copiesBefore, step.copied ? 1u : 0u);
        EXPECT_EQ(drawings - drawingsBefore, step.copied ? 0 : 1);
        EXPECT_EQ(cache.holdsPixels(), step.kept);
    }
}

TEST_F(DrawingCacheRig, AtAFractionOfAPixelTheLayerIsWithinOneStep) {
    Surface surface;
    const Difference first = againstDirect(surface, 7.25, 9.5, 0, Rectangle(0, 0, side, side));
    const auto firstPixels = surface.pixels();
    const Difference copied = againstDirect(surface, 7.25, 9.5, 0, Rectangle(0, 0, side, side));
    EXPECT_EQ(drawings, 1);
    EXPECT_EQ(cache.copies(), 1u);
    EXPECT_TRUE(cache.holdsLayer());
    EXPECT_LE(first.largest, 1) << first.pixels;
    EXPECT_EQ(differenceOf(firstPixels, surface.pixels()).pixels, 0);  // the copy is the first paint again
    EXPECT_LE(copied.largest, 1);
    // Another fraction draws the layer again; a whole pixel further on the same fraction does not.
    againstDirect(surface, 7.75, 9.5, 0);
    EXPECT_EQ(drawings, 2);
    const Difference moved = againstDirect(surface, 8.75, 10.5, 0);
    EXPECT_EQ(drawings, 2);
    EXPECT_LE(moved.largest, 1);
}

TEST_F(DrawingCacheRig, TheLayerIsCompositedOnlyWhereItIsInked) {
    // A small mark in the middle of a wide empty area, the way a skin's hidden corona leaves one,
    // and a drawing that leaves the layer empty: outside the ink every pixel stays exactly what
    // was under it, inside it is the direct drawing within one step, and a copy repeats the paint.
    struct Case {
        const char* what;
        std::string document;
        int inked;  // pixels that may change
    };
    const Case cases[] = {
        {"a mark",
         "<svg width='40' height='40' xmlns='http://www.w3.org/2000/svg'>"
         "<rect x='17' y='15' width='6' height='9' style='fill:#2f6f9f;stroke:#c9dcef;stroke-width:1'/></svg>",
         10 * 12},
        {"nothing", "<svg width='40' height='40' xmlns='http://www.w3.org/2000/svg'/>", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        load(c.document);
        DrawingCache fresh;
        Surface background, surface;
        const auto paint = [&]() {
            surface.background(0);
            surface.ctx->save();
            surface.ctx->translate(Point2D(20.25, 10.5));
            surface.ctx->clip(Rectangle(0, 0, side, side));
            fresh.paint(
                surface.ctx, Dimension{side, side}, [this]() { return stamp; },
                [this](const std::shared_ptr<IDrawContext>& on) { drawInto(on); });
            surface.ctx->restore();
        };
        paint();
        const auto first = surface.pixels();
        Surface direct;
        paintAt(direct, 20.25, 10.5, false);
        EXPECT_LE(differenceOf(first, direct.pixels()).largest, 1);
        const Difference changed = differenceOf(first, background.pixels());
        EXPECT_LE(changed.pixels, c.inked);
        // Nothing outside the mark's pixels (36, 25) to (43, 34), with a pixel to spare around them.
        const auto under = background.pixels();
        for (int y = 0; y < 80; ++y) {
            for (int x = 0; x < 100; ++x) {
                if (x < 35 || x > 44 || y < 24 || y > 35) {
                    ASSERT_EQ(first[y * 100 + x], under[y * 100 + x]) << x << "," << y;
                }
            }
        }
        paint();
        EXPECT_EQ(fresh.copies(), 1u);
        EXPECT_EQ(differenceOf(first, surface.pixels()).pixels, 0);
    }
}

TEST_F(DrawingCacheRig, TheLayerIsCompositedAsCairoPaintsIt) {
    // The layer drawn as the cache draws it, painted by cairo with the same clip: whether the cache
    // composites its inked runs itself (the clip lets all of the ink through) or leaves the clip to
    // cairo (a clip through the ink, a clip of a path), every byte is the same, on a first paint
    // and on a copy; a path the caller has begun is still there afterwards.
    const std::string mark =
        "<svg width='40' height='40' xmlns='http://www.w3.org/2000/svg'>"
        "<rect x='13' y='12' width='14' height='15' style='fill:#2f6f9f;fill-opacity:0.6;stroke:#c9dcef'/>"
        "<circle cx='20' cy='20' r='4.5' style='fill:#ffd54a'/></svg>";
    const auto rectangle = [](Rectangle r) {
        return [r](cairo_t* c) { cairo_rectangle(c, r.x, r.y, r.width, r.height); };
    };
    struct Case {
        const char* what;
        const std::string& document;
        double x, y;
        std::function<void(cairo_t*)> clip;
        bool runs;  // composited through the runs
        bool path;  // a path begun before the paint
    };
    const Case cases[] = {
        {"the skin, all of it let through", skin, 20.25, 10.5, rectangle(Rectangle(0, 0, side, side)), true, false},
        {"another fraction", skin, 7.75, 30.125, rectangle(Rectangle(0, 0, side, side)), true, false},
        {"a mark well inside the clip", mark, 41.5, 3.25, rectangle(Rectangle(2.5, 1.5, 35, 36)), true, false},
        {"a clip through the ink", mark, 41.5, 3.25, rectangle(Rectangle(15.5, 14.25, 20, 20)), false, false},
        {"a clip of a path around the ink", mark, 41.5, 3.25,
         [](cairo_t* c) { cairo_arc(c, 20, 20, 19.5, 0, 6.283185307179586); }, false, false},
        {"a path begun", mark, 41.5, 3.25, rectangle(Rectangle(0, 0, side, side)), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        load(c.document);
        DrawingCache fresh;
        Surface cached, reference;
        const auto clipAt = [&](Surface& on) {
            on.ctx->save();
            on.ctx->translate(Point2D(c.x, c.y));
            cairo_new_path(on.cr());
            c.clip(on.cr());
            cairo_clip(on.cr());
            on.ctx->setStrokeColor(strokeColor);
        };
        // The reference: the layer as the cache makes it, painted whole by cairo.
        clipAt(reference);
        const double phaseX = c.x - std::floor(c.x), phaseY = c.y - std::floor(c.y);
        auto layer = CairoGlintFactory::getInstance().createImageSurface(static_cast<int>(std::ceil(phaseX + side)),
                                                                         static_cast<int>(std::ceil(phaseY + side)));
        auto onLayer = CairoGlintFactory::getInstance().createContext(layer);
        reference.ctx->clone(onLayer);
        onLayer->resetClip();
        onLayer->translate(Point2D(phaseX, phaseY));
        image->draw(onLayer);
        onLayer.reset();
        cairo_surface_flush(cairoOf(layer));
        cairo_set_source_surface(reference.cr(), cairoOf(layer), -phaseX, -phaseY);
        cairo_paint(reference.cr());
        reference.ctx->restore();

        for (int paint = 0; paint < 2; ++paint) {
            cached.background(0);
            clipAt(cached);
            if (c.path) {
                cairo_move_to(cached.cr(), 1, 2);
                cairo_line_to(cached.cr(), 5, 7);
            }
            fresh.paint(
                cached.ctx, Dimension{side, side}, [this]() { return stamp; },
                [this](const std::shared_ptr<IDrawContext>& on) { drawInto(on); });
            if (c.path) {
                double px = 0, py = 0;
                cairo_get_current_point(cached.cr(), &px, &py);
                EXPECT_EQ(px, 5);
                EXPECT_EQ(py, 7);
            }
            cached.ctx->restore();
            EXPECT_EQ(differenceOf(cached.pixels(), reference.pixels()).pixels, 0) << "paint " << paint;
        }
        EXPECT_EQ(fresh.copies(), 1u);
        EXPECT_EQ(fresh.runComposites(), c.runs ? 2u : 0u);
    }
}

/// A drawing recorded to be replayed onto images of 100 × 80 (as the bands of a circuit layer are).
struct ReplayedOntoImages : CairoSurface {
    ReplayedOntoImages() : CairoSurface(cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr)) {
        markReplayedOntoImages(getCairoSurface());
    }
    Rectangle getSize() override { return Rectangle(0, 0, 100, 80); }
    /// Replays what was drawn onto the surface, over what it holds.
    void replayOnto(Surface& surface) {
        cairo_t* c = surface.cr();
        cairo_save(c);
        cairo_set_source_surface(c, getCairoSurface(), 0, 0);
        cairo_paint(c);
        cairo_restore(c);
    }
};

TEST_F(DrawingCacheRig, OnADrawingReplayedOntoImagesTheLayerIsKept) {
    // Its pixels cannot be read back there, so the cache keeps its layer: the second paint copies
    // it, and both replay within one step of drawing directly, byte for byte alike.
    std::vector<std::vector<std::uint32_t>> replayed;
    for (int paint = 0; paint < 2; ++paint) {
        auto recording = std::make_shared<ReplayedOntoImages>();
        const std::shared_ptr<IDrawContext> on = CairoGlintFactory::getInstance().createContext(recording);
        on->translate(Point2D(7, 9));
        on->clip(Rectangle(0, 0, side, side));
        cache.paint(
            on, Dimension{side, side}, [this]() { return stamp; },
            [this](const std::shared_ptr<IDrawContext>& c) { drawInto(c); });
        Surface surface;
        recording->replayOnto(surface);
        replayed.push_back(surface.pixels());
    }
    EXPECT_EQ(drawings, 1);
    EXPECT_EQ(cache.copies(), 1u);
    EXPECT_TRUE(cache.holdsLayer());
    EXPECT_FALSE(cache.holdsPixels());
    Surface direct;
    paintAt(direct, 7, 9, false);
    EXPECT_LE(differenceOf(replayed[0], direct.pixels()).largest, 1);
    EXPECT_EQ(differenceOf(replayed[0], replayed[1]).pixels, 0);
}

/// Skins of 40 × 40 over a few strokes, each through a cache of its own and painted as a paint walk
/// paints a component (moved there and clipped to it): at whole pixels and at fractions of one,
/// spread over 560 × 400 so that the edges of the bands and of a changed part cross some of them.
struct SkinScene {
    static constexpr int width = 560, height = 400, skins = 36;
    explicit SkinScene(DrawingCacheRig& rig) : rig(rig) {}
    static Point2D placeOf(int i) {
        const double fraction = i % 3 == 0 ? 0.0 : 0.25 * (i % 4) + 0.125;
        const int column = i % 9, row = i / 9;
        return Point2D(6 + column * 61 + fraction, 4 + row * 97 + (i % 5) * 7 + fraction * 0.5);
    }
    void draw(const std::shared_ptr<IDrawContext>& on) {
        for (int i = 0; i < 8; ++i) {
            on->setStrokeWidth(1.5 + i % 3);
            on->setStrokeColor(ColorRGBA(0.9, 0.3 + i * 0.05, 0.5, 0.6));
            on->moveTo(Point2D(3.3 + i * 67.1, 2.7));
            on->lineTo(Point2D(540.6 - i * 41.3, 396.2));
            on->stroke();
        }
        for (int i = 0; i < skins; ++i) {
            auto scope = std::make_shared<components::ScratchGraphics>(on);
            scope->translate(placeOf(i));
            clipRect(*scope, Rectangle(0, 0, side, side));
            scope->setStrokeColor(ColorRGBA(0, 0, 0, 1));
            caches[static_cast<std::size_t>(i)].paint(
                scope, Dimension{side, side}, [this, i]() { return stamps[static_cast<std::size_t>(i)]; },
                [this](const std::shared_ptr<IDrawContext>& at) { rig.drawInto(at); });
        }
    }
    /// The layer painted onto a canvas over opaque and translucent stripes, the scene at (13, 9).
    std::unique_ptr<Canvas> paint(KeptLayer& layer) {
        auto canvas = std::make_unique<Canvas>(width + 40, height + 40);
        for (int y = 0; y < height + 40; y += 10) {
            canvas->ctx->setFillColor(ColorRGBA(0.2, 0.1, 0.3, y % 20 ? 0.7 : 1));
            canvas->ctx->rect(Rectangle(0, y, width + 40, 10));
            canvas->ctx->fill();
        }
        auto scope = std::make_shared<components::ScratchGraphics>(canvas->ctx);
        scope->translate(Point2D(13, 9));
        clipRect(*scope, Rectangle(0, 0, width, height));
        scope->setStrokeColor(ColorRGBA(0, 0, 0, 1));
        scope->setFillColor(ColorRGBA(0, 0, 0, 1));
        EXPECT_TRUE(layer.paint(scope, Rectangle(0, 0, width, height),
                                [this](const std::shared_ptr<IDrawContext>& on, const Rectangle&) { draw(on); }));
        return canvas;
    }
    std::size_t total(std::size_t (DrawingCache::*count)() const) const {
        std::size_t sum = 0;
        for (const DrawingCache& c : caches) sum += (c.*count)();
        return sum;
    }

    DrawingCacheRig& rig;
    std::vector<DrawingCache> caches = std::vector<DrawingCache>(skins);
    std::vector<DrawingCache::Stamp> stamps = std::vector<DrawingCache::Stamp>(skins, DrawingCache::Stamp{1, 1});
};

TEST_F(DrawingCacheRig, ALayerOfSkinsDrawnInBandsHoldsTheBytesOfOneDrawnOnOneThread) {
    const bool threads = BandPool::shared().bands() >= 2;
    SkinScene oneScene(*this), bandedScene(*this);
    KeptLayer one, banded;
    banded.setMostBands(-1);
    const auto oneFirst = oneScene.paint(one), bandedFirst = bandedScene.paint(banded);
    EXPECT_EQ(worstStep(*oneFirst, *bandedFirst), 0) << "a first paint";
    EXPECT_EQ(banded.partsInBands(), threads ? 1u : 0u);
    for (int i = 0; i < SkinScene::skins; ++i) {
        SCOPED_TRACE(i);
        // At whole pixels too the layer's way, on the layer's pixels as on the bands' list.
        EXPECT_TRUE(oneScene.caches[static_cast<std::size_t>(i)].holdsLayer());
        EXPECT_FALSE(oneScene.caches[static_cast<std::size_t>(i)].holdsPixels());
        EXPECT_TRUE(bandedScene.caches[static_cast<std::size_t>(i)].holdsLayer());
    }
    EXPECT_EQ(bandedScene.total(&DrawingCache::runComposites), oneScene.total(&DrawingCache::runComposites));
    EXPECT_EQ(bandedScene.total(&DrawingCache::runComposites), static_cast<std::size_t>(SkinScene::skins));

    // A large part changed, whose edges cut skins (their clips cut the ink: composited by cairo),
    // and some skins drawn anew: every other one copied.
    load(otherSkin);
    for (int i = 0; i < SkinScene::skins; i += 4) {
        ++oneScene.stamps[static_cast<std::size_t>(i)][1];
        ++bandedScene.stamps[static_cast<std::size_t>(i)][1];
    }
    const Rectangle part(30.5, 20.25, 480, 350);
    ASSERT_GE(part.width * part.height, KeptLayer::fewestBandedPixels);
    one.invalidate(part);
    banded.invalidate(part);
    const std::size_t runsBefore = bandedScene.total(&DrawingCache::runComposites);
    const auto oneAgain = oneScene.paint(one), bandedAgain = bandedScene.paint(banded);
    EXPECT_EQ(worstStep(*oneAgain, *bandedAgain), 0) << "after a change";
    EXPECT_GT(worstStep(*oneAgain, *oneFirst), 50) << "the change shows";
    EXPECT_EQ(banded.partsInBands(), threads ? 2u : 0u);
    EXPECT_EQ(bandedScene.total(&DrawingCache::copies), oneScene.total(&DrawingCache::copies));
    EXPECT_GT(bandedScene.total(&DrawingCache::copies), 0u);
    const std::size_t runs = bandedScene.total(&DrawingCache::runComposites) - runsBefore;
    const std::size_t paints = bandedScene.total(&DrawingCache::copies) + bandedScene.total(&DrawingCache::draws) -
                               static_cast<std::size_t>(SkinScene::skins);
    EXPECT_GT(runs, 0u);
    EXPECT_LT(runs, paints) << "some skins composited under a clip through their ink";
}

TEST_F(DrawingCacheRig, OnAListForBandsTheLayersCompositeIsListed) {
    // The composite through the runs and the paint under a clip through the ink are listed and
    // replay the bytes of painting onto an image, drawn and copied; what would take a path the
    // caller had begun is refused (drawn directly).
    struct Case {
        const char* what;
        Rectangle clip;
        bool path, runs, refused;
    };
    const Case cases[] = {
        {"all of the ink let through", Rectangle(0, 0, side, side), false, true, false},
        {"a clip through the ink", Rectangle(3.5, 12.25, 30, 20), false, false, false},
        {"a path begun", Rectangle(0, 0, side, side), true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DrawingCache onImage, listed;
        Canvas direct(100, 80), replayed(100, 80);
        // As on pixels drawn before, as a replay's are.
        endClearState(cairoOf(direct.image), 0, 0);
        DrawList list(100, 80);
        ASSERT_TRUE(list.usable());
        const auto paintOn = [&](const std::shared_ptr<IDrawContext>& ctx, DrawingCache& cache, double x) {
            ctx->save();
            ctx->translate(Point2D(x, 20.5));
            ctx->clip(c.clip);
            ctx->setStrokeColor(strokeColor);
            if (c.path) cairo_move_to(CairoDrawContext::innermost(ctx.get())->getCairoContext(), 1, 2);
            cache.paint(
                ctx, Dimension{side, side}, [this]() { return stamp; },
                [this](const std::shared_ptr<IDrawContext>& at) { drawInto(at); });
            ctx->restore();
        };
        {
            auto on = CairoGlintFactory::getInstance().createContext(list.target());
            // Drawn, then copied at another place of the same fraction of a pixel.
            for (const double x : {4.25, 51.25}) {
                paintOn(direct.ctx, onImage, x);
                paintOn(on, listed, x);
            }
        }
        EXPECT_EQ(list.refused(), c.refused);
        EXPECT_EQ(listed.copies(), 1u);
        EXPECT_EQ(listed.runComposites(), onImage.runComposites());
        EXPECT_EQ(listed.runComposites(), c.runs ? 2u : 0u);
        if (c.refused) continue;
        list.finish();
        cairo_surface_t* pixels = cairoOf(replayed.image);
        ASSERT_TRUE(list.replay(PixelSpan{0, 0, 100, 80}, DrawList::pixelsOf(pixels)));
        cairo_surface_mark_dirty(pixels);
        EXPECT_EQ(worstStep(replayed, direct), 0);
        EXPECT_GT(replayed.inkedPixels(), 400);
    }
}

TEST_F(DrawingCacheRig, ALayerDrawnAgainWhileAListHoldsItIsDrawnOnPixelsOfItsOwn) {
    // The list's bands may still composite the first drawing when the second is made.
    Canvas direct(100, 80), replayed(100, 80);
    endClearState(cairoOf(direct.image), 0, 0);
    DrawingCache onImage, listed;
    DrawList list(100, 80);
    const auto paintBoth = [&](double x) {
        auto on = CairoGlintFactory::getInstance().createContext(list.target());
        for (const std::shared_ptr<IDrawContext>& ctx : {direct.ctx, on}) {
            ctx->save();
            ctx->translate(Point2D(x, 20.5));
            ctx->clip(Rectangle(0, 0, side, side));
            ctx->setStrokeColor(strokeColor);
            (ctx == on ? listed : onImage)
                .paint(
                    ctx, Dimension{side, side}, [this]() { return stamp; },
                    [this](const std::shared_ptr<IDrawContext>& at) { drawInto(at); });
            ctx->restore();
        }
    };
    paintBoth(4.25);
    load(otherSkin);
    ++stamp[1];
    paintBoth(51.25);
    EXPECT_EQ(listed.draws(), 2u);
    list.finish();
    cairo_surface_t* pixels = cairoOf(replayed.image);
    ASSERT_TRUE(list.replay(PixelSpan{0, 0, 100, 80}, DrawList::pixelsOf(pixels)));
    cairo_surface_mark_dirty(pixels);
    EXPECT_EQ(worstStep(replayed, direct), 0) << "each place shows the drawing it was painted with";
}

TEST_F(DrawingCacheRig, WhatIsNeverKept) {
    Surface surface;
    struct Case {
        const char* what;
        std::function<void()> prepare;
    };
    const Case cases[] = {
        {"a scale", [&]() { surface.ctx->scale(Point2D(2.0, 2.0)); }},
        {"a rotation", [&]() { surface.ctx->rotate(0.1); }},
        {"a clip beyond the area", [&]() { surface.ctx->resetClip(); }},
        {"another operator", [&]() { cairo_set_operator(surface.cr(), CAIRO_OPERATOR_ADD); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DrawingCache fresh;
        for (int i = 0; i < 2; ++i) {
            surface.ctx->save();
            surface.ctx->translate(Point2D(3.5, 3));
            c.prepare();
            fresh.paint(
                surface.ctx, Dimension{side, side}, [this]() { return stamp; },
                [this](const std::shared_ptr<IDrawContext>& on) { drawInto(on); });
            surface.ctx->restore();
        }
        EXPECT_EQ(fresh.copies(), 0u);
        EXPECT_EQ(fresh.draws(), 2u);
    }
}

TEST_F(DrawingCacheRig, ADrawingThatChangesOrThrowsIsNotKept) {
    Surface surface;
    // The stamp moves while drawing: drawn, not kept.
    cache.paint(
        surface.ctx, Dimension{side, side}, [this]() { return stamp; },
        [this](const std::shared_ptr<IDrawContext>& on) {
            drawInto(on);
            ++stamp[1];
        });
    EXPECT_FALSE(cache.holdsPixels());
    for (const double x : {0.0, 0.5}) {
        SCOPED_TRACE(x);
        surface.ctx->save();
        surface.ctx->translate(Point2D(x, 0));
        surface.ctx->clip(Rectangle(0, 0, side, side));
        EXPECT_THROW(cache.paint(
                         surface.ctx, Dimension{side, side}, [this]() { return stamp; },
                         [](const std::shared_ptr<IDrawContext>&) { throw std::runtime_error("broken"); }),
                     std::runtime_error);
        surface.ctx->restore();
        EXPECT_FALSE(cache.holdsPixels());
        EXPECT_FALSE(cache.holdsLayer());
    }
    // Afterwards it draws and keeps as ever.
    surface.background(0);
    paintAt(surface, 0, 0, true);
    surface.background(0);
    paintAt(surface, 0, 0, true);
    EXPECT_EQ(cache.copies(), 1u);
}

}  // namespace drawingCacheTest
