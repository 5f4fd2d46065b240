// ctest-label: subsystem-9
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "tarsel/glint/Graphics.h"
#include "tarsel/glint/KeptLayer.h"
#include "tarsel/glint/testing/PixelHelpers.h"

namespace keptLayerTest {

using namespace tarsel::glint;
using tarsel::glint::testing::Canvas;
using tarsel::glint::testing::stepAfterChangesFromAnotherThread;
using tarsel::glint::testing::StripedCanvas;
using tarsel::glint::testing::worstStep;

/// What the layer holds: a line at fractions of a pixel, a text and a square whose colour the test
/// changes, and (when `overlapping`) two translucent discs over each other and the line.
struct Group {
    // Opaque and clear of the discs and the line, so changing its colour alters pixels only within
    // 60 to 72 across and 5 to 17 down.
    ColorRGBA square{0.9, 0.2, 0.1, 1};
    bool overlapping = true;
    // Goes up once per run of `draw`, whoever asked for it. The reference helpers take the group
    // by value, so their drawing counts on a copy and leaves this number alone.
    int draws = 0;

    void draw(const std::shared_ptr<IDrawContext>& on) {
        ++draws;
        // The disc centres are about 16.2 apart and the radii add up to 32.1, so the discs overlap
        // widely. The line, 2.5 wide, cuts about 0.3 into the rim of the second disc.
        if (overlapping) {
            on->setFillColor(ColorRGBA(0.2, 0.6, 1.0, 0.55));
            on->arc(Point2D(30.3, 25.7), 17.2, 0, 2 * std::numbers::pi);
            on->fill();
            on->arc(Point2D(45.6, 31.1), 14.9, 0, 2 * std::numbers::pi);
            on->fill();
        }
        // The stroke colour is set here, so the colour a context starts with never shows in the
        // group's pixels.
        on->setStrokeColor(ColorRGBA(0.9, 0.9, 0.6, 0.8));
        on->setStrokeWidth(2.5);
        on->moveTo(Point2D(3.25, 55.5));
        on->lineTo(Point2D(76.75, 41.2));
        on->stroke();
        on->setFillColor(ColorRGBA(1, 1, 1, 1));
        on->moveTo(Point2D(8, 12));
        CairoDrawContext::innermost(on.get())->fillText("kept");
        on->setFillColor(square);
        on->rect(Rectangle(60, 5, 12, 12));
        on->fill();
    }
};

/// The striped canvas, painting the group in its area.
struct Ground : StripedCanvas {
    using StripedCanvas::StripedCanvas;
    /// Through the layer (what `paint` answered goes to `usedLayer`) or directly.
    void paint(Group& group, KeptLayer* layer, bool* usedLayer = nullptr,
               const std::function<void(IDrawContext&)>& prepare = {}) {
        const auto scope = areaScope(prepare);
        // The rectangle handed over is ignored: a call issues the whole group and adds one to
        // `draws` however small the part is. The size of the part shows only in `drawnPixels`.
        const auto draw = [&group](const std::shared_ptr<IDrawContext>& on, const Rectangle&) { group.draw(on); };
        const bool used = layer && layer->paint(scope, Rectangle(0, 0, 80, 60), draw);
        if (usedLayer) *usedLayer = used;
        // A declined paint falls back to drawing directly, so the canvas gets the group either
        // way, and a test has to look at `usedLayer` or the layer's counters to tell which way was
        // taken.
        if (!used) group.draw(scope);
    }
};

/// The group drawn directly, and through a layer of its own, over a ground of the shade.
std::unique_ptr<Ground> direct(Group group, double shade = 0.2) {
    auto canvas = std::make_unique<Ground>(shade);
    canvas->paint(group, nullptr);
    return canvas;
}
std::unique_ptr<Ground> layeredAfresh(Group group, double shade = 0.2) {
    // The layer lives for this one paint, so nothing kept earlier can enter the reference. It
    // carries the same rounding as any other composite and can therefore be compared with a
    // tolerance of 0.
    auto canvas = std::make_unique<Ground>(shade);
    KeptLayer layer;
    canvas->paint(group, &layer);
    return canvas;
}

TEST(KeptLayer, ACompositeGivesThePixelsOfDrawingWhereOneShapeCoversAPixelAndAStepApartElsewhere) {
    for (bool overlapping : {false, true}) {
        SCOPED_TRACE(overlapping ? "overlapping shapes" : "shapes side by side");
        Group group;
        group.overlapping = overlapping;
        KeptLayer layer;
        Ground canvas;
        bool used = false;
        canvas.paint(group, &layer, &used);
        ASSERT_TRUE(used);
        EXPECT_EQ(group.draws, 1);
        EXPECT_EQ(layer.drawnPixels(), 80u * 60u);
        EXPECT_EQ(layer.bytes(), 80u * 60u * 4u);
        // Overlapping translucent shapes are first blended with each other in the layer and then
        // over the ground, so rounding falls at other points than in direct drawing. That is the
        // one step allowed; without overlap the pixels must be equal.
        EXPECT_LE(worstStep(canvas, *direct(group)), overlapping ? 1 : 0);
    }
}

TEST(KeptLayer, ANewGroundUnderTheLayerIsCompositedWithoutDrawingTheGroupAgain) {
    Group group;
    KeptLayer layer;
    Ground canvas;
    canvas.paint(group, &layer);
    for (double shade : {0.6, 0.2, 0.9}) {
        SCOPED_TRACE(shade);
        Ground other(shade);
        other.paint(group, &layer);
        EXPECT_EQ(group.draws, 1) << "composited, not drawn";
        // Two composites of the same group over the same shade must match exactly, while direct
        // drawing may differ by the rounding step.
        EXPECT_EQ(worstStep(other, *layeredAfresh(group, shade)), 0);
        EXPECT_LE(worstStep(other, *direct(group, shade)), 1);
    }
}

TEST(KeptLayer, WhatIsReportedChangedIsDrawnAgainAndOnlyThatUnderTheClipOfWhatIsAroundIt) {
    // Without an extent the part is drawn in place; with one reaching beyond it, on pixels of its
    // own, of which only the part is kept.
    for (bool wider : {false, true}) {
        SCOPED_TRACE(wider ? "drawn around the part" : "the part alone");
        Group group;
        KeptLayer layer;
        // The extent is lopsided on purpose of the check: for a part at (59, 4) of 14 x 14 it
        // gives (39, 1, 39, 44), which takes in pieces of the second disc and of the line that
        // must not end up in the layer outside the part.
        if (wider)
            layer.setExtent(
                [](const Rectangle& r) { return Rectangle(r.x - 20, r.y - 3, r.width + 25, r.height + 30); });
        Ground canvas;
        canvas.paint(group, &layer);
        group.square = ColorRGBA(0.1, 0.9, 0.3, 1);
        // Unreported, a change stays unseen: the layer is what was kept.
        Ground unreported;
        unreported.paint(group, &layer);
        // The square's red goes from 0.9 to 0.1, about 204 of 255 steps, so a stale square is far
        // above 100 and cannot be mistaken for rounding.
        EXPECT_GT(worstStep(unreported, *direct(group)), 100);
        // Reported, the square's area is drawn again, whole pixels around it.
        layer.invalidate(Rectangle(59.5, 4.5, 13, 13));
        // `drawnPixels` adds up over the layer's life, hence the difference. The reported area
        // runs from 59.5 to 72.5 and from 4.5 to 17.5, which widens to 59 to 73 and 4 to 18: 14 x
        // 14 pixels.
        const auto drawnBefore = layer.drawnPixels();
        Ground reported(0.5);
        reported.paint(group, &layer);
        EXPECT_EQ(group.draws, 2);
        EXPECT_EQ(layer.drawnPixels() - drawnBefore, 14u * 14u);
        EXPECT_EQ(worstStep(reported, *layeredAfresh(group, 0.5)), 0);
        // A report is used up by the paint that draws it, so this paint composites and the count
        // stays at 2.
        Ground next;
        next.paint(group, &layer);
        EXPECT_EQ(group.draws, 2);
        EXPECT_EQ(worstStep(next, *layeredAfresh(group)), 0);
    }
}

TEST(KeptLayer, AnotherStartingStateOrAreaDrawsEverythingAgain) {
    Group group;
    KeptLayer layer;
    Ground canvas;
    canvas.paint(group, &layer);
    Ground red;
    const auto redStroke = [](IDrawContext& on) { on.setStrokeColor(ColorRGBA(1, 0, 0, 1)); };
    // The group sets its own stroke colour, so red changes no pixel of it; the layer still draws
    // again, because it goes by the state the context starts with and not by what the drawing uses
    // of it.
    red.paint(group, &layer, nullptr, redStroke);
    EXPECT_EQ(group.draws, 2);
    // The same area elsewhere on the target is the same layer; another area of the user space is not.
    Ground moved;
    auto scope = std::make_shared<components::ScratchGraphics>(moved.ctx);
    scope->translate(Point2D(4, 2));
    clipRect(*scope, Rectangle(0, 0, 80, 60));
    const auto draw = [&group](const std::shared_ptr<IDrawContext>& on, const Rectangle&) { group.draw(on); };
    // Only the last starting state is kept. This scope has no red stroke, like the first canvas,
    // yet the layer now holds the red one and has to draw once more.
    ASSERT_TRUE(layer.paint(scope, Rectangle(0, 0, 80, 60), draw));
    EXPECT_EQ(group.draws, 3) << "the starting state differs again";
    ASSERT_TRUE(layer.paint(scope, Rectangle(0, 0, 80, 60), draw));
    EXPECT_EQ(group.draws, 3);
    // Same size and same target position, but the user-space origin moved by 1, which is enough to
    // make the kept pixels those of another area.
    ASSERT_TRUE(layer.paint(scope, Rectangle(1, 0, 80, 60), draw));
    EXPECT_EQ(group.draws, 4);
}

TEST(KeptLayer, AtAFractionOfAPixelTheLayerIsKeptForThatFraction) {
    Group group;
    KeptLayer layer;
    const auto at = [](double fraction) {
        return [fraction](IDrawContext& on) { on.translate(Point2D(fraction, 0.5)); };
    };
    Ground quarter;
    bool used = false;
    quarter.paint(group, &layer, &used, at(0.25));
    ASSERT_TRUE(used);
    // Shifted by (0.25, 0.5), the area spans 0.25 to 80.25 and 0.5 to 60.5 in pixels, so it
    // touches 81 columns and 61 rows.
    EXPECT_EQ(layer.bytes(), 81u * 61u * 4u) << "the target's pixels that the area touches";
    // `paint` takes the group by reference, so the reference is drawn from a copy; otherwise
    // `group.draws` would already be 2 at the check below.
    Group same = group;
    Ground reference;
    reference.paint(same, nullptr, nullptr, at(0.25));
    EXPECT_LE(worstStep(quarter, reference), 1);
    Ground again(0.7);
    again.paint(group, &layer, nullptr, at(0.25));
    EXPECT_EQ(group.draws, 1);
    again.paint(group, &layer, nullptr, at(0.75));
    EXPECT_EQ(group.draws, 2) << "another fraction is another layer";
}

TEST(KeptLayer, DeclinesWhereACompositeWouldNotGiveThePixelsOfDrawing) {
    const std::vector<std::pair<std::string, std::function<void(IDrawContext&)>>> cases = {
        {"a scale", [](IDrawContext& on) { on.scale(Point2D(1.5, 1.5)); }},
        {"a clip of fractions of the target's pixels",
         [](IDrawContext& on) {
             // A shift alone is accepted, as the test before this one shows. Here the clip that
             // follows has whole numbers in user space but lands on 0.25 and 40.25 in target
             // pixels.
             on.translate(Point2D(0.25, 0));
             on.clip(Rectangle(0, 0, 40, 60));
         }},
        {"a clip that is no rectangle",
         [](IDrawContext& on) {
             on.arc(Point2D(40, 30), 20, 0, 2 * std::numbers::pi);
             on.clip();
         }},
        {"a clip of fractions", [](IDrawContext& on) { on.clip(Rectangle(0.5, 0, 40, 60)); }},
        {"a path begun", [](IDrawContext& on) { on.moveTo(Point2D(3, 3)); }},
        {"another operator",
         [](IDrawContext& on) {
             // With ADD each shape is added to the ground by itself. Shapes blended with one
             // another in a layer beforehand would give a different sum.
             cairo_set_operator(CairoDrawContext::innermost(&on)->getCairoContext(), CAIRO_OPERATOR_ADD);
         }},
    };
    for (const auto& [what, prepare] : cases) {
        SCOPED_TRACE(what);
        Group group;
        KeptLayer layer;
        Ground canvas;
        // Starts out true so that the check below passes only if the answer false was really
        // written.
        bool used = true;
        canvas.paint(group, &layer, &used, prepare);
        EXPECT_FALSE(used);
        // Declining must cost nothing: no pixel is drawn into the layer and no memory is held for
        // it, although the group itself was drawn directly.
        EXPECT_EQ(layer.drawnPixels(), 0u);
        EXPECT_EQ(layer.bytes(), 0u);
    }
}

TEST(KeptLayer, ADrawingThatThrowsLeavesItsPartToBeDrawnAgain) {
    Group group;
    KeptLayer layer;
    Ground canvas;
    // The scope is built by hand because `Ground::paint` hands over the group's own drawing, and
    // this test needs one that throws.
    auto scope = std::make_shared<components::ScratchGraphics>(canvas.ctx);
    scope->translate(Point2D(10, 7));
    clipRect(*scope, Rectangle(0, 0, 80, 60));
    EXPECT_THROW(
        layer.paint(scope, Rectangle(0, 0, 80, 60),
                    [](const std::shared_ptr<IDrawContext>&, const Rectangle&) { throw std::runtime_error("x"); }),
        std::runtime_error);
    Ground again;
    again.paint(group, &layer);
    // The throwing drawing never reached the group, so the count is 1 only if this paint drew. Had
    // the failed part been taken as kept, it would have been 0.
    EXPECT_EQ(group.draws, 1);
    EXPECT_EQ(worstStep(again, *layeredAfresh(group)), 0);
}

TEST(KeptLayer, ChangesReportedFromAnotherThreadWhileItPaintsAreDrawnByTheNextPaint) {
    Group group;
    KeptLayer layer;
    // Wrapped in a lambda so that the default shade applies; a plain pointer to `layeredAfresh`
    // would need both arguments. The reference is a composite too, which is why the step must be
    // 0.
    const auto fresh = [](const Group& now) { return layeredAfresh(now); };
    EXPECT_EQ(stepAfterChangesFromAnotherThread<Ground>(group, layer, fresh), 0);
}

}  // namespace keptLayerTest
