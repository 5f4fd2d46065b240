// ctest-label: subsystem-9
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "tarsel/glint/Graphics.h"
#include "tarsel/glint/KeptDrawing.h"
#include "tarsel/glint/testing/PixelHelpers.h"

namespace {

using namespace tarsel::glint;
using namespace tarsel::glint::testing;

/// A pin-like drawing: an outlined ring, a disc over part of it, a text and a line beyond the area's
/// left and right edges, in the context's stroke width and paints.
void ringDiscAndText(const std::shared_ptr<IDrawContext>& on) {
    on->arc(Point2D(15, 15), 10, 0, 2 * std::numbers::pi);
    on->stroke();
    on->moveTo(Point2D(-5, 25));
    on->lineTo(Point2D(40, 29));
    on->stroke();
    on->setFillColor(ColorRGBA(0.2, 0.6, 1.0, 0.7));
    on->arc(Point2D(20, 12), 6, 0, 2 * std::numbers::pi);
    on->fill();
    on->setFillColor(ColorRGBA(1, 1, 1, 1));
    on->moveTo(Point2D(9, 19));
    CairoDrawContext::innermost(on.get())->fillText("42");
}

/// A canvas over a background of two colours, so that compositing shows.
struct KeptCanvas : Canvas {
    KeptCanvas() : Canvas(60, 50) {
        ctx->setFillColor(ColorRGBA(0.1, 0.15, 0.2, 1));
        ctx->rect(Rectangle(0, 0, 60, 50));
        ctx->fill();
        ctx->setFillColor(ColorRGBA(0.5, 0.1, 0.1, 0.6));
        ctx->rect(Rectangle(0, 0, 30, 50));
        ctx->fill();
        ctx->setStrokeColor(ColorRGBA(0.35, 0.76, 1.0, 1));
        ctx->setFillColor(ColorRGBA(0, 0, 0, 1));
    }
    /// The drawing at (x, y) with the clip a paint walk gives a component of 30 × 30 there.
    void draw(KeptDrawing* kept, double x, double y, const KeptDrawing::Look& look = {}) {
        paintLikeAWalk(*this, Point2D(x, y), Dimension(30, 30), [&](const std::shared_ptr<IDrawContext>& on) {
            if (kept)
                kept->paint(on, 30, 30, look, ringDiscAndText);
            else
                ringDiscAndText(on);
        });
    }
};

// At every fraction of a pixel the kept image gives the pixels of drawing directly within one step,
// the first time and from the kept image again.
TEST(KeptDrawing, GivesThePixelsOfDrawingDirectlyAtEveryFractionOfAPixel) {
    for (const double phase : {0.0, 0.25, 0.5, 0.7}) {
        KeptCanvas direct, first, again;
        direct.draw(nullptr, 10 + phase, 7 + phase / 2);
        KeptDrawing kept;
        first.draw(&kept, 10 + phase, 7 + phase / 2);
        again.draw(&kept, 10 + phase, 7 + phase / 2);
        EXPECT_EQ(kept.renderCount(), 1) << phase;
        EXPECT_LE(worstStep(first, direct), 1) << phase;
        EXPECT_LE(worstStep(again, direct), 1) << phase;
        EXPECT_EQ(again.at(0, 0), direct.at(0, 0)) << "nothing outside the area";
    }
}

// A new look, a new fraction of a pixel or a new state of the context renders anew; a move by whole
// pixels does not.
TEST(KeptDrawing, RendersAnewWhenTheLookThePositionOrTheStateChanges) {
    KeptCanvas c;
    KeptDrawing kept;
    c.draw(&kept, 10, 10, {{1.0}, "a", {}});
    c.draw(&kept, 12, 11, {{1.0}, "a", {}});
    EXPECT_EQ(kept.renderCount(), 1) << "moved by whole pixels";
    c.draw(&kept, 12.5, 11, {{1.0}, "a", {}});
    EXPECT_EQ(kept.renderCount(), 2) << "half a pixel";
    c.draw(&kept, 12.5, 11, {{2.0}, "a", {}});
    EXPECT_EQ(kept.renderCount(), 3) << "a number of the look";
    c.draw(&kept, 12.5, 11, {{2.0}, "b", {}});
    EXPECT_EQ(kept.renderCount(), 4) << "the text of the look";
    paintLikeAWalk(c, Point2D(12.5, 11), Dimension(29.75, 30), [&](const std::shared_ptr<IDrawContext>& on) {
        kept.paint(on, 29.75, 30, {{2.0}, "b", {}}, ringDiscAndText);
    });
    EXPECT_EQ(kept.renderCount(), 5) << "an area narrower within its last pixel";
    c.draw(&kept, 12.5, 11, {{2.0}, "b", {}});
    EXPECT_EQ(kept.renderCount(), 6);
    c.ctx->setStrokeWidth(5);
    c.draw(&kept, 12.5, 11, {{2.0}, "b", {}});
    EXPECT_EQ(kept.renderCount(), 7) << "the stroke width";
    c.ctx->setLineCap(IDrawContext::LINE_CAP_ROUND);
    c.draw(&kept, 12.5, 11, {{2.0}, "b", {}});
    EXPECT_EQ(kept.renderCount(), 8) << "the line cap";
    c.draw(&kept, 12.5, 11, {{2.0}, "b", {}});
    EXPECT_EQ(kept.renderCount(), 8);
    kept.clear();
    c.draw(&kept, 12.5, 11, {{2.0}, "b", {}});
    EXPECT_EQ(kept.renderCount(), 9) << "cleared";
}

// Where an image would not give the same pixels, the drawing is drawn directly, exactly as without
// the kept drawing: a clip that cuts the area, a transformation beyond a translation, a paint that is
// no colour, a path begun.
TEST(KeptDrawing, DrawsDirectlyWhereAnImageWouldNotGiveTheSamePixels) {
    struct Case {
        const char* what;
        void (*prepare)(IDrawContext&);
    };
    const Case cases[] = {
        {"a clip cutting the area", [](IDrawContext& c) { c.clip(Rectangle(5, 5, 10, 10)); }},
        {"a rotation", [](IDrawContext& c) { c.rotate(0.1); }},
        {"a scale", [](IDrawContext& c) { c.scale(Point2D(2, 2)); }},
        {"a gradient",
         [](IDrawContext& c) {
             auto g = CairoGlintFactory::getInstance().createLinearPattern(Point2D(0, 0), Point2D(30, 0));
             g->addColorStop(ColorRGBA(1, 0, 0, 1), 0);
             g->addColorStop(ColorRGBA(0, 0, 1, 1), 1);
             c.setStrokePattern(g);
         }},
        {"a path begun", [](IDrawContext& c) { c.moveTo(Point2D(3, 3)); }},
    };
    for (const Case& c : cases) {
        KeptCanvas direct, viaKept;
        KeptDrawing kept;
        for (KeptCanvas* canvas : {&direct, &viaKept}) {
            components::ScratchGraphics scope(canvas->ctx);
            scope.translate(Point2D(10.5, 7.25));
            clipRect(scope, Rectangle(0, 0, 30, 30));
            c.prepare(scope);
            auto on = std::make_shared<components::ScratchGraphics>(canvas->ctx);
            if (canvas == &viaKept)
                kept.paint(on, 30, 30, {}, ringDiscAndText);
            else
                ringDiscAndText(on);
        }
        EXPECT_EQ(kept.renderCount(), 0) << c.what;
        EXPECT_EQ(worstStep(viaKept, direct), 0) << c.what;
    }
    // An area of more pixels than an image may hold.
    Canvas large(300, 300);
    KeptDrawing kept;
    paintLikeAWalk(large, Point2D(0, 0), Dimension(300, 300),
                   [&](const std::shared_ptr<IDrawContext>& on) { kept.paint(on, 300, 300, {}, ringDiscAndText); });
    EXPECT_EQ(kept.renderCount(), 0);
    EXPECT_GT(large.inkedPixels(), 50);
}

// A repaint of part of the area under a clip of whole pixels (a knob refreshed over a long
// connection) composites the image kept already: every pixel it lets through is the one of the
// whole paint, nothing outside it changes, and nothing is rendered. Without an image, or at a
// clip of fractions of a pixel, it is drawn directly.
TEST(KeptDrawing, APartRepaintedUnderAClipOfWholePixelsIsTheWholePaintsPixels) {
    for (const double phase : {0.0, 0.25, 0.6}) {
        SCOPED_TRACE(phase);
        KeptCanvas whole, part;
        KeptDrawing kept;
        whole.draw(&kept, 10 + phase, 7 + phase);
        ASSERT_EQ(kept.renderCount(), 1);
        // The other canvas shows another background under the area and gets only a part painted.
        part.ctx->setFillColor(ColorRGBA(0.8, 0.8, 0.2, 1));
        part.ctx->rect(Rectangle(0, 0, 60, 50));
        part.ctx->fill();
        const Rectangle cut(14, 12, 9, 15);  // whole pixels of the canvas
        {
            auto scope = std::make_shared<components::ScratchGraphics>(part.ctx);
            clipRect(*scope, cut);
            KeptCanvas background;
            scope->drawSurface(background.image, 1.0);
        }
        paintLikeAWalk(part, Point2D(10 + phase, 7 + phase), Dimension(30, 30),
                       [&](const std::shared_ptr<IDrawContext>& on) {
                           clipRect(*on, Rectangle(cut.x - 10 - phase, cut.y - 7 - phase, cut.width, cut.height));
                           kept.paint(on, 30, 30, {}, ringDiscAndText);
                       });
        EXPECT_EQ(kept.renderCount(), 1) << "composited, not rendered";
        EXPECT_EQ(worstStep(part, whole, cut), 0);
        EXPECT_EQ(part.at(13, 12), part.at(0, 0)) << "nothing outside the clip";
        EXPECT_EQ(part.at(23, 20), part.at(0, 0)) << "nothing outside the clip";
    }
    // No image yet: drawn directly, exactly as without the kept drawing.
    KeptCanvas direct, viaKept;
    KeptDrawing fresh;
    for (KeptCanvas* canvas : {&direct, &viaKept})
        paintLikeAWalk(*canvas, Point2D(10, 7), Dimension(30, 30), [&](const std::shared_ptr<IDrawContext>& on) {
            clipRect(*on, Rectangle(4, 5, 9, 15));
            if (canvas == &viaKept)
                fresh.paint(on, 30, 30, {}, ringDiscAndText);
            else
                ringDiscAndText(on);
        });
    EXPECT_EQ(fresh.renderCount(), 0);
    EXPECT_EQ(worstStep(viaKept, direct), 0);
}

// The images of all kept drawings share one budget: beyond it the images painted longest ago go
// first, and a drawing whose image went renders again, to the same pixels, when it is painted next.
TEST(KeptDrawing, ImagesBeyondTheBudgetGoThoseLongestUnpaintedFirst) {
    ASSERT_EQ(KeptDrawing::keptBytes(), 0u) << "no other kept image lives in this test";
    const std::size_t budgetBefore = KeptDrawing::budget();
    EXPECT_EQ(budgetBefore, KeptDrawing::defaultBudget);
    KeptCanvas c;
    std::vector<std::unique_ptr<KeptDrawing>> drawings;
    const auto paintOne = [&c](KeptDrawing& kept, int i) { c.draw(&kept, 10.25, 7, {{double(i)}, "", {}}); };
    drawings.push_back(std::make_unique<KeptDrawing>());
    paintOne(*drawings[0], 0);
    const std::size_t one = drawings[0]->bytes();
    ASSERT_EQ(one, 31u * 30u * 4u) << "31 × 30 pixels at a quarter pixel";
    KeptDrawing::setBudget(3 * one, std::chrono::milliseconds(0));  // no image counts as in use
    for (int i = 1; i < 5; ++i) {
        drawings.push_back(std::make_unique<KeptDrawing>());
        paintOne(*drawings[i], i);
        EXPECT_LE(KeptDrawing::keptBytes(), 3 * one);
    }
    const auto kept = [&drawings] {
        std::string which;
        for (const auto& d : drawings) which += d && d->isKept() ? 'k' : '-';
        return which;
    };
    EXPECT_EQ(kept(), "--kkk");
    paintOne(*drawings[2], 2);  // painted from its image: now the one painted last
    EXPECT_EQ(drawings[2]->renderCount(), 1);
    drawings.push_back(std::make_unique<KeptDrawing>());
    paintOne(*drawings[5], 5);
    EXPECT_EQ(kept(), "--k-kk") << "the third one was painted after the fourth";
    // A dropped one renders again, to the pixels of drawing directly.
    KeptCanvas direct, again;
    direct.draw(nullptr, 10.25, 7);
    again.draw(drawings[0].get(), 10.25, 7, {{0.0}, "", {}});
    EXPECT_EQ(drawings[0]->renderCount(), 2);
    EXPECT_LE(worstStep(again, direct), 1);
    EXPECT_EQ(kept(), "k-k--k");
    // Destroyed and copied drawings leave the account.
    drawings[5].reset();
    EXPECT_EQ(KeptDrawing::keptBytes(), 2 * one);
    KeptDrawing copy(*drawings[2]);
    EXPECT_FALSE(copy.isKept()) << "a copy renders its own";
    // Where the kept images are in use, a new drawing is drawn directly and takes no one's place.
    KeptDrawing::setBudget(2 * one, std::chrono::hours(1));
    KeptCanvas directly, notKept;
    directly.draw(nullptr, 10.25, 7);
    notKept.draw(drawings[1].get(), 10.25, 7, {{1.0}, "", {}});
    EXPECT_EQ(kept(), "k-k---");
    EXPECT_EQ(drawings[1]->renderCount(), 1) << "drawn directly, not rendered";
    EXPECT_EQ(worstStep(notKept, directly), 0);
    // A smaller budget drops at once, in use or not; so does a cleared drawing.
    KeptDrawing::setBudget(one);
    EXPECT_EQ(kept(), "k-----");
    drawings[0]->clear();
    EXPECT_EQ(KeptDrawing::keptBytes(), 0u);
    KeptDrawing::setBudget(budgetBefore);
}

// Kept drawings destroyed on another thread leave the account while the painting thread fills it.
TEST(KeptDrawing, DrawingsDestroyedOnAnotherThreadLeaveTheAccount) {
    const std::size_t budgetBefore = KeptDrawing::budget();
    KeptDrawing::setBudget(std::size_t{40} * 31 * 30 * 4, std::chrono::milliseconds(0));
    std::vector<std::unique_ptr<KeptDrawing>> made;
    KeptCanvas c;
    for (int i = 0; i < 200; ++i) {
        made.push_back(std::make_unique<KeptDrawing>());
        c.draw(made.back().get(), 10.25, 7, {{double(i)}, "", {}});
    }
    std::vector<std::unique_ptr<KeptDrawing>> elsewhere(std::make_move_iterator(made.begin()),
                                                        std::make_move_iterator(made.begin() + 100));
    made.erase(made.begin(), made.begin() + 100);
    std::thread destroyer([&elsewhere] { elsewhere.clear(); });
    for (int i = 0; i < 100; ++i)
        c.draw(made[static_cast<std::size_t>(i)].get(), 10.25, 7, {{double(i + 100)}, "", {}});
    destroyer.join();
    EXPECT_LE(KeptDrawing::keptBytes(), KeptDrawing::budget());
    made.clear();
    EXPECT_EQ(KeptDrawing::keptBytes(), 0u);
    KeptDrawing::setBudget(budgetBefore);
}

}  // namespace
