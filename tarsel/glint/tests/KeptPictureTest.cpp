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
#include "tarsel/glint/KeptPicture.h"
#include "tarsel/glint/testing/PixelHelpers.h"

namespace keptPictureTest {

using namespace tarsel::glint;
using tarsel::glint::testing::Canvas;
using tarsel::glint::testing::stepAfterChangesFromAnotherThread;
using tarsel::glint::testing::StripedCanvas;
using tarsel::glint::testing::worstStep;

/// What the kept area shows: overlapping translucent discs and a line at fractions of a pixel, a
/// text, and a square whose colour the test changes.
struct Scene {
    ColorRGBA square{0.9, 0.2, 0.1, 1};
    // Counts runs of `draw` on this object. `direct` takes its scene by value, so references made
    // with it do not add to the number.
    int draws = 0;

    void draw(const std::shared_ptr<IDrawContext>& on) {
        ++draws;
        on->setFillColor(ColorRGBA(0.2, 0.6, 1.0, 0.55));
        on->arc(Point2D(30.3, 25.7), 17.2, 0, 2 * std::numbers::pi);
        on->fill();
        on->arc(Point2D(45.6, 31.1), 14.9, 0, 2 * std::numbers::pi);
        on->fill();
        // No stroke colour is set before the line, so it comes out in whatever colour the context
        // starts with. The test with the red stroke relies on that to see the starting state in
        // the pixels.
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

/// The striped canvas, painting the scene in its area.
struct PictureCanvas : StripedCanvas {
    using StripedCanvas::StripedCanvas;
    /// From the picture (what `paint` answered goes to `usedPicture`) or directly.
    void paint(Scene& scene, KeptPicture* picture, bool* usedPicture = nullptr,
               const std::function<void(IDrawContext&)>& prepare = {}) {
        const auto scope = areaScope(prepare);
        // The whole scene is issued whatever rectangle is handed over, so `draws` tells that a
        // drawing took place and `drawnPixels` how much of the area it was for.
        const auto draw = [&scene](const std::shared_ptr<IDrawContext>& on, const Rectangle&) { scene.draw(on); };
        // Only a width and a height are given, no rectangle as for a layer: the area starts at the
        // origin of the scope's user space.
        const bool used = picture && picture->paint(scope, 80, 60, draw);
        if (usedPicture) *usedPicture = used;
        // If the picture declines, or there is none, the scene is drawn directly, so the canvas is
        // complete in both cases.
        if (!used) scene.draw(scope);
    }
};

/// Drawn directly, as a reference.
std::unique_ptr<PictureCanvas> direct(Scene scene, double shade = 0.2) {
    auto canvas = std::make_unique<PictureCanvas>(shade);
    canvas->paint(scene, nullptr);
    return canvas;
}

TEST(KeptPicture, ARepaintWhereNothingChangedCopiesExactlyWhatDrawingGives) {
    Scene scene;
    KeptPicture picture;
    PictureCanvas first;
    bool used = false;
    first.paint(scene, &picture, &used);
    ASSERT_TRUE(used);
    EXPECT_EQ(scene.draws, 1);
    EXPECT_EQ(picture.drawnPixels(), 80u * 60u);
    // No tolerance here, though the discs overlap: the picture must give the very pixels of direct
    // drawing, not ones a rounding step away.
    EXPECT_EQ(worstStep(first, *direct(scene)), 0);

    // A new canvas with the same ground: the pixels under the area equal those of the first paint,
    // which is what allows a plain copy.
    PictureCanvas second;
    second.paint(scene, &picture);
    EXPECT_EQ(scene.draws, 1) << "copied, not drawn";
    EXPECT_EQ(picture.copiedPixels(), 80u * 60u);
    EXPECT_EQ(worstStep(second, *direct(scene)), 0);
    // Two images of the area at 4 bytes a pixel, 38400 bytes in all: what lies under the area and
    // what it looks like once painted.
    EXPECT_EQ(picture.bytes(), 2u * 80u * 60u * 4u);
}

TEST(KeptPicture, WhatIsReportedChangedIsDrawnAgainAndOnlyThat) {
    Scene scene;
    KeptPicture picture;
    PictureCanvas canvas;
    canvas.paint(scene, &picture);
    scene.square = ColorRGBA(0.1, 0.9, 0.3, 1);
    // Unreported, a change stays unseen: the picture is what was kept.
    PictureCanvas unreported;
    unreported.paint(scene, &picture);
    // The green of the square alone differs by 0.7, about 178 of 255 steps, so an old square is
    // well beyond the limit.
    EXPECT_GT(worstStep(unreported, *direct(scene)), 100);
    // Reported, the square's area is drawn again, whole pixels around it.
    picture.invalidate(Rectangle(59.5, 4.5, 13, 13));
    // The counter runs on from the first paint's 4800 pixels, so only the increase belongs to the
    // reported area: 59.5 to 72.5 becomes 59 to 73, and 4.5 to 17.5 becomes 4 to 18.
    const auto drawnBefore = picture.drawnPixels();
    PictureCanvas reported;
    reported.paint(scene, &picture);
    EXPECT_EQ(scene.draws, 2);
    EXPECT_EQ(picture.drawnPixels() - drawnBefore, 14u * 14u);
    EXPECT_EQ(worstStep(reported, *direct(scene)), 0);
    // And the next repaint copies again.
    PictureCanvas next;
    next.paint(scene, &picture);
    EXPECT_EQ(scene.draws, 2);
    EXPECT_EQ(worstStep(next, *direct(scene)), 0);
}

TEST(KeptPicture, NewPixelsUnderneathAreDrawnOverAgain) {
    Scene scene;
    KeptPicture picture;
    PictureCanvas canvas;
    canvas.paint(scene, &picture);
    // Rows 20 .. 29 of the canvas (13 .. 22 of the area) lie over other pixels now.
    PictureCanvas changed;
    changed.ctx->setFillColor(ColorRGBA(0.7, 0.7, 0.0, 1));
    changed.ctx->rect(Rectangle(0, 20, 100, 10));
    changed.ctx->fill();
    // The fill colour goes back to black so that only the pixels underneath differ. Left yellow,
    // it would be another starting state, and that draws the whole area instead of ten rows.
    changed.ctx->setFillColor(ColorRGBA(0, 0, 0, 1));
    // `direct` cannot serve as the reference, since the band has to be on the canvas before the
    // scene is drawn over it.
    PictureCanvas reference;
    reference.ctx->setFillColor(ColorRGBA(0.7, 0.7, 0.0, 1));
    reference.ctx->rect(Rectangle(0, 20, 100, 10));
    reference.ctx->fill();
    reference.ctx->setFillColor(ColorRGBA(0, 0, 0, 1));
    reference.paint(scene, nullptr);
    const auto drawnBefore = picture.drawnPixels();
    changed.paint(scene, &picture);
    EXPECT_EQ(picture.drawnPixels() - drawnBefore, 80u * 10u) << "the changed rows of the area only";
    EXPECT_EQ(worstStep(changed, reference), 0);
    // A whole new background: everything again.
    PictureCanvas darker(0.6);
    // With another shade the rows outside the band differ as well, so none of the kept pixels may
    // be copied.
    darker.paint(scene, &picture);
    EXPECT_EQ(worstStep(darker, *direct(scene, 0.6)), 0);
}

TEST(KeptPicture, AWholeRedrawKeepsTheRowsThatChangedUnderneathAndInTheDrawing) {
    // Everything reported changed, over pixels that differ in some rows only, with a drawing that
    // differs in some rows only: what is kept must be all of what lies under and over the area then.
    Scene scene;
    KeptPicture picture;
    PictureCanvas first;
    first.paint(scene, &picture);
    // Puts the yellow band under the area and restores the fill colour, so that canvases with and
    // without a band start `paint` in the same state.
    const auto banded = [](PictureCanvas& canvas) {
        canvas.ctx->setFillColor(ColorRGBA(0.7, 0.7, 0.0, 1));
        canvas.ctx->rect(Rectangle(0, 20, 100, 10));
        canvas.ctx->fill();
        canvas.ctx->setFillColor(ColorRGBA(0, 0, 0, 1));
    };
    scene.square = ColorRGBA(0.1, 0.9, 0.3, 1);
    // Reported before the paint over the band, so the ground and the drawing change in one and the
    // same paint.
    picture.invalidateAll();
    PictureCanvas redrawn;
    banded(redrawn);
    redrawn.paint(scene, &picture);
    EXPECT_EQ(scene.draws, 2);
    PictureCanvas reference;
    banded(reference);
    reference.paint(scene, nullptr);
    EXPECT_EQ(worstStep(redrawn, reference), 0);
    // Over the same pixels: copied, the new square with them.
    const int drawsBefore = scene.draws;
    // This copy shows what the redraw kept. Had it kept only the ground or only the drawing in
    // full, the scene would be drawn again here or old pixels would appear.
    PictureCanvas copied;
    banded(copied);
    copied.paint(scene, &picture);
    EXPECT_EQ(scene.draws, drawsBefore) << "copied, not drawn";
    EXPECT_EQ(worstStep(copied, reference), 0);
    // Over the first pixels again: the band's rows are drawn again, the rest copied.
    const auto drawnBefore = picture.drawnPixels();
    // The band covers rows 13 to 22 of the area and the square rows 5 to 16. Rows 13 to 16 of the
    // square are therefore drawn and its upper rows copied, and both must show the new colour.
    PictureCanvas plain;
    plain.paint(scene, &picture);
    EXPECT_EQ(picture.drawnPixels() - drawnBefore, 80u * 10u);
    EXPECT_EQ(worstStep(plain, *direct(scene)), 0);
}

TEST(KeptPicture, APictureReportedChangedAllOverPaintAfterPaintIsKeptOnlyAfterAPaintWithoutSuchAReport) {
    // A scroll reports all of the area changed at every paint: keeping it would only be thrown away.
    Scene scene;
    KeptPicture picture;
    const std::uint64_t area = std::uint64_t{80} * 60;
    // One paint of the sequence: the report made before it and whether all of the area is then
    // expected to be drawn or all of it copied.
    struct Step {
        const char* paint;
        bool reportAll;
        bool drawn;  // else copied
    };
    // The steps share one picture, so their order matters. A single full report is still kept,
    // which lets the third step copy. The fourth and fifth are two in a row, and from the second
    // on nothing is kept, so the seventh has to draw all 4800 pixels although only 14 x 14 were
    // reported. That paint keeps again and the last one copies.
    const Step steps[] = {
        {"the first", false, true},
        {"reported all over once", true, true},
        {"without a report", false, false},
        {"reported once more", true, true},
        {"reported a second time in a row: not kept", true, true},
        {"reported a third time", true, true},
        {"reported in part only", false, true},  // all of it is drawn again, and kept
        {"without a report again", false, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.paint);
        if (step.reportAll) picture.invalidateAll();
        // The step is picked out by its text, so this string and the one in the table have to be
        // changed together.
        if (std::string(step.paint) == "reported in part only") picture.invalidate(Rectangle(59.5, 4.5, 13, 13));
        const auto drawnBefore = picture.drawnPixels(), copiedBefore = picture.copiedPixels();
        // Each step gets a new canvas with the same ground, so differences underneath never cause
        // a redraw and the reports alone decide.
        PictureCanvas canvas;
        bool used = false;
        canvas.paint(scene, &picture, &used);
        ASSERT_TRUE(used);
        EXPECT_EQ(picture.drawnPixels() - drawnBefore, step.drawn ? area : 0u);
        // Drawing and copying exclude each other here: a step that counts 4800 in one counter must
        // leave the other untouched.
        EXPECT_EQ(picture.copiedPixels() - copiedBefore, step.drawn ? 0u : area);
        EXPECT_EQ(worstStep(canvas, *direct(scene)), 0);
    }
}

TEST(KeptPicture, AnotherStartingStateOfTheContextDrawsEverythingAgain) {
    Scene scene;
    KeptPicture picture;
    PictureCanvas canvas;
    canvas.paint(scene, &picture);
    PictureCanvas red;
    const auto redStroke = [](IDrawContext& on) { on.setStrokeColor(ColorRGBA(1, 0, 0, 1)); };
    red.paint(scene, &picture, nullptr, redStroke);
    EXPECT_EQ(scene.draws, 2);
    PictureCanvas reference;
    // The reference needs the red stroke as well, since the scene's line takes its colour from the
    // context.
    reference.paint(scene, nullptr, nullptr, redStroke);
    EXPECT_EQ(worstStep(red, reference), 0);
}

TEST(KeptPicture, UnderAPartialClipOnlyTheClipIsPaintedAndTheRestStaysToBeDrawn) {
    Scene scene;
    KeptPicture picture;
    PictureCanvas half;
    const auto leftHalf = [](IDrawContext& on) { on.clip(Rectangle(0, 0, 40, 60)); };
    half.paint(scene, &picture, nullptr, leftHalf);
    // Cairo strokes a line under another clip a few steps apart: the reference is drawn under the
    // same clip.
    PictureCanvas halfDirect;
    // Drawn from a copy, so that the count of `scene` stays at 1 and the later check for 2 sees
    // only paints through the picture.
    Scene same = scene;
    halfDirect.paint(same, nullptr, nullptr, leftHalf);
    EXPECT_EQ(worstStep(half, halfDirect), 0);
    const auto reference = direct(scene);
    // The area begins at column 10 of the canvas and the clip is 40 wide, so from column 50 on the
    // canvas must still look like one never painted.
    EXPECT_EQ(worstStep(half, PictureCanvas(), Rectangle(50, 0, 50, 80)), 0) << "nothing painted beyond the clip";
    PictureCanvas whole;
    whole.paint(scene, &picture);
    // The first paint covered only the left 40 columns. Copying the area now would bring in a
    // right half that was never drawn.
    EXPECT_EQ(scene.draws, 2) << "what was never painted is drawn";
    EXPECT_EQ(worstStep(whole, *reference), 0) << "everything again: nothing of the area was kept whole";
}

TEST(KeptPicture, DeclinesWhereACopyWouldNotGiveThePixelsOfDrawing) {
    // A shift by a fraction of a pixel is among the refused cases here, while a layer accepts it
    // and is kept for that fraction.
    const std::vector<std::pair<std::string, std::function<void(IDrawContext&)>>> cases = {
        {"a scale", [](IDrawContext& on) { on.scale(Point2D(1.5, 1.5)); }},
        {"a fraction of a pixel", [](IDrawContext& on) { on.translate(Point2D(0.25, 0)); }},
        {"a clip that is no rectangle",
         [](IDrawContext& on) {
             on.arc(Point2D(40, 30), 20, 0, 2 * std::numbers::pi);
             on.clip();
         }},
        {"a clip of fractions", [](IDrawContext& on) { on.clip(Rectangle(0.5, 0, 40, 60)); }},
        {"a path begun", [](IDrawContext& on) { on.moveTo(Point2D(3, 3)); }},
    };
    for (const auto& [what, prepare] : cases) {
        SCOPED_TRACE(what);
        Scene scene;
        KeptPicture picture;
        PictureCanvas canvas;
        bool used = true;
        // The scene still reaches the canvas through the direct drawing in `paint`; the checks are
        // about the answer and the counters.
        canvas.paint(scene, &picture, &used, prepare);
        EXPECT_FALSE(used);
        // Both counters are unsigned, so a sum of 0 means that neither drawing nor copying was
        // counted.
        EXPECT_EQ(picture.drawnPixels() + picture.copiedPixels(), 0u);
    }
}

TEST(KeptPicture, ADrawingThatThrowsLeavesItsAreaToBeDrawnAgain) {
    Scene scene;
    KeptPicture picture;
    PictureCanvas canvas;
    auto scope = std::make_shared<components::ScratchGraphics>(canvas.ctx);
    scope->translate(Point2D(10, 7));
    clipRect(*scope, Rectangle(0, 0, 80, 60));
    // The exception has to come out of `paint` to the caller and must not leave the area marked as
    // kept.
    EXPECT_THROW(
        picture.paint(scope, 80, 60,
                      [](const std::shared_ptr<IDrawContext>&, const Rectangle&) { throw std::runtime_error("x"); }),
        std::runtime_error);
    PictureCanvas again;
    again.paint(scene, &picture);
    // The drawing that threw did not touch the scene, so the one run counted is that of the second
    // paint; a copy would have left 0.
    EXPECT_EQ(scene.draws, 1);
    EXPECT_EQ(worstStep(again, *direct(scene)), 0);
}

TEST(KeptPicture, ChangesReportedFromAnotherThreadWhileItPaintsAreDrawnByTheNextPaint) {
    Scene scene;
    KeptPicture picture;
    // The default shade is filled in by the lambda. Direct drawing can be the reference with a
    // step of 0, because a picture reproduces it exactly.
    const auto fresh = [](const Scene& now) { return direct(now); };
    EXPECT_EQ(stepAfterChangesFromAnotherThread<PictureCanvas>(scene, picture, fresh), 0);
}

}  // namespace keptPictureTest
