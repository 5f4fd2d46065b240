// ctest-label: subsystem-9
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <cairo.h>

#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/CairoSurface.h"
#include "tarsel/glint/IPattern.h"
#include "tarsel/glint/ISurface.h"
#include "tarsel/glint/PatternDescription.h"
#include "tarsel/glint/PatternParser.h"

namespace {

using namespace tarsel::glint;

const std::string defaultPaint = "lin(0,1,[97d8ffff:0, 32749bff:0.5, 97d8ffff:1])";

struct Accepted {
    std::string text;
    std::uint32_t kind;
    std::vector<double> coordinates;
    std::vector<std::uint32_t> colors;
    std::vector<double> offsets;
};

// Every text here is read; the coordinate count is checked against the keyword only when the
// pattern is built.
// clang-format off
const std::vector<Accepted> acceptedTexts = {
    {defaultPaint, 1, {0, 1}, {0x97d8ffff, 0x32749bff, 0x97d8ffff}, {0, 0.5, 1}},
    {"lin(0,1,[97d8ffff:0, ffffffff:0.5, 97d8ffff:1])", 1, {0, 1}, {0x97d8ffff, 0xffffffff, 0x97d8ffff}, {0, 0.5, 1}},
    {"lin(0,1,[97d8ffff:0, 0e1519ff:0.5, 97d8ffff:1])", 1, {0, 1}, {0x97d8ffff, 0x0e1519ff, 0x97d8ffff}, {0, 0.5, 1}},
    // blanks of every kind around every token and around the whole
    {" \t\n lin ( 0 , 1 , [ 97d8ffff : 0 , 32749bff : 0.5 ,\r\v\f97d8ffff : 1 ] ) \n", 1, {0, 1},
     {0x97d8ffff, 0x32749bff, 0x97d8ffff}, {0, 0.5, 1}},
    {"lin(0,1,[97d8ffff:0 32749bff:0.5 97d8ffff:1])", 1, {0, 1}, {0x97d8ffff, 0x32749bff, 0x97d8ffff}, {0, 0.5, 1}},
    {"lin(0,1,[ff:0, 32749bff:0.5 1:1])", 1, {0, 1}, {0xff, 0x32749bff, 0x1}, {0, 0.5, 1}},
    {"lin(0,1,[])", 1, {0, 1}, {}, {}},
    {"lin(0,1,[ ])", 1, {0, 1}, {}, {}},
    {"lin(1,2,3,4,[])", 1, {1, 2, 3, 4}, {}, {}},
    {"rad(5,5,5,[])", 2, {5, 5, 5}, {}, {}},
    {"rad(1,2,3,4,5,6,[ff:0])", 2, {1, 2, 3, 4, 5, 6}, {0xff}, {0}},
    {"lin(0,1,2,[])", 1, {0, 1, 2}, {}, {}},
    // numbers: signs, leading and trailing points, exponents
    {"lin(+1.5,-.5,[fff:1.,ABCDEF01:-2e-1])", 1, {1.5, -0.5}, {0xfff, 0xabcdef01}, {1, -0.2}},
    {"lin(1E2,2e+1,[abcdef01:0])", 1, {100, 20}, {0xabcdef01}, {0}},
    // nine digits with a leading zero read as their last eight; either letter case
    {"lin(0,1,[097D8FFFF:0, 0000000000ff:1])", 1, {0, 1}, {0x97d8ffff, 0xff}, {0, 1}},
    // offsets out of range and out of order are handed on as written
    {"lin(0,1,[ff:1.5, ff:-3, ff:0.2])", 1, {0, 1}, {0xff, 0xff, 0xff}, {1.5, -3, 0.2}},
};
// clang-format on

TEST(PatternDescription, AcceptedTexts) {
    for (const auto& c : acceptedTexts) {
        SCOPED_TRACE(c.text);
        const auto d = readPatternDescription(c.text);
        ASSERT_TRUE(d.has_value());
        EXPECT_EQ(d->kind, c.kind);
        EXPECT_EQ(d->coordinates, c.coordinates);
        EXPECT_EQ(d->colors, c.colors);
        EXPECT_EQ(d->offsets, c.offsets);
    }
}

// clang-format off
const std::vector<std::string> rejectedTexts = {
    "",
    "   ",
    "l in(0,1,[97d8ffff:0, 32749bff:0.5, 97d8ffff:1])",         // blank inside the keyword
    "lin(0,1 0,[97d8ffff:0])",                                   // blank inside a coordinate
    "lin(0,1,[97d8 ffff:0])",                                     // blank inside a colour
    "LIN(0,1,[97d8ffff:0])",                                      // keywords are lower case
    "Lin(0,1,[97d8ffff:0])",
    "line(0,1,[97d8ffff:0])",                                     // a longer word
    "sol(0,1,[97d8ffff:0])",
    "red",
    "97d8ffff",
    "lin(0,1[97d8ffff:0, 32749bff:0.5, 97d8ffff:1])",            // no comma after the last coordinate
    "lin(0,1,[97d8ffff:0, 32749bff:0.5, 97d8ffff:1,])",          // a comma after the last stop
    "lin(0,[])",                                                  // one coordinate
    "lin(1,2,3,4,5,6,7,[])",                                      // seven coordinates
    "lin(0,1,[97d8ffff:0, 32749bff:0.5, 97d8ffff:1]) x",         // text after the end
    "lin(0,1,[97d8ffff:0, 32749bff:0.5, 97d8ffff:1]))",
    "lin(0,1,[97d8ffff:0, 32749bff:0.5, 97d8ffff:1]);",
    "lin(0,1,[1ffffffff:0])",                                     // nine significant digits
    "lin(0,1,[0x97d8ffff:0])",                                    // no prefix
    "lin(0,1,[#97d8ffff:0])",
    "lin(0,1,[97d8ffff])",                                        // a stop without offset
    "lin(0,1,[97d8ffff:])",
    "lin(0,1,[:0.5])",
    "lin(0,1,[g7:0])",
    "lin(.,1,[])",                                                // a point alone is no number
    "lin(1e,1,[])",                                               // an exponent without digits
    "lin(1e+,1,[])",
    "lin(0,1,[ff:0.5e])",
    // non-finite numbers are refused in every spelling and position
    "lin(nan,1,[])",
    "lin(NaN(1),1,[])",
    "lin(inf,1,[])",
    "lin(-Infinity,1,[])",
    "lin(1e999,1,[])",
    "lin(0,1,[ff:nan])",
    "lin(0,1,[ff:inf])",
    "lin(0,1,[ff:-1e400])",
    // texts that end before their closing parenthesis
    "lin",
    "lin(",
    "lin(0",
    "lin(0,1,",
    "lin(0,1,[",
    "lin(0,1,[97d8ffff",
    "lin(0,1,[97d8ffff:0",
    "lin(0,1,[97d8ffff:0]",
    "lin(0,1,[97d8ffff:nan",
    "lin(0,1,[97d8ffff:0])\xa0",                                  // 0xA0 is no whitespace here
    std::string("lin(0,1,[])\0", 12),                             // nor is a NUL byte
};
// clang-format on

TEST(PatternDescription, RejectedTexts) {
    for (const auto& text : rejectedTexts) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(readPatternDescription(text).has_value());
    }
}

// What parsePattern makes of the texts: the kind and geometry come from the coordinate count.
TEST(PatternParser, EveryRejectedTextGivesNoPattern) {
    for (const auto& text : rejectedTexts) {
        SCOPED_TRACE(text);
        EXPECT_EQ(parsePattern(text), nullptr);
    }
    // read, but with a coordinate count that fits no form of the keyword
    for (const std::string text : {"lin(0,1,2,[])", "lin(1,2,3,4,5,[])", "lin(1,2,3,4,5,6,[])", "rad(0,1,[])",
                                   "rad(1,2,3,4,[])", "rad(1,2,3,4,5,[])"}) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(readPatternDescription(text).has_value());
        EXPECT_EQ(parsePattern(text), nullptr);
    }
}

void expectStops(const std::shared_ptr<IPattern>& pattern, const std::vector<ColorStop>& expected) {
    const auto gradient = std::dynamic_pointer_cast<IGradient>(pattern);
    ASSERT_NE(gradient, nullptr);
    ASSERT_EQ(gradient->getNumberOfColorStops(), static_cast<int>(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const ColorStop got = gradient->getColorStop(static_cast<int>(i));
        for (std::size_t c = 0; c < 4; ++c) EXPECT_NEAR(got.get<0>()[c], expected[i].get<0>()[c], 1e-12) << i;
        EXPECT_EQ(got.get<1>(), expected[i].get<1>()) << i;
    }
}

ColorRGBA bytes(int r, int g, int b, int a) { return ColorRGBA(r / 255.0, g / 255.0, b / 255.0, a / 255.0); }

TEST(PatternParser, TheThreeDefaultButtonPaints) {
    const ColorRGBA edge = bytes(151, 216, 255, 255);
    const std::vector<std::pair<std::string, ColorRGBA>> paints = {
        {defaultPaint, bytes(50, 116, 155, 255)},
        {"lin(0,1,[97d8ffff:0, ffffffff:0.5, 97d8ffff:1])", bytes(255, 255, 255, 255)},
        {"lin(0,1,[97d8ffff:0, 0e1519ff:0.5, 97d8ffff:1])", bytes(14, 21, 25, 255)},
    };
    for (const auto& [text, middle] : paints) {
        SCOPED_TRACE(text);
        const auto pattern = parsePattern(text);
        const auto linear = std::dynamic_pointer_cast<ILinearPattern>(pattern);
        ASSERT_NE(linear, nullptr);
        EXPECT_TRUE(isGradient(pattern));
        EXPECT_EQ(linear->getLinearPoints().start, Point2D(0, 0));
        EXPECT_EQ(linear->getLinearPoints().end, Point2D(0, 1));
        expectStops(pattern, {ColorStop(edge, 0), ColorStop(middle, 0.5), ColorStop(edge, 1)});
    }
}

TEST(PatternParser, BlanksAroundTokensAndSeparatorsGiveTheSameGradient) {
    for (const std::string text : {" lin ( 0 , 1 , [ 97d8ffff : 0 , 32749bff : 0.5 , 97d8ffff : 1 ] ) ",
                                   "lin(0,1,[97d8ffff:0 32749bff:0.5\t97d8ffff:1])"}) {
        SCOPED_TRACE(text);
        expectStops(parsePattern(text),
                    {ColorStop(bytes(151, 216, 255, 255), 0), ColorStop(bytes(50, 116, 155, 255), 0.5),
                     ColorStop(bytes(151, 216, 255, 255), 1)});
    }
}

TEST(PatternParser, GeometryOfEveryForm) {
    const auto longLinear = std::dynamic_pointer_cast<ILinearPattern>(parsePattern("lin(1,2,3,4,[])"));
    ASSERT_NE(longLinear, nullptr);
    EXPECT_EQ(longLinear->getLinearPoints().start, Point2D(1, 2));
    EXPECT_EQ(longLinear->getLinearPoints().end, Point2D(3, 4));
    expectStops(longLinear, {});

    const auto shortRadial = std::dynamic_pointer_cast<IRadialPattern>(parsePattern("rad(5,5,5,[])"));
    ASSERT_NE(shortRadial, nullptr);
    const auto s = shortRadial->getRadialCircles();
    EXPECT_EQ(s.centre0, Point2D(0, 0));
    EXPECT_EQ(s.radius0, 0.0);
    EXPECT_EQ(s.centre1, Point2D(5, 5));
    EXPECT_EQ(s.radius1, 5.0);

    const auto longRadial = std::dynamic_pointer_cast<IRadialPattern>(parsePattern("rad(1,2,3,4,5,6,[ff:0])"));
    ASSERT_NE(longRadial, nullptr);
    const auto l = longRadial->getRadialCircles();
    EXPECT_EQ(l.centre0, Point2D(1, 2));
    EXPECT_EQ(l.radius0, 3.0);
    EXPECT_EQ(l.centre1, Point2D(4, 5));
    EXPECT_EQ(l.radius1, 6.0);
    expectStops(longRadial, {ColorStop(ColorRGBA(0, 0, 0, 1), 0)});  // "ff" is opaque black
}

TEST(PatternParser, ColoursOfFewerDigitsAndOddOffsetsAsWritten) {
    // "fff" leaves red and green 0; offsets out of order and out of range reach the gradient
    // unchanged (cairo itself keeps stops in offset order and clamps them to 0..1)
    const auto pattern = parsePattern("lin(0,1,[fff:0.25 097D8FFFF:0.75])");
    expectStops(pattern, {ColorStop(ColorRGBA(0, 0, 15 / 255.0, 1), 0.25), ColorStop(bytes(151, 216, 255, 255), 0.75)});
    EXPECT_NE(parsePattern("lin(0,1,[ff:1.5, ff:-3])"), nullptr);
}

TEST(PatternParser, IsGradient) {
    IGlintFactory& factory = CairoGlintFactory::getInstance();
    EXPECT_TRUE(isGradient(parsePattern("rad(5,5,5,[])")));
    EXPECT_FALSE(isGradient(factory.createSolidPattern(ColorRGBA(1, 0, 0, 1))));
    EXPECT_FALSE(isGradient(factory.createSurfacePattern(factory.createImageSurface(2, 2))));
    EXPECT_FALSE(isGradient(nullptr));
}

TEST(PatternParser, Bounds) {
    IGlintFactory& factory = CairoGlintFactory::getInstance();
    EXPECT_EQ(getPatternBounds(parsePattern(defaultPaint)), Rectangle(0, 0, 0, 1));
    EXPECT_EQ(getPatternBounds(factory.createLinearPattern(Point2D(10, 20), Point2D(4, 30))), Rectangle(4, 20, 6, 10));
    EXPECT_EQ(getPatternBounds(parsePattern("rad(5,5,5,[])")), Rectangle(0, 0, 10, 10));
    EXPECT_EQ(getPatternBounds(parsePattern("rad(0,0,1,10,0,2,[])")), Rectangle(-1, -2, 13, 4));
    EXPECT_EQ(getPatternBounds(factory.createSurfacePattern(factory.createImageSurface(20, 10))),
              Rectangle(0, 0, 20, 10));
    EXPECT_EQ(getPatternBounds(factory.createSolidPattern(ColorRGBA(1, 0, 0, 1))), Rectangle(0, 0, 0, 0));
    EXPECT_EQ(getPatternBounds(nullptr), Rectangle(0, 0, 0, 0));
}

// Where the pattern matrix takes a user-space point.
Point2D toPattern(const IPattern& pattern, double x, double y) {
    const auto m = pattern.getMatrix();
    return {m(0, 0) * x + m(0, 1) * y + m(0, 2), m(1, 0) * x + m(1, 1) * y + m(1, 2)};
}

void expectNear(const Point2D& got, double x, double y) {
    EXPECT_NEAR(got.x(), x, 1e-12);
    EXPECT_NEAR(got.y(), y, 1e-12);
}

TEST(PatternParser, FitMapsTheRectangleOntoTheBounds) {
    const auto pattern = parsePattern(defaultPaint);
    fitPattern(pattern, Rectangle(10, 20, 100, 30));
    expectNear(toPattern(*pattern, 10, 20), 0, 0);
    expectNear(toPattern(*pattern, 110, 50), 1, 1);

    fitPattern(pattern, Rectangle(10, 20, 10, 20));  // a 10 x 20 rectangle
    expectNear(toPattern(*pattern, 10, 20), 0, 0);
    expectNear(toPattern(*pattern, 20, 40), 1, 1);
    expectNear(toPattern(*pattern, 15, 30), 0.5, 0.5);

    const auto radial = parsePattern("rad(0,0,1,10,0,2,[])");  // bounds (-1, -2, 13, 4)
    fitPattern(radial, Rectangle(0, 0, 10, 20));
    expectNear(toPattern(*radial, 0, 0), -1, -2);
    expectNear(toPattern(*radial, 10, 20), 12, 2);
}

// The fitted gradient paints its first stop at the rectangle's top edge and its last at the
// bottom edge.
TEST(PatternParser, FittedDefaultPaintRunsFromTopToBottom) {
    IGlintFactory& factory = CairoGlintFactory::getInstance();
    const auto image = factory.createImageSurface(10, 20);
    const auto context = factory.createContext(image);
    const auto pattern = parsePattern("lin(0,1,[ff0000ff:0, 0000ffff:1])");
    fitPattern(pattern, Rectangle(0, 0, 10, 20));
    context->setFillPattern(pattern);
    context->rect(Rectangle(0, 0, 10, 20));
    context->fill();
    auto* cairoImage = dynamic_cast<CairoSurface*>(image.get())->getCairoSurface();
    cairo_surface_flush(cairoImage);
    const unsigned char* data = cairo_image_surface_get_data(cairoImage);
    const int stride = cairo_image_surface_get_stride(cairoImage);
    auto pixel = [&](int x, int y) {
        return reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride)[x];
    };
    EXPECT_GT((pixel(5, 0) >> 16) & 0xff, 240u);  // red at the top
    EXPECT_LT(pixel(5, 0) & 0xff, 15u);
    EXPECT_GT(pixel(5, 19) & 0xff, 240u);  // blue at the bottom
    EXPECT_LT((pixel(5, 19) >> 16) & 0xff, 15u);
}

TEST(PatternParser, BadFitsLeaveTheSharedPatternAsItWas) {
    IGlintFactory& factory = CairoGlintFactory::getInstance();
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Rectangle> bad = {{0, 0, 0, 10},      {0, 0, 10, 0},     {0, 0, 0, 0},    {nan, 0, 10, 10},
                                        {0, 0, nan, 10},    {inf, 0, 10, 10},  {0, 0, inf, 10}, {0, 0, 10, -inf},
                                        {0, 0, 1e-320, 10}, Rectangle::unset()};
    const auto pattern = parsePattern(defaultPaint);
    fitPattern(pattern, Rectangle(10, 20, 100, 30));
    const auto before = pattern->getMatrix();
    for (const auto& r : bad) {
        SCOPED_TRACE(::testing::Message() << r);
        fitPattern(pattern, r);
        const auto after = pattern->getMatrix();
        for (std::size_t i = 0; i < 3; ++i)
            for (std::size_t j = 0; j < 3; ++j) EXPECT_EQ(after(i, j), before(i, j));
    }
    // still paints: a context filling with it keeps working
    const auto context = factory.createContext(factory.createImageSurface(4, 4));
    context->setFillPattern(pattern);
    context->rect(Rectangle(0, 0, 4, 4));
    EXPECT_NO_THROW(context->fill());
    EXPECT_NO_THROW(context->save());
    fitPattern(nullptr, Rectangle(0, 0, 10, 10));  // nothing to fit, nothing happens
}

}  // namespace
