// ctest-label: subsystem-9
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "tarsel/glint/BandPool.h"
#include "tarsel/glint/BandedRecording.h"
#include "tarsel/glint/Graphics.h"
#include "tarsel/glint/ImageTarget.h"
#include "tarsel/glint/KeptDrawing.h"
#include "tarsel/glint/KeptLayer.h"
#include "tarsel/glint/testing/PixelHelpers.h"

namespace bandedLayerTest {

using namespace tarsel::glint;
using tarsel::glint::testing::Canvas;
using tarsel::glint::testing::worstStep;

/// Strokes at fractions of a pixel in several widths, dashed lines, translucent circles over each
/// other, texts (from kept masks and from outlines) and kept drawings, spread over 560 × 400 so
/// that every band edge crosses some of each.
struct BandScene {
    // The kept drawings outlive a call of draw, so a second draw of the same scene can reuse what
    // the first one rendered. Comparisons that count renderings therefore need a scene for each
    // side.
    std::vector<KeptDrawing> kept = std::vector<KeptDrawing>(24);
    double shade = 0.8;  // the last line's colour, which a test changes
    int draws = 0;

    // Positions, widths and colours follow from the loop indices and shade alone, so two scenes
    // with the same shade issue the same calls and their pixels can be compared byte for byte.
    void draw(const std::shared_ptr<IDrawContext>& on) {
        ++draws;
        for (int i = 0; i < 24; ++i) {
            on->setStrokeWidth(1 + (i % 4) * 0.9);
            on->setStrokeColor(ColorRGBA(0.9, 0.3 + i * 0.02, 0.5, i == 23 ? shade : 0.45 + (i % 3) * 0.2));
            if (i % 3 == 0)
                on->setDash(std::make_shared<Dash>(std::vector<double>{7.5, 3.25}, 1.5));
            else
                on->disableDash();
            on->moveTo(Point2D(3.3 + i * 17.1, 2.7 + (i % 5) * 13.4));
            on->lineTo(Point2D(540.6 - i * 11.3, 396.2 - i * 3.1));
            on->stroke();
        }
        on->disableDash();
        on->setStrokeWidth(2);
        for (int i = 0; i < 30; ++i) {
            // The remainder scatters the circles over the height instead of along a diagonal: i =
            // 5 lies at 335 + 12.9, i = 6 wraps to 22 + 12.9.
            const Point2D centre(20.25 + i * 18.3, 12.5 + (i * 67) % 380 + 0.4);
            on->setStrokeColor(ColorRGBA(0.35, 0.76, 1.0, 1));
            on->arc(centre, 9.5 + i % 7, 0, 2 * std::numbers::pi);
            on->stroke();
            on->setFillColor(ColorRGBA(0.2, 0.9 - i * 0.02, 0.3, 0.55));
            on->arc(Point2D(centre.x() + 5.5, centre.y() - 3.25), 8 + i % 5, 0, 2 * std::numbers::pi);
            on->fill();
        }
        for (int i = 0; i < 20; ++i) {
            on->setFillColor(ColorRGBA(1, 1, 0.9, 0.9));
            on->moveTo(Point2D(10.5 + i * 26.7, 20 + i * 19.25));
            const std::string text = "band " + std::to_string(i);
            if (i % 2 == 0) {
                // The text call is made on the innermost Cairo context, beneath any wrappers, at
                // the point set through the outer one. The odd texts go through a path and a fill.
                CairoDrawContext::innermost(on.get())->fillText(text);
            } else {
                on->textPath(text);
                on->fill();
            }
        }
        on->setStrokeColor(ColorRGBA(0.35, 0.76, 1.0, 1));
        on->setFillColor(ColorRGBA(0, 0, 0, 1));
        for (int i = 0; i < 24; ++i) {
            // As a paint walk paints a component of 40 × 40: moved there and clipped to it.
            auto scope = std::make_shared<components::ScratchGraphics>(on);
            const int row = i / 12;
            // Two rows of twelve, nudged down by up to 4.5: i = 17 is column 5 of row 1, at (233,
            // 276.5). The offset is counted from the scene's origin, so it relies on the scope of
            // the previous drawing no longer applying.
            scope->translate(Point2D(8 + (i % 12) * 45, 75 + row * 200 + (i % 4) * 1.5));
            clipRect(*scope, Rectangle(0, 0, 40, 40));
            kept[static_cast<std::size_t>(i)].paint(scope, 40, 40, {}, [](const std::shared_ptr<IDrawContext>& at) {
                at->arc(Point2D(20, 20), 14, 0, 2 * std::numbers::pi);
                at->stroke();
                at->setFillColor(ColorRGBA(0.2, 0.6, 1.0, 0.7));
                at->arc(Point2D(25, 16), 9, 0, 2 * std::numbers::pi);
                at->fill();
                at->setFillColor(ColorRGBA(1, 1, 1, 1));
                at->moveTo(Point2D(11, 26));
                CairoDrawContext::innermost(at.get())->fillText("42");
            });
        }
    }
};

/// How many pixels of two canvases of one size differ, the first of them and the largest step of
/// a channel ("" where none does).
std::string differingPixels(const Canvas& a, const Canvas& b) {
    // Both canvases are read within the size of the first, so the second must not be smaller.
    const Rectangle size = a.image->getSize();
    int count = 0, worst = 0;
    std::string first;  // the first few
    for (int y = 0; y < static_cast<int>(size.height); ++y)
        for (int x = 0; x < static_cast<int>(size.width); ++x) {
            const auto p = a.at(x, y), q = b.at(x, y);
            if (p == q) continue;
            // The first four differences are spelled out; the count and the largest step still
            // take in the rest.
            if (count++ < 4) {
                std::ostringstream at;
                at << " (" << x << ", " << y << ") " << p << " against " << q;
                first += at.str();
            }
            for (int d : {p.a - q.a, p.r - q.r, p.g - q.g, p.b - q.b}) worst = std::max(worst, std::abs(d));
        }
    return count == 0 ? "" : std::to_string(count) + " pixels:" + first + ", up to " + std::to_string(worst);
}

// The same scene is drawn straight onto one canvas, and recorded and replayed in bands onto
// another; the two must match exactly. Seven bands are more than the pool's four, and the last
// case starts its clip at odd coordinates, so its bands divide 372 rows from row 17 on instead of
// the whole height.
TEST(BandedRecording, ABandedReplayGivesTheBytesOfDrawingDirectly) {
    constexpr int width = 560, height = 400;
    BandPool pool(4);
    struct Case {
        int bands;
        PixelSpan clip;
    };
    const Case cases[] = {{2, {0, 0, width, height}},
                          {3, {0, 0, width, height}},
                          {4, {0, 0, width, height}},
                          {7, {0, 0, width, height}},
                          {4, {31, 17, 447, 389}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bands) + " bands, clip from " + std::to_string(c.clip.x0));
        Canvas direct(width, height);
        // As on pixels drawn before: the layer's are.
        endClearState(dynamic_cast<CairoSurface&>(*direct.image).getCairoSurface(), 0, 0);
        BandScene once;
        direct.ctx->clip(c.clip.rectangle());
        once.draw(direct.ctx);

        BandScene again;
        BandedRecording recording(width, height, c.clip, c.bands);
        ASSERT_TRUE(recording.usable());
        ASSERT_EQ(recording.bands(), c.bands);
        {
            // The block lets go of the recording context before the first band is replayed.
            auto on = CairoGlintFactory::getInstance().createContext(recording.target());
            on->clip(c.clip.rectangle());
            again.draw(on);
        }
        Canvas replayed(width, height);
        cairo_surface_t* image = dynamic_cast<CairoSurface&>(*replayed.image).getCairoSurface();
        // The pixels are looked up once on this thread and shared by all the bands, which can
        // write side by side because their rows do not overlap.
        const BandedRecording::Pixels pixels = BandedRecording::pixelsOf(image);
        ASSERT_NE(pixels.data, nullptr);
        pool.run(recording.bands(), [&](int band) { EXPECT_TRUE(recording.replay(band, pixels)); });
        // The bands wrote to the image's memory without going through the surface, so cairo has to
        // be told before the surface is used again.
        cairo_surface_mark_dirty(image);
        EXPECT_EQ(differingPixels(replayed, direct), "");
        // The kept drawings were composited from their images in the recording as on the image
        // (those the clip cuts are drawn directly on both).
        int kept = 0;
        for (std::size_t k = 0; k < again.kept.size(); ++k) {
            EXPECT_EQ(again.kept[k].renderCount(), once.kept[k].renderCount()) << k;
            kept += again.kept[k].renderCount();
        }
        // Equal counts would also hold if neither side had kept anything, and equal pixels if both
        // canvases were blank. These two floors rule that out; the second is 28000 pixels.
        EXPECT_GE(kept, 12);
        EXPECT_GT(replayed.inkedPixels(), width * height / 8);
    }
}

TEST(BandedRecording, BandsCoverTheRowsOfTheAreaInOrder) {
    BandedRecording recording(100, 50, PixelSpan{10, 5, 90, 45}, 3);
    ASSERT_EQ(recording.bands(), 3);
    // Carries the end of one band over as the expected start of the next, which shows that there
    // is neither a gap nor an overlap. The 40 rows from 5 to 45 give three bands of at least 13,
    // with one row left over.
    int row = 5;
    for (int band = 0; band < 3; ++band) {
        const PixelSpan rows = recording.rowsOf(band);
        EXPECT_EQ(rows.y0, row);
        EXPECT_EQ(rows.x0, 10);
        EXPECT_EQ(rows.x1, 90);
        EXPECT_GE(rows.height(), 13);
        row = rows.y1;
    }
    EXPECT_EQ(row, 45);
    EXPECT_FALSE(recording.replay(0, BandedRecording::Pixels{})) << "no pixels";
    cairo_surface_t* rgb = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 100, 50);
    EXPECT_EQ(BandedRecording::pixelsOf(rgb).data, nullptr) << "pixels without alpha";
    cairo_surface_destroy(rgb);
    // Four bands are asked for but the area has 2 rows, so there are two bands.
    EXPECT_EQ(BandedRecording(100, 50, PixelSpan{0, 0, 100, 2}, 4).bands(), 2) << "a band holds a row at least";
    EXPECT_FALSE(BandedRecording(100, 50, PixelSpan{0, 60, 100, 80}, 4).usable()) << "no rows of the image";
}

/// A canvas of 600 × 440 over opaque and translucent stripes, the scene's area at (13, 9).
struct BandGround : Canvas {
    BandGround() : Canvas(600, 440) {
        // Opaque and translucent rows take turns, so a layer is composited over both kinds of
        // ground.
        for (int y = 0; y < 440; y += 10) {
            ctx->setFillColor(ColorRGBA(0.2, 0.1, 0.3, 1));
            ctx->rect(Rectangle(0, y, 600, 5));
            ctx->fill();
            ctx->setFillColor(ColorRGBA(0.1, 0.3, 0.1, 0.7));
            ctx->rect(Rectangle(0, y + 5, 600, 5));
            ctx->fill();
        }
    }
    // Both layers of a comparison are painted through here, so they start from the same offset,
    // clip and colours. Returns what the layer's paint returns.
    bool paint(BandScene& scene, KeptLayer& layer) {
        auto scope = std::make_shared<components::ScratchGraphics>(ctx);
        scope->translate(Point2D(13, 9));
        clipRect(*scope, Rectangle(0, 0, 560, 400));
        scope->setStrokeColor(ColorRGBA(0, 0, 0, 1));
        scope->setFillColor(ColorRGBA(0, 0, 0, 1));
        // The rectangle handed to the callback is ignored: the whole scene is drawn whichever part
        // is asked for, and the clip has to keep it to that part. One call here is one count in
        // draws.
        return layer.paint(scope, Rectangle(0, 0, 560, 400),
                           [&scene](const std::shared_ptr<IDrawContext>& on, const Rectangle&) { scene.draw(on); });
    }
};

TEST(KeptLayer, ALayerDrawnInBandsHoldsTheBytesOfOneDrawnOnOneThread) {
    // With fewer than two bands in the process's pool nothing can be split. The pixels must still
    // agree then, but the expected number of banded parts is 0.
    const bool threads = BandPool::shared().bands() >= 2;
    for (bool around : {false, true}) {
        SCOPED_TRACE(around ? "drawn under the clip of what is around a part" : "a part alone");
        BandScene oneScene, bandedScene;
        KeptLayer one, banded;
        // Only this layer is set up for bands. The other keeps its default and must report no
        // banded part.
        banded.setMostBands(-1);
        if (around) {
            const auto wider = [](const Rectangle& r) {
                // Grows a part by 30 on the left and right, 10 above and 15 below: (20, 15, 500,
                // 350) becomes (-10, 5, 560, 375).
                return Rectangle(r.x - 30, r.y - 10, r.width + 60, r.height + 25);
            };
            one.setExtent(wider);
            banded.setExtent(wider);
        }
        // Both layers painted onto canvases of their own: how far apart the canvases come out.
        const auto paintBoth = [&](BandGround& oneOn, BandGround& bandedOn) {
            EXPECT_TRUE(oneOn.paint(oneScene, one));
            EXPECT_TRUE(bandedOn.paint(bandedScene, banded));
            return worstStep(oneOn, bandedOn);
        };
        BandGround oneCanvas, bandedCanvas;
        EXPECT_EQ(paintBoth(oneCanvas, bandedCanvas), 0);
        EXPECT_EQ(one.partsInBands(), 0u);
        EXPECT_EQ(banded.partsInBands(), threads ? 1u : 0u);

        // A large part changed: drawn again in bands, the rest kept.
        oneScene.shade = bandedScene.shade = 0.3;
        const Rectangle part(20, 15, 500, 350);
        // The part has 175000 pixels. Below the threshold the banded path might not be taken, and
        // the counts further down would mean nothing.
        ASSERT_GE(part.width * part.height, KeptLayer::fewestBandedPixels);
        one.invalidate(part);
        banded.invalidate(part);
        // Fresh canvases, because the scene is translucent and painting over the first result
        // would blend it twice.
        BandGround oneAgain, bandedAgain;
        EXPECT_EQ(paintBoth(oneAgain, bandedAgain), 0);
        // Without this, two layers that both ignored the change would pass as equal.
        EXPECT_GT(worstStep(oneAgain, oneCanvas), 50) << "the change shows";
        EXPECT_EQ(banded.partsInBands(), threads ? 2u : 0u);
        // One draw for the first paint and one for the changed part: the scene is recorded once
        // however many bands replay it.
        EXPECT_EQ(bandedScene.draws, 2);
    }
}

// The callback throws after the scene has been drawn in full, so the layer holds a complete
// recording that it must still not keep. The three paints share one scope, so the context also has
// to stay usable after the exception.
TEST(KeptLayer, AnExceptionWhileABandedPartIsRecordedPassesOnAndThePartStaysChanged) {
    BandScene scene;
    KeptLayer layer;
    layer.setMostBands(-1);
    BandGround canvas;
    // Captured by reference: clearing it later makes the same callback succeed.
    bool fail = true;
    const auto draw = [&](const std::shared_ptr<IDrawContext>& on, const Rectangle&) {
        scene.draw(on);
        if (fail) throw std::runtime_error("drawing failed");
    };
    auto scope = std::make_shared<components::ScratchGraphics>(canvas.ctx);
    clipRect(*scope, Rectangle(0, 0, 560, 400));
    scope->setStrokeColor(ColorRGBA(0, 0, 0, 1));
    scope->setFillColor(ColorRGBA(0, 0, 0, 1));
    EXPECT_THROW(layer.paint(scope, Rectangle(0, 0, 560, 400), draw), std::runtime_error);
    fail = false;
    EXPECT_TRUE(layer.paint(scope, Rectangle(0, 0, 560, 400), draw));
    // The failed attempt counts as the first draw, so 2 means exactly one more. The third paint
    // leaves it at 2 because the part is then kept.
    EXPECT_EQ(scene.draws, 2) << "drawn again";
    EXPECT_TRUE(layer.paint(scope, Rectangle(0, 0, 560, 400), draw));
    EXPECT_EQ(scene.draws, 2) << "kept";
}

}  // namespace bandedLayerTest
