// ctest-label: subsystem-14
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "tarsel/glint/svg/StyleDeclarations.h"
#include "tarsel/glint/svg/testing/RecordingContext.h"

namespace {

using namespace tarsel::glint;
using namespace tarsel::glint::svg;
using graphicElements::Style;

// The font size a Style reports when none has been set.
constexpr double declInf = std::numeric_limits<double>::infinity();

// The starting Style is taken by value, so a test can parse several texts from the same start and
// compare each result with it.
Style parsed(const std::string& text, Style start = Style()) {
    parseStyleDeclarations(text, start);
    return start;
}

// A missing pattern yields a colour outside the valid range, so the comparison fails with a
// readable message instead of dereferencing null.
ColorRGBA colourOf(const std::shared_ptr<IPattern>& p) { return p ? p->getColor() : ColorRGBA(-9, -9, -9, -9); }

// A paint of "none" is a pattern object of its own; a null pattern means that no paint was set.
bool isNone(const std::shared_ptr<IPattern>& p) { return std::dynamic_pointer_cast<Style::NonePattern>(p) != nullptr; }

TEST(StyleDeclarations, NumbersAndDashes) {
    const Style a = parsed("stroke-width: 2px; font-size:40px;");
    EXPECT_EQ(a.getStrokeWidth(), 2);
    EXPECT_EQ(a.getFontSize(), 40);

    const Style b = parsed("stroke-dasharray: 9, 5");
    ASSERT_TRUE(b.getDash());
    // The value is read up to the comma, so one entry is kept.
    EXPECT_EQ(b.getDash()->lengths, (std::vector<double>{9}));

    // The part "purple" has no colon and is passed over; the declarations after it still apply,
    // and it does not end up as a fill.
    const Style c = parsed("stroke: red; purple;stroke-dasharray: 9, 5; stroke-opacity:0.5;");
    EXPECT_EQ(colourOf(c.getStrokePattern()), ColorRGBA("red"));
    EXPECT_EQ(c.getDash()->lengths, (std::vector<double>{9}));
    EXPECT_EQ(c.getStrokeOpacity(), 0.5);
    EXPECT_FALSE(c.getFillPattern());

    // Offset and lengths share one Dash, so setting the lengths must carry over the offset that
    // was set first.
    const Style d = parsed("stroke-dashoffset: 3; stroke-dasharray: 4");
    ASSERT_TRUE(d.getDash());
    EXPECT_EQ(d.getDash()->offset, 3);
    EXPECT_EQ(d.getDash()->lengths, (std::vector<double>{4}));

    const Style e = parsed("stroke-dashoffset: 3");
    // An offset alone already creates the Dash, with no lengths.
    EXPECT_TRUE(e.getDash()->lengths.empty());
    EXPECT_EQ(e.getDash()->offset, 3);

    // A stroke width or miter limit that is not a number becomes 0, unlike a font size, which
    // keeps its old value.
    EXPECT_EQ(parsed("stroke-width: thick").getStrokeWidth(), 0);
    EXPECT_EQ(parsed("stroke-miterlimit: x").getMiterLimit(), 0);
}

TEST(StyleDeclarations, DashArraysCairoCannotTakeAreNotKept) {
    Style start;
    // The old dash has entries and an offset, which shows that a new value replaces the first and
    // leaves the second.
    auto old = std::make_shared<Dash>(std::vector<double>{2, 2}, 1.0);
    start.setDash(old);
    // A value ends at a '-': a negative entry cannot reach the dash through a declaration.
    EXPECT_EQ(parsed("stroke-dasharray: 4 -1", start).getDash()->lengths, (std::vector<double>{4}));
    EXPECT_EQ(parsed("stroke-dasharray: 4 -1", start).getDash()->offset, 1.0);
    // "-1" leaves only the blank before it: a dash without entries, no dashing.
    EXPECT_TRUE(parsed("stroke-dasharray: -1", start).getDash()->lengths.empty());
    // "none" and all zeros switch dashing off, keeping the offset.
    for (const char* text : {"stroke-dasharray: none", "stroke-dasharray: 0", "stroke-dasharray: 0 0"}) {
        const Style s = parsed(text, start);
        ASSERT_TRUE(s.getDash()) << text;
        EXPECT_TRUE(s.getDash()->lengths.empty()) << text;
        EXPECT_EQ(s.getDash()->offset, 1.0) << text;
        // The context stays usable.
        auto ctx = tarsel::glint::svg::testing::RecordingContext::create(8, 8);
        // Cairo puts a context into an error state when it is given a negative dash entry or only
        // zeros, and every later call on it then fails. Stroking here shows that no such dash was
        // passed on.
        s.intoContext(ctx);
        ctx->setStrokeColor(ColorRGBA(0, 0, 0, 1));
        ctx->rect(Rectangle(1, 1, 4, 4));
        EXPECT_NO_THROW(ctx->stroke()) << text;
    }
}

TEST(StyleDeclarations, Paints) {
    // Property names are matched in any case.
    const Style fillNone = parsed("FILL: none");
    EXPECT_TRUE(isNone(fillNone.getFillPattern()));

    Style withFill;
    withFill.setFillColor(ColorRGBA(0, 0, 1, 1));
    const auto fill = withFill.getFillPattern();
    const Style strokeNone = parsed("stroke: none", withFill);
    EXPECT_TRUE(isNone(strokeNone.getStrokePattern()));
    // Setting one paint leaves the other alone: this is the very same pattern object, not just an
    // equal colour.
    EXPECT_EQ(strokeNone.getFillPattern(), fill);

    EXPECT_EQ(colourOf(parsed("fill:#00ff00").getFillPattern()), ColorRGBA(0, 1, 0, 1));
    // A colour that cannot be read leaves the paint as it was.
    for (const char* text : {"fill: url(#g)", "fill: currentColor", "fill: rgb(1,2,3)", "fill: #12"})
        EXPECT_EQ(parsed(text, withFill).getFillPattern(), fill) << text;
    // With no earlier paint, an unreadable value leaves the pattern null; it does not turn into
    // "none".
    EXPECT_FALSE(parsed("stroke: url(#g)").getStrokePattern());
}

TEST(StyleDeclarations, Fonts) {
    EXPECT_EQ(parsed("font-family: 'Dejavu Sans'").getFontFamily(), "'Dejavu Sans'");
    // Blanks after the colon are dropped, but those before the semicolon stay in the name, as do
    // the quotes above.
    EXPECT_EQ(parsed("font-family: arial ;").getFontFamily(), "arial ");
    EXPECT_EQ(parsed("font-style: Italic").getFontSlant(), Font::SLANT_ITALIC);
    EXPECT_EQ(parsed("font-style: oblique").getFontSlant(), Font::SLANT_OBLIQUE);
    // A keyword that is not recognised gives -1, which is also what a numeric weight gets.
    EXPECT_EQ(static_cast<int>(parsed("font-style: bold").getFontSlant()), -1);
    EXPECT_EQ(static_cast<int>(parsed("font-weight: 700").getFontWeight()), -1);
    EXPECT_EQ(parsed("font-weight: BOLD").getFontWeight(), Font::WEIGHT_BOLD);
    EXPECT_EQ(parsed("font-weight: normal").getFontWeight(), Font::WEIGHT_NORMAL);
    // A size that is not positive and finite is ignored.
    Style sized;
    // Starting from 9 makes an ignored value visible. The text 1e400 is too large for a double, so
    // it counts as not finite.
    sized.setFontSize(9);
    for (const char* text : {"font-size: 0", "font-size: big", "font-size: 1e400", "font-size: .0"})
        EXPECT_EQ(parsed(text, sized).getFontSize(), 9) << text;
    EXPECT_EQ(parsed("font-size: 12.5px", sized).getFontSize(), 12.5);
}

TEST(StyleDeclarations, Opacities) {
    // Opacity sets both fill and stroke, and a percentage is divided by 100.
    const Style a = parsed("opacity: 50%");
    EXPECT_EQ(a.getFillOpacity(), 0.5);
    EXPECT_EQ(a.getStrokeOpacity(), 0.5);
    // An unreadable opacity means fully opaque.
    const Style b = parsed("opacity: high");
    EXPECT_EQ(b.getFillOpacity(), 1);
    EXPECT_EQ(b.getStrokeOpacity(), 1);
    const Style c = parsed("fill-opacity: 0.2; opacity: 0.7");
    // The later declaration replaces the earlier one; the two are not multiplied to 0.14.
    EXPECT_EQ(c.getFillOpacity(), 0.7);
    EXPECT_EQ(parsed("fill-opacity: 0.2").getFillOpacity(), 0.2);
}

TEST(StyleDeclarations, LineStyles) {
    const Style s = parsed("stroke-miterlimit: 4; stroke-linejoin: Bevel; stroke-linecap: square");
    EXPECT_EQ(s.getMiterLimit(), 4);
    EXPECT_EQ(s.getLineJoin(), IDrawContext::LINE_JOIN_BEVEL);
    EXPECT_EQ(s.getLineCap(), IDrawContext::LINE_CAP_SQUARE);
    // The word miter names a line join, not a cap, so it is not recognised here.
    EXPECT_EQ(static_cast<int>(parsed("stroke-linecap: miter").getLineCap()), -1);
}

TEST(StyleDeclarations, TextThatIsNoDeclaration) {
    Style start;
    // The width of 3 would show any text that wrongly reached a setter or reset the Style.
    start.setStrokeWidth(3);
    for (const char* text : {"", "no colon here", "   ", ": red", "fill:", "fill:\t(", "unknown: 5"}) {
        const Style s = parsed(text, start);
        EXPECT_EQ(s.getStrokeWidth(), 3) << text;
        EXPECT_FALSE(s.getFillPattern()) << text;
    }
    // Without a semicolon the next declaration is part of the value.
    const Style s = parsed("stroke-width: 2 font-size: 9");
    // The number is read as far as it goes, giving 2, and the rest of the value is ignored, so the
    // font size stays unset.
    EXPECT_EQ(s.getStrokeWidth(), 2);
    EXPECT_EQ(s.getFontSize(), declInf);
    // Names are found in any case and with blanks before the colon.
    EXPECT_EQ(parsed("Stroke-Width  : 6").getStrokeWidth(), 6);
    EXPECT_TRUE(getStyleSetter("STROKE"));
    // The whole name has to match; one extra letter finds no setter.
    EXPECT_FALSE(getStyleSetter("strokes"));
}

TEST(StyleDeclarations, StreamReader) {
    Style s;
    std::istringstream in("  stroke-width: 1; stroke: darkgrey;font-size: 13; font-family: arial\n");
    in >> s;
    EXPECT_EQ(s.getStrokeWidth(), 1);
    EXPECT_EQ(colourOf(s.getStrokePattern()), ColorRGBA("darkgrey"));
    EXPECT_EQ(s.getFontSize(), 13);
    // The newline at the end of the input does not become part of the family name.
    EXPECT_EQ(s.getFontFamily(), "arial");
}

}  // namespace
