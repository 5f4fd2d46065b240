// ctest-label: subsystem-9
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <stdexcept>

#include "tarsel/glint/CairoPattern.h"
#include "tarsel/glint/testing/PixelHelpers.h"

namespace {

using namespace tarsel::glint;
using tarsel::glint::testing::Canvas;
using tarsel::math::Matrix3;

IGlintFactory& patternFactory() { return CairoGlintFactory::getInstance(); }

// The size checks are ASSERTs so that a matrix of another size ends this helper before m(i, j)
// could index past its end. An ASSERT returns from the function it stands in, so the calling test
// still runs on after such a failure.
void expectMatrix(const Matrix3& m, const double (&rows)[3][3]) {
    ASSERT_EQ(m.size1(), 3u);
    ASSERT_EQ(m.size2(), 3u);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(m(i, j), rows[i][j]) << i << "," << j;
}

constexpr double identity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

// The order is part of the contract, because tests pick kinds by index: 0 is solid, 1 linear, 2
// radial and 3 surface. A new kind belongs at the end, and loops with fixed bounds need a look as
// well. The gradients come without colour stops.
std::vector<std::shared_ptr<IPattern>> oneOfEachKind() {
    return {patternFactory().createSolidPattern(ColorRGBA(1, 0, 0, 1)),
            patternFactory().createLinearPattern(Point2D(0, 0), Point2D(10, 0)),
            patternFactory().createRadialPattern(Point2D(5, 5), 0, Point2D(5, 5), 5),
            patternFactory().createSurfacePattern(patternFactory().createImageSurface(4, 4))};
}

TEST(Pattern, NewPatternsStartWithOpacityOneIdentityAndCairosExtend) {
    const auto all = oneOfEachKind();
    for (const auto& p : all) {
        // An empty pointer ends the test here, before the next lines would dereference it.
        ASSERT_TRUE(p);
        EXPECT_EQ(p->getOpacity(), 1.0);
        expectMatrix(p->getMatrix(), identity);
    }
    // The default extend depends on the kind: both gradients start with pad, the surface pattern
    // with none. The solid pattern at index 0 is left out of this comparison.
    EXPECT_EQ(all[1]->getExtend(), IPattern::EXTEND_PAD);
    EXPECT_EQ(all[2]->getExtend(), IPattern::EXTEND_PAD);
    EXPECT_EQ(all[3]->getExtend(), IPattern::EXTEND_NONE);
}

TEST(Pattern, MatrixRoundTripAndWrongSizesAreIgnored) {
    for (const auto& p : oneOfEachKind()) {
        p->setMatrix(tarsel::math::translate2D(10, 20));
        // The translation sits in the third column, so x = 10 is at (0, 2) and y = 20 at (1, 2).
        expectMatrix(p->getMatrix(), {{1, 0, 10}, {0, 1, 20}, {0, 0, 1}});
        Matrix3 small(2, 2);
        // The 2x2 matrix is a valid scaling by 5. If setMatrix copied the part that fits, a 5
        // would turn up at (0, 0).
        small(0, 0) = 5;
        small(0, 1) = 0;
        small(1, 0) = 0;
        small(1, 1) = 5;
        p->setMatrix(small);
        // Expecting the translation again, and not the identity, tells an ignored call from one
        // that resets the matrix.
        expectMatrix(p->getMatrix(), {{1, 0, 10}, {0, 1, 20}, {0, 0, 1}});
    }
}

TEST(Pattern, ExtendValues) {
    auto p = patternFactory().createLinearPattern(Point2D(0, 0), Point2D(1, 0));
    for (auto e : {IPattern::EXTEND_NONE, IPattern::EXTEND_REPEAT, IPattern::EXTEND_REFLECT, IPattern::EXTEND_PAD}) {
        p->setExtend(e);
        EXPECT_EQ(p->getExtend(), e);
    }
    // 7 is none of the four values tried above. The loop ended with EXTEND_PAD, so reading back
    // EXTEND_NONE shows that an unknown value falls back to none and does not leave the previous
    // setting in place.
    p->setExtend(static_cast<IPattern::Extend>(7));
    EXPECT_EQ(p->getExtend(), IPattern::EXTEND_NONE);
}

TEST(Pattern, SolidOpacityReplacesTheAlpha) {
    auto p = patternFactory().createSolidPattern(ColorRGBA(1, 0, 0, 0.5));
    EXPECT_EQ(p->getColor(), ColorRGBA(1, 0, 0, 0.5));
    EXPECT_EQ(p->getSolidColor(), ColorRGBA(1, 0, 0, 0.5));
    // The opacity is kept apart from the colour: a colour alpha of 0.5 still reports opacity 1.
    EXPECT_EQ(p->getOpacity(), 1.0);
    p->setOpacity(0.8);
    // The alpha becomes 0.8 and not 0.5 * 0.8 = 0.4. Gradients differ here, as their opacity
    // multiplies the alpha of each stop.
    EXPECT_EQ(p->getColor(), ColorRGBA(1, 0, 0, 0.8));
    EXPECT_EQ(p->getOpacity(), 0.8);
}

TEST(Pattern, GradientOpacityScalesTheStopsAsAddedAndNeverCompounds) {
    auto p = patternFactory().createLinearPattern(Point2D(0, 0), Point2D(10, 0));
    p->addColorStop(ColorRGBA(1, 0, 0, 1), 0.0);
    p->addColorStop(ColorStop(ColorRGBA(0, 0, 1, 0.5), 1.0));
    // Matrix and extend get values other than their defaults, identity and pad, so that the loop
    // below notices if a change of opacity drops them.
    p->setMatrix(tarsel::math::translate2D(3, 4));
    p->setExtend(IPattern::EXTEND_REFLECT);

    // Reads both stops from the pattern at every call, so the result reflects the latest
    // setOpacity.
    auto alphas = [&] { return std::pair(p->getColorStop(0).get<0>().alpha(), p->getColorStop(1).get<0>().alpha()); };
    // The second stop was added with alpha 0.5, so opacity 0.5 gives 0.25. Setting 0.5 a second
    // time must give 0.25 again, where scaling the already scaled value would give 0.125. Going
    // back to 1.0 must restore 0.5, which needs the alphas as they were added. The factors are
    // powers of two, so the products are exact and can be compared with EXPECT_EQ.
    const struct {
        double opacity, first, second;
    } steps[] = {{0.5, 0.5, 0.25}, {0.5, 0.5, 0.25}, {1.0, 1.0, 0.5}, {0.25, 0.25, 0.125}, {1.0, 1.0, 0.5}};
    for (const auto& s : steps) {
        p->setOpacity(s.opacity);
        EXPECT_EQ(p->getOpacity(), s.opacity);
        EXPECT_EQ(alphas(), std::pair(s.first, s.second)) << "opacity " << s.opacity;
        // Geometry, colours, offsets, matrix and extend survive the rebuild.
        EXPECT_EQ(p->getLinearPoints().start, Point2D(0, 0));
        EXPECT_EQ(p->getLinearPoints().end, Point2D(10, 0));
        EXPECT_EQ(p->getColorStop(1).get<1>(), 1.0);
        EXPECT_EQ(p->getColorStop(1).get<0>().blue(), 1.0);
        expectMatrix(p->getMatrix(), {{1, 0, 3}, {0, 1, 4}, {0, 0, 1}});
        EXPECT_EQ(p->getExtend(), IPattern::EXTEND_REFLECT);
    }
    // A stop added at opacity 0.5 paints at half its alpha as well.
    p->setOpacity(0.5);
    // Added last but found at index 1, because stops are ordered by offset and 0.5 lies between
    // 0.0 and 1.0.
    p->addColorStop(ColorRGBA(0, 1, 0, 1), 0.5);
    EXPECT_EQ(p->getColorStop(1).get<0>(), ColorRGBA(0, 1, 0, 0.5));
    // After six changes of opacity there are still just the three stops added here, so a rebuild
    // replaces the stops and does not append them again.
    EXPECT_EQ(p->getNumberOfColorStops(), 3);
}

TEST(Pattern, RadialOpacityKeepsItsCircles) {
    // Six different numbers, so that a swapped centre or radius after the rebuild shows up in the
    // checks.
    auto p = patternFactory().createRadialPattern(Point2D(1, 2), 3, Point2D(4, 5), 6);
    p->addColorStops({ColorStop(ColorRGBA(1, 1, 1, 1), 0.0), ColorStop(ColorRGBA(0, 0, 0, 1), 1.0)});
    p->setOpacity(0.5);
    const auto c = p->getRadialCircles();
    EXPECT_EQ(c.centre0, Point2D(1, 2));
    EXPECT_EQ(c.radius0, 3);
    EXPECT_EQ(c.centre1, Point2D(4, 5));
    EXPECT_EQ(c.radius1, 6);
    EXPECT_EQ(p->getColorStop(0).get<0>().alpha(), 0.5);
}

TEST(Pattern, BoundsAndColourByKind) {
    // The rectangle runs from the start point to the end point without being normalised: the width
    // is 4 - 10 = -6 and the height 30 - 20 = 10.
    EXPECT_EQ(patternFactory().createLinearPattern(Point2D(10, 20), Point2D(4, 30))->getBounds(),
              Rectangle(10, 20, -6, 10));
    // The side is twice the radius 7, and the rectangle sits at the origin: the centres at 50 and
    // 60 do not enter into it.
    EXPECT_EQ(patternFactory().createRadialPattern(Point2D(50, 50), 1, Point2D(60, 60), 7)->getBounds(),
              Rectangle(0, 0, 14, 14));
    const auto all = oneOfEachKind();
    EXPECT_EQ(all[0]->getBounds(), Rectangle::unset());
    EXPECT_EQ(all[3]->getBounds(), Rectangle::unset());
    EXPECT_EQ(all[3]->getBoundingBox(), Rectangle::unset());
    // Starts at 1 because the solid pattern has a real colour. The other kinds answer with four
    // infinite components, and isinf accepts either sign.
    for (int i = 1; i < 4; ++i) {
        const ColorRGBA c = all[i]->getColor();
        for (int k = 0; k < 4; ++k) EXPECT_TRUE(std::isinf(c[k]));
    }
}

TEST(Pattern, ColourStopRangesAreClamped) {
    auto p = patternFactory().createLinearPattern(Point2D(0, 0), Point2D(1, 0));
    p->addColorStop(ColorRGBA(1, 0, 0, 1), 0.0);
    p->addColorStop(ColorRGBA(0, 1, 0, 1), 0.5);
    p->addColorStop(ColorRGBA(0, 0, 1, 1), 1.0);
    // The range is half open and cut to the stops that exist: -3 to 2 gives the indices 0 and 1, 1
    // to 10 gives 1 and 2, and 1 to 2 gives index 1 alone. A start past the end or behind "to"
    // yields nothing. Where nothing is appended, firstOffset is not looked at.
    const struct {
        int from, to;
        std::size_t appended;
        double firstOffset;
    } cases[] = {
        {0, INT_MAX, 3, 0.0}, {2, INT_MAX, 1, 1.0}, {3, 1, 0, 0},   {3, INT_MAX, 0, 0}, {5, INT_MAX, 0, 0},
        {-3, 2, 2, 0.0},      {1, 10, 2, 0.5},      {1, 2, 1, 0.5}, {-5, -1, 0, 0},
    };
    for (const auto& c : cases) {
        // The entry with offset 42 lies outside the 0 to 1 of the stops above, so it cannot be
        // mistaken for one of them. It shows that getColorStops appends to the list and does not
        // clear it.
        ColorStops out{ColorStop(ColorRGBA(), 42.0)};
        p->getColorStops(out, c.from, c.to);
        ASSERT_EQ(out.size(), 1 + c.appended) << c.from << ".." << c.to;
        EXPECT_EQ(out[0].get<1>(), 42.0);  // what out held stays first
        if (c.appended > 0) {
            EXPECT_EQ(out[1].get<1>(), c.firstOffset) << c.from << ".." << c.to;
        }
    }
    // A single index is not clamped like a range: 3, one past the last stop, and -1 both throw.
    EXPECT_THROW(p->getColorStop(3), std::out_of_range);
    EXPECT_THROW(p->getColorStop(-1), std::out_of_range);
    EXPECT_EQ(p->getColorStop(2).get<0>(), ColorRGBA(0, 0, 1, 1));
}

TEST(Pattern, NewGradientsHaveNoStops) {
    EXPECT_EQ(patternFactory().createLinearPattern(Point2D(0, 0), Point2D(1, 1))->getNumberOfColorStops(), 0);
    EXPECT_EQ(patternFactory().createRadialPattern(Point2D(0, 0), 0, Point2D(0, 0), 1)->getNumberOfColorStops(), 0);
}

TEST(Pattern, SurfacePatternKeepsItsSurfaceAliveAndPaintsIt) {
    std::weak_ptr<ISurface> watch;
    std::shared_ptr<ISurfacePattern> pattern;
    {
        // The canvas lives in this inner scope so that its own references to the image end with
        // it. After the closing brace the pattern has to keep the surface alive.
        Canvas source(4, 4);
        source.ctx->setFillColor(ColorRGBA(0, 1, 0, 1));
        source.ctx->rect(Rectangle(0, 0, 4, 4));
        source.ctx->fill();
        pattern = patternFactory().createSurfacePattern(source.image);
        ASSERT_TRUE(pattern);
        // Compares pointers: the pattern hands back the very surface it was made from, not a copy.
        EXPECT_EQ(pattern->getSurface(), std::static_pointer_cast<ISurface>(source.image));
        watch = source.image;
    }
    EXPECT_FALSE(watch.expired());
    pattern->setOpacity(0.5);  // stored only
    EXPECT_EQ(pattern->getOpacity(), 0.5);
    Canvas target(8, 8);
    target.ctx->setFillPattern(pattern);
    target.ctx->rect(Rectangle(0, 0, 8, 8));
    target.ctx->fill();
    // The green is fully opaque although the opacity was set to 0.5. The pixel at (6, 6) lies
    // outside the 4 by 4 source and stays untouched.
    EXPECT_EQ(target.at(1, 1), tarsel::glint::testing::GREEN);
    EXPECT_EQ(target.at(6, 6), tarsel::glint::testing::TRANSPARENT);  // EXTEND_NONE
    // The context must let go of the pattern before the test drops its own pointer. Otherwise a
    // reference held there could keep the surface alive and the last check would fail.
    target.ctx->setFillPattern(nullptr);
    pattern.reset();
    EXPECT_TRUE(watch.expired());
}

TEST(Pattern, SurfacePatternOfNothingIsEmpty) {
    EXPECT_FALSE(patternFactory().createSurfacePattern(nullptr));
    // Implements the interface without being a Cairo surface. The factory answers with an empty
    // pointer, as it does for nullptr, and does not throw.
    struct Foreign : ISurface {
        Rectangle getSize() override { return {}; }
        Rectangle getClipRect() override { return {}; }
    };
    EXPECT_FALSE(patternFactory().createSurfacePattern(std::make_shared<Foreign>()));
}

// Pixels of a 20 pixel row filled with a red-to-blue gradient over x = 0..10.
struct ExtendCase {
    IPattern::Extend extend;
    tarsel::glint::testing::Pixel at15;
};

TEST(Pattern, ExtendDecidesWhatLiesOutsideTheGradient) {
    const ExtendCase cases[] = {
        {IPattern::EXTEND_NONE, tarsel::glint::testing::TRANSPARENT},
        {IPattern::EXTEND_PAD, tarsel::glint::testing::BLUE},
    };
    for (const auto& c : cases) {
        Canvas canvas(20, 1);
        auto g = patternFactory().createLinearPattern(Point2D(0, 0), Point2D(10, 0));
        g->addColorStop(ColorRGBA(1, 0, 0, 1), 0.0);
        g->addColorStop(ColorRGBA(0, 0, 1, 1), 1.0);
        g->setExtend(c.extend);
        canvas.ctx->setFillPattern(g);
        canvas.ctx->rect(Rectangle(0, 0, 20, 1));
        canvas.ctx->fill();
        // x = 15 lies beyond the gradient's end at 10: without extension nothing is painted there,
        // with pad the last stop's blue goes on.
        EXPECT_EQ(canvas.at(15, 0), c.at15) << c.extend;
        // The centre of pixel 0 is at 0.5, so about 95 percent of the red is left there, near 242.
        // The limit of 200 leaves room for rounding.
        EXPECT_GT(canvas.at(0, 0).r, 200) << c.extend;
    }
    // Repeat: x = 10.5 looks like x = 0.5 again, reflect like x = 9.5.
    for (auto e : {IPattern::EXTEND_REPEAT, IPattern::EXTEND_REFLECT}) {
        Canvas canvas(20, 1);
        auto g = patternFactory().createLinearPattern(Point2D(0, 0), Point2D(10, 0));
        g->addColorStop(ColorRGBA(1, 0, 0, 1), 0.0);
        g->addColorStop(ColorRGBA(0, 0, 1, 1), 1.0);
        g->setExtend(e);
        canvas.ctx->setFillPattern(g);
        canvas.ctx->rect(Rectangle(0, 0, 20, 1));
        canvas.ctx->fill();
        // The expected colour is taken from the same row, so the test does not depend on how
        // exactly Cairo interpolates. Pixel 10 has its centre at 10.5, which reflects to 20 - 10.5
        // = 9.5, the centre of pixel 9.
        const auto expected = e == IPattern::EXTEND_REPEAT ? canvas.at(0, 0) : canvas.at(9, 0);
        EXPECT_NEAR(canvas.at(10, 0).r, expected.r, 2) << e;
        EXPECT_NEAR(canvas.at(10, 0).b, expected.b, 2) << e;
    }
}

TEST(Pattern, MatrixMapsUserSpaceToPatternSpace) {
    // The pattern matrix maps user space into pattern space: a translation by -10 moves the
    // gradient 10 units to the right.
    Canvas canvas(20, 1);
    // Only one unit long, so that the pixels checked below lie well outside it and show the pure
    // colours of the default pad.
    auto g = patternFactory().createLinearPattern(Point2D(0, 0), Point2D(1, 0));
    g->addColorStop(ColorRGBA(1, 0, 0, 1), 0.0);
    g->addColorStop(ColorRGBA(0, 0, 1, 1), 1.0);
    g->setMatrix(tarsel::math::translate2D(-10, 0));
    canvas.ctx->setFillPattern(g);
    canvas.ctx->rect(Rectangle(0, 0, 20, 1));
    canvas.ctx->fill();
    // The centre 5.5 maps to -4.5, before the start, hence red, and 15.5 maps to 5.5, past the
    // end, hence blue. With the mapping reversed the gradient would lie left of the canvas and
    // pixel 5 would be blue.
    EXPECT_EQ(canvas.at(5, 0), tarsel::glint::testing::RED);
    EXPECT_EQ(canvas.at(15, 0), tarsel::glint::testing::BLUE);
}

TEST(Pattern, GradientOpacityShowsInThePaint) {
    Canvas canvas(4, 1);
    auto g = patternFactory().createLinearPattern(Point2D(0, 0), Point2D(4, 0));
    // Both stops have the same opaque red, so the alpha is uniform along the row and depends on
    // the opacity alone.
    g->addColorStop(ColorRGBA(1, 0, 0, 1), 0.0);
    g->addColorStop(ColorRGBA(1, 0, 0, 1), 1.0);
    g->setOpacity(0.5);
    canvas.ctx->setFillPattern(g);
    canvas.ctx->rect(Rectangle(0, 0, 4, 1));
    canvas.ctx->fill();
    // Half of 255 is 127.5, so the tolerance of 1 accepts rounding either way.
    EXPECT_NEAR(canvas.at(2, 0).a, 128, 1);
}

}  // namespace
