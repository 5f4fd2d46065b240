// ctest-label: subsystem-9
#include <gtest/gtest.h>

#include <cairo.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "tarsel/glint/BandPool.h"
#include "tarsel/glint/CairoDrawContext.h"
#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/DrawList.h"
#include "tarsel/glint/Graphics.h"
#include "tarsel/glint/ImageTarget.h"
#include "tarsel/glint/KeptLayer.h"
#include "tarsel/glint/testing/PixelHelpers.h"

namespace drawListTest {

using namespace tarsel::glint;
using tarsel::glint::testing::Canvas;
using tarsel::glint::testing::worstStep;

// Draws a scene into a DrawList and replays it by bands of rows on several threads, checking that
// the pixels match the same scene drawn directly, and that a drawing the list cannot reproduce is
// refused. A context made on list.target() does the listing, while each replay() writes its own
// PixelSpan of a shared image and returns only once finish() has closed the list. The KeptLayer
// tests check the layer built on this: one layer stays on the painting thread, another may use
// bands, and both must give the same result, also when a drawing has to fall back to direct
// painting.
constexpr int width = 240, height = 160;

/// An opaque image of 24 × 16 with a gradient of red, for paints and copies.
std::shared_ptr<IDrawContext> picture() {
    auto made =
        CairoGlintFactory::getInstance().createContext(CairoGlintFactory::getInstance().createImageSurface(24, 16));
    for (int x = 0; x < 24; ++x) {
        // Alpha runs from 0.5 at x = 0 to about 0.98 at x = 23, so where the picture is painted
        // the pixels beneath show through and the order of drawing matters.
        made->setFillColor(ColorRGBA(x / 24.0, 0.2, 0.5, 0.5 + x / 48.0));
        made->rect(Rectangle(x, 0, 1, 16));
        made->fill();
    }
    return made;
}

/// Strokes, dashes and fills at fractions of a pixel, texts from masks and from outlines, a clip of
/// a disc and one of a fractional rectangle given back by a restore, an image painted and areas
/// copied from an image that is let go of at once, spread over rows that several bands cut.
void scene(const std::shared_ptr<IDrawContext>& on) {
    for (int i = 0; i < 12; ++i) {
        // Widths cycle through 1, 2.3 and 3.6 while the alphas below cycle through four values, so
        // the twelve strokes meet each pairing of width and alpha once.
        on->setStrokeWidth(1 + (i % 3) * 1.3);
        on->setStrokeColor(ColorRGBA(0.9, 0.2 + i * 0.05, 0.4, 0.4 + (i % 4) * 0.15));
        if (i % 2 == 0)
            on->setDash(std::make_shared<Dash>(std::vector<double>{5.5, 2.25}, 0.75));
        else
            on->disableDash();
        on->moveTo(Point2D(2.3 + i * 19.1, 1.7));
        // The lines run from near the top edge down to row 158.2 for i = 0 and row 124.1 for i =
        // 11, so with three bands each stroke has pixels in all of them.
        on->lineTo(Point2D(230.6 - i * 7.3, 158.2 - i * 3.1));
        on->stroke();
    }
    on->disableDash();
    on->save();
    on->arc(Point2D(120.5, 80.25), 55, 0, 2 * std::numbers::pi);
    on->clip();
    for (int i = 0; i < 8; ++i) {
        on->setFillColor(ColorRGBA(0.1, 0.8 - i * 0.05, 0.3, 0.6));
        on->arc(Point2D(70.5 + i * 14.2, 50 + (i * 37) % 70 + 0.4), 12 + i % 3, 0, 2 * std::numbers::pi);
        on->fill();
    }
    on->restore();
    on->save();
    clipRect(*on, Rectangle(10.5, 90.25, 150.5, 60.5));
    for (int i = 0; i < 6; ++i) {
        on->setFillColor(ColorRGBA(1, 1, 0.9, 0.9));
        on->moveTo(Point2D(12.5 + i * 24.7, 105 + i * 7.25));
        const std::string text = "list " + std::to_string(i);
        if (i % 2 == 0) {
            // fillText is called on the CairoDrawContext itself, so innermost() has to reach it
            // through whatever wraps `on`.
            CairoDrawContext::innermost(on.get())->fillText(text);
        } else {
            on->textPath(text);
            on->fill();
        }
    }
    on->restore();
    on->save();
    on->translate(Point2D(180, 20));
    // The context from picture() is gone at the end of this statement, while a band may paint the
    // image later; the replay depends on the list still having those pixels then.
    on->drawSurface(picture()->getSurface(), 0.75);
    on->restore();
    // The point is where the area's corner lands, not an offset. The copies start at rows 60, 82,
    // 104 and 126 and are 9 rows high, so the third crosses the border at row 106 of three bands,
    // and the first and last cross those at 64 and 128 of five.
    for (int i = 0; i < 4; ++i) picture()->copyAreaTo(on, Rectangle(2, 3, 14, 9), Point2D(170 + i * 3, 60 + i * 22));
}

/// The scene drawn directly onto a canvas, over pixels drawn before (as a layer's are).
std::unique_ptr<Canvas> drawnDirectly(const std::function<void(const std::shared_ptr<IDrawContext>&)>& draw) {
    auto canvas = std::make_unique<Canvas>(width, height);
    endClearState(dynamic_cast<CairoSurface&>(*canvas->image).getCairoSurface(), 0, 0);
    draw(canvas->ctx);
    return canvas;
}

/// The rows of `bands` bands of the canvas.
std::vector<PixelSpan> bandsOf(int bands) {
    std::vector<PixelSpan> rows;
    // A PixelSpan holds edges, not a size: left, top, right, bottom. Each band ends at the row
    // where the next begins, so none is missed or written twice even when the height does not
    // divide: three bands get rows 0 to 53, 53 to 106 and 106 to 160.
    for (int i = 0; i < bands; ++i) rows.push_back(PixelSpan{0, height * i / bands, width, height * (i + 1) / bands});
    return rows;
}

TEST(DrawList, BandsThatFollowTheDrawingGiveTheBytesOfDrawingDirectly) {
    const auto direct = drawnDirectly(scene);
    for (int bands : {1, 3, 5}) {
        SCOPED_TRACE(std::to_string(bands) + " bands");
        DrawList list(width, height);
        ASSERT_TRUE(list.usable());
        Canvas replayed(width, height);
        cairo_surface_t* image = dynamic_cast<CairoSurface&>(*replayed.image).getCairoSurface();
        const DrawList::Pixels pixels = DrawList::pixelsOf(image);
        ASSERT_NE(pixels.data, nullptr);
        // Every band starts before anything is listed and follows the drawing.
        std::vector<std::thread> threads;
        // Each thread writes only its own element, so no lock is needed. A vector<bool> would pack
        // neighbours into shared bytes and race. The -1 marks a band that never reported, apart
        // from 0 for a replay that returned false.
        std::vector<int> drawn(static_cast<std::size_t>(bands), -1);
        const std::vector<PixelSpan> rows = bandsOf(bands);
        for (int band = 0; band < bands; ++band)
            threads.emplace_back([&, band] {
                drawn[static_cast<std::size_t>(band)] = list.replay(rows[static_cast<std::size_t>(band)], pixels);
            });
        {
            auto on = CairoGlintFactory::getInstance().createContext(list.target());
            scene(on);
        }
        // This has to come before the joins: the replays wait for the end of the list, and joining
        // first would block forever.
        list.finish();
        for (std::thread& t : threads) t.join();
        // The bands wrote into the image's memory without cairo, which must be told before it uses
        // the surface again.
        cairo_surface_mark_dirty(image);
        for (int band = 0; band < bands; ++band) EXPECT_EQ(drawn[static_cast<std::size_t>(band)], 1) << band;
        EXPECT_FALSE(list.refused());
        // The scene makes 12 strokes, 8 discs, 6 texts, 1 painted image and 4 copies, 31 drawings
        // in all.
        EXPECT_GE(list.size(), 30u);
        EXPECT_EQ(worstStep(replayed, *direct), 0);
        // Guards against two nearly empty images passing as equal: at least 7680 of the 38400
        // pixels must be inked.
        EXPECT_GT(replayed.inkedPixels(), width * height / 5);
    }
}

TEST(DrawList, WhatCannotBeListedExactlyIsRefused) {
    struct Case {
        const char* what;
        std::function<void(const std::shared_ptr<IDrawContext>&)> draw;
        bool refused;
    };
    const auto square = [](const std::shared_ptr<IDrawContext>& on) { on->rect(Rectangle(10, 10, 20, 20)); };
    const Case cases[] = {
        {"a fill",
         [&](const auto& on) {
             square(on);
             on->fill();
         },
         false},
        {"a solid fill under a scale",
         [&](const auto& on) {
             on->scale(Point2D(2, 1.5));
             square(on);
             on->fill();
         },
         false},
        {"a stroke under a scale",
         [&](const auto& on) {
             // Path points pass through the matrix as they are added, but a stroke's pen is shaped
             // by the matrix too, so unlike the fill above the scale does not end with the path.
             on->scale(Point2D(2, 1.5));
             square(on);
             on->stroke();
         },
         true},
        {"an image painted under a scale",
         [](const auto& on) {
             on->scale(Point2D(1.5, 1.5));
             on->drawSurface(picture()->getSurface(), 1.0);
         },
         true},
        {"a clip reset", [](const auto& on) { on->resetClip(); }, true},
        {"a copy from the target", [](const auto& on) { on->copyAreaTo(picture(), Rectangle(0, 0, 5, 5), Point2D()); },
         true},
        {"cairo drawing onto the target itself",
         [](const auto& on) { cairo_paint(CairoDrawContext::innermost(on.get())->getCairoContext()); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DrawList list(width, height);
        auto on = CairoGlintFactory::getInstance().createContext(list.target());
        on->setFillColor(ColorRGBA(1, 0, 0, 1));
        on->setStrokeColor(ColorRGBA(0, 0, 1, 1));
        c.draw(on);
        // Read before finish(): a refusal is known as soon as the drawing is made, not first at
        // the replay.
        EXPECT_EQ(list.refused(), c.refused);
        list.finish();
        Canvas onto(width, height);
        // Runs on the listing thread, so finish() must already have been called; the replay of an
        // accepted list that is still open would wait for its own caller.
        EXPECT_EQ(list.replay(PixelSpan{0, 0, width, height},
                              DrawList::pixelsOf(dynamic_cast<CairoSurface&>(*onto.image).getCairoSurface())),
                  !c.refused);
    }
}

TEST(DrawList, AReplayWaitsForTheDrawingAndChangesOnlyTheRowsOfItsBand) {
    DrawList list(width, height);
    Canvas onto(width, height);
    onto.ctx->setFillColor(ColorRGBA(0, 1, 0, 1));
    onto.ctx->rect(Rectangle(0, 0, width, height));
    onto.ctx->fill();
    cairo_surface_t* image = dynamic_cast<CairoSurface&>(*onto.image).getCairoSurface();
    const DrawList::Pixels pixels = DrawList::pixelsOf(image);
    std::atomic<bool> returned{false};
    std::thread band([&] {
        EXPECT_TRUE(list.replay(PixelSpan{20, 40, 200, 80}, pixels));
        returned = true;
    });
    {
        auto on = CairoGlintFactory::getInstance().createContext(list.target());
        on->setFillColor(ColorRGBA(1, 0, 0, 1));
        // Covers rows 60 to 160 over the full width, so inside the band rows 40 to 60 receive no
        // drawing and show what the replay itself leaves there.
        on->rect(Rectangle(0, 60, width, 100));  // half inside the band's rows
        on->fill();
    }
    // Gives the band time to return too early. A slow machine cannot make a correct replay fail
    // here; at worst a wrong one goes unnoticed.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(returned) << "the drawing is not done";
    list.finish();
    band.join();
    cairo_surface_mark_dirty(image);
    using tarsel::glint::testing::GREEN;
    using tarsel::glint::testing::RED;
    using tarsel::glint::testing::TRANSPARENT;
    // This pixel was green before, so the replay clears its span first instead of drawing over the
    // old content.
    EXPECT_EQ(onto.at(100, 50), TRANSPARENT) << "the band starts transparent";
    EXPECT_EQ(onto.at(100, 70), RED);
    EXPECT_EQ(onto.at(100, 90), GREEN) << "below the band";
    EXPECT_EQ(onto.at(100, 30), GREEN) << "above the band";
    EXPECT_EQ(onto.at(10, 70), GREEN) << "left of the band";
    EXPECT_EQ(onto.at(210, 70), GREEN) << "right of the band";
}

TEST(DrawList, ContextsKeepingTheTargetOfAListGoneDrawNothing) {
    std::shared_ptr<IDrawContext> on;
    {
        DrawList list(width, height);
        // The context outlives the list at the end of this block and still holds its target, so
        // the target must not reach back into the list afterwards.
        on = CairoGlintFactory::getInstance().createContext(list.target());
    }
    on->setFillColor(ColorRGBA(1, 0, 0, 1));
    on->rect(Rectangle(0, 0, 10, 10));
    EXPECT_NO_THROW(on->fill());
    EXPECT_EQ(CairoDrawContext::innermost(on.get())->listing(), nullptr);
}

TEST(KeptLayer, ADrawingThatCannotBeListedIsDrawnDirectlyAndSoAreTheNextFewLargeParts) {
    // With fewer than two bands in the pool nothing is painted in bands and the expected counts
    // drop to 0; the pixel comparisons hold either way.
    const bool threads = BandPool::shared().bands() >= 2;
    constexpr int big = 480;   // large enough for bands
    // Captured by reference, so clearing it later changes what the same callback draws.
    bool scaledStroke = true;  // which cannot be listed
    const auto draw = [&](const std::shared_ptr<IDrawContext>& on, const Rectangle&) {
        scene(on);
        on->save();
        if (scaledStroke) on->scale(Point2D(1.5, 1.5));
        on->setStrokeColor(ColorRGBA(0.2, 0.3, 1, 0.8));
        on->rect(Rectangle(20.5, 20.5, 100, 80));
        on->stroke();
        on->restore();
    };
    KeptLayer one, several;
    several.setMostBands(-1);
    const auto paintBoth = [&] {
        Canvas alone(big, big), banded(big, big);
        for (Canvas* c : {&alone, &banded}) {
            c->ctx->setStrokeColor(ColorRGBA(0, 0, 0, 1));
            c->ctx->setFillColor(ColorRGBA(0, 0, 0, 1));
        }
        // Both layers live across the calls, so their kept pixels are discarded to have the
        // callback run again for each paint.
        one.invalidateAll();
        several.invalidateAll();
        EXPECT_TRUE(one.paint(alone.ctx, Rectangle(0, 0, big, big), draw));
        EXPECT_TRUE(several.paint(banded.ctx, Rectangle(0, 0, big, big), draw));
        return worstStep(alone, banded);
    };
    EXPECT_EQ(paintBoth(), 0);
    EXPECT_EQ(several.partsInBands(), 0u) << "refused, drawn directly";
    scaledStroke = false;
    // The refused paint above counts as the first of partsDrawnAfterRefusal. If that were 4, this
    // loop would paint three times and the fifth paint would be the first one listed again.
    for (int i = 1; i < KeptLayer::partsDrawnAfterRefusal; ++i) EXPECT_EQ(paintBoth(), 0);
    EXPECT_EQ(several.partsInBands(), 0u) << "drawn directly without listing";
    EXPECT_EQ(paintBoth(), 0);
    EXPECT_EQ(several.partsInBands(), threads ? 1u : 0u) << "listed again";
}

TEST(KeptLayer, BandsCompositeTheWholeLayerUnderTheTargetsClipAsThePaintingThreadDoes) {
    const bool threads = BandPool::shared().bands() >= 2;
    constexpr int big = 480, ground = 520;
    for (cairo_format_t format : {CAIRO_FORMAT_ARGB32, CAIRO_FORMAT_RGB24}) {
        SCOPED_TRACE(format == CAIRO_FORMAT_RGB24 ? "onto pixels without alpha" : "onto pixels with alpha");
        KeptLayer one, several;
        several.setMostBands(-1);
        std::vector<unsigned char> bytes[2];
        for (int i = 0; i < 2; ++i) {
            auto image = std::make_shared<CairoImageSurface>(cairo_image_surface_create(format, ground, ground));
            auto on = CairoGlintFactory::getInstance().createContext(image);
            for (int y = 0; y < ground; y += 8) {
                // Stripes alternate between opaque and 0.6 alpha, starting opaque at y = 0, so the
                // layer is composited over both kinds of ground.
                on->setFillColor(ColorRGBA(0.2, 0.1 + y / 1000.0, 0.3, y % 16 ? 0.6 : 1));
                on->rect(Rectangle(0, y, ground, 8));
                on->fill();
            }
            // A clip of two rectangles of whole pixels, and the layer moved by a translation.
            on->rect(Rectangle(5, 7, 300, 460));
            // Overlaps the first rectangle in columns 280 to 305; together they form a clip that
            // is no single rectangle, so its bounding box would let too much through.
            on->rect(Rectangle(280, 40, 230, 300));
            on->clip();
            // Set after the clip, which therefore stays in surface pixels, while the layer moves
            // to columns 13 to 493 and rows 9 to 489, still inside the ground of 520.
            on->translate(Point2D(13, 9));
            on->setStrokeColor(ColorRGBA(0, 0, 0, 1));
            on->setFillColor(ColorRGBA(0, 0, 0, 1));
            KeptLayer& layer = i == 0 ? one : several;
            EXPECT_TRUE(layer.paint(on, Rectangle(0, 0, big, big),
                                    [](const std::shared_ptr<IDrawContext>& at, const Rectangle&) {
                                        scene(at);
                                        for (int k = 0; k < 10; ++k) {
                                            at->setFillColor(ColorRGBA(0.9, 0.5, 0.1 * k, 0.5));
                                            // The scene fills only the top left 240 by 160 of the
                                            // layer; these translucent bars carry drawing to its
                                            // lower rows and right side, with fractional edges,
                                            // the last ones running past the bottom.
                                            at->rect(Rectangle(20 + k * 45.5, 200 + k * 20.25, 40, 200));
                                            at->fill();
                                        }
                                    }));
            cairo_surface_t* pixels = image->getCairoSurface();
            // Cairo has to complete pending drawing before the image's memory is read directly.
            cairo_surface_flush(pixels);
            const unsigned char* data = cairo_image_surface_get_data(pixels);
            bytes[i].assign(data, data + static_cast<std::ptrdiff_t>(cairo_image_surface_get_stride(pixels)) * ground);
        }
        EXPECT_EQ(one.partsInBands(), 0u);
        EXPECT_EQ(several.partsInBands(), threads ? 1u : 0u);
        std::size_t apart = 0;
        // Counts differing bytes over whole rows, so for RGB24 the unused fourth byte of each
        // pixel must agree as well.
        for (std::size_t k = 0; k < bytes[0].size(); ++k) apart += bytes[0][k] != bytes[1][k];
        EXPECT_EQ(apart, 0u);
    }
}

}  // namespace drawListTest
