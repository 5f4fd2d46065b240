// ctest-label: subsystem-14
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "tarsel/glint/svg/ValueSyntax.h"

namespace {

using namespace tarsel::glint;
using namespace tarsel::glint::svg;
using units::Unit;

// No text in the tables spells this number, so finding it afterwards means the parser wrote
// nothing or returned its default.
constexpr double keep = -12345.0;  // a starting value that shows "unchanged"

// Lets a std::list result be compared with the std::vector expectations of the tables.
template <class T>
std::vector<double> asVector(const T& seq) {
    return std::vector<double>(seq.begin(), seq.end());
}

TEST(ValueSyntax, ReadWordsJoinsWithSingleSpaces) {
    // Leading whitespace disappears, but trailing whitespace survives as one space: "a " stays "a
    // ". Blank input still replaces the old text with an empty string.
    const std::pair<const char*, const char*> cases[] = {
        {"a b", "a b"}, {"  a \t\n b  c", "a b c"}, {"a ", "a "}, {"", ""}, {"   ", ""}, {"x\ny", "x y"},
        {"one", "one"},
    };
    for (const auto& [in, out] : cases) {
        std::istringstream s(in);
        std::string text = "old";
        readWords(s, text);
        EXPECT_EQ(text, out) << '"' << in << '"';
    }
}

TEST(ValueSyntax, NormalizeStringTrimsAndLowers) {
    std::string a = " \t\v\f\r\n Ab C \n";
    // Works in place and trims only the ends; the inner space stays. The flag switches
    // lower-casing on, and the second call continues from the trimmed text.
    normalizeString(a, false);
    EXPECT_EQ(a, "Ab C");
    normalizeString(a, true);
    EXPECT_EQ(a, "ab c");
    std::string blank = " \n ";
    normalizeString(blank, true);
    EXPECT_EQ(blank, "");
}

TEST(ValueSyntax, FromStringReadsAsTheStreamDoes) {
    // The longest numeric prefix counts, so "0x10" gives 0 and "1.2.3" gives 1.2. A dangling
    // exponent such as "12e" fails as a whole instead of giving 12. Overflow returns the default,
    // while underflow gives 0.
    const std::pair<const char*, double> cases[] = {
        {"1.5abc", 1.5}, {"50%", 50},     {"1-2", 1},       {"12e", keep},  {"5e-", keep},  {"", keep},
        {".", keep},     {"e5", keep},    {"--1", keep},    {".5", 0.5},    {"5.", 5},      {"-", keep},
        {"+1", 1},       {"1e400", keep}, {"-1e400", keep}, {" \n 7", 7},   {"1E2", 100},   {"1e-400", 0},
        {"0x10", 0},     {"inf", keep},   {"nan", keep},    {"+.5e+1x", 5}, {"1.2.3", 1.2}, {"00012", 12},
    };
    for (const auto& [text, expected] : cases) {
        double viaStream = keep;
        std::istringstream s(text);
        // Fixes the decimal point as '.', whatever the global locale is.
        s.imbue(std::locale::classic());
        // A failed extraction can store 0 or a limit value in its target, so the default has to be
        // put back before comparing.
        if (!(s >> viaStream)) viaStream = keep;
        EXPECT_EQ(fromString(text, keep), expected) << '"' << text << '"';
        EXPECT_EQ(fromString(text, keep), viaStream) << '"' << text << '"';
    }
}

TEST(ValueSyntax, HexToInt) {
    // Both letter cases are read, and text without hex digits gives 0.
    EXPECT_EQ(hexToInt("ff"), 255);
    EXPECT_EQ(hexToInt("0A"), 10);
    EXPECT_EQ(hexToInt("x"), 0);
    EXPECT_EQ(hexToInt("7fffffff"), 0x7fffffff);
}

TEST(ValueSyntax, ReadNumberListSeparatesOnAnythingElse) {
    // A sign or a second decimal point starts a new number: "10-20" is 10 and -20, ".5.5" is 0.5
    // twice. A number with an unfinished exponent or one that overflows is dropped, and the rest
    // is still read: "12e,5" gives only 5.
    const std::pair<const char*, std::vector<double>> cases[] = {
        {"10,20", {10, 20}}, {"10-20", {10, -20}}, {".5.5", {0.5, 0.5}}, {"1e5", {100000}}, {"1 5e", {1}}, {"e5", {5}},
        {"--1", {1}},        {"12e,5", {5}},       {"1e400,5", {5}},     {"", {}},          {" ", {}},     {"1,", {1}},
        {"+1+2", {1, 2}},    {"a1\nb2", {1, 2}},   {"5.e1", {50}},       {"-.5", {-0.5}},
    };
    for (const auto& [text, expected] : cases) {
        std::vector<double> v;
        readNumberList(text, v);
        EXPECT_EQ(v, expected) << '"' << text << '"';
        // The 99 shows that numbers are appended. If the list were cleared first, pop_front would
        // remove a parsed number and the comparison would fail.
        std::list<double> l{99};
        readNumberList(text, l);
        // Must be fatal, since pop_front on an empty list is undefined behaviour.
        ASSERT_FALSE(l.empty());
        l.pop_front();
        EXPECT_EQ(asVector(l), expected) << '"' << text << '"';
    }
}

TEST(ValueSyntax, ParseNumber) {
    // Unlike fromString, this skips text ahead of the number: "a 7" gives 7. Non-empty text
    // without a usable number stores 0, and only empty text leaves the value alone.
    const std::pair<const char*, double> cases[] = {
        {"12px", 12}, {"-3.5e1", -35}, {"px", 0},  {"", keep},   {"50%", 50},
        {"none", 0},  {"a 7", 7},      {"12e", 0}, {"1e400", 0}, {"x\n-2.5", -2.5},
    };
    for (const auto& [text, expected] : cases) {
        double v = keep;
        parseNumber(text, v);
        EXPECT_EQ(v, expected) << '"' << text << '"';
    }
}

TEST(ValueSyntax, ParsePoints) {
    // The result is a flat list of coordinates, and an odd count is accepted. A lone "e" or "."
    // counts as 0 and keeps its place, and "5-3" stops after 5, where readNumberList would find
    // two numbers.
    const std::pair<const char*, std::vector<double>> cases[] = {
        {"10,20 30,40", {10, 20, 30, 40}},
        {"1e-5,2", {0.00001, 2}},
        {"10,20 e 30", {10, 20, 0, 30}},
        {"5-3", {5}},
        {"", {}},
        {"\n1\n2\n", {1, 2}},
        {"+1", {1}},
        {".", {0}},
    };
    for (const auto& [text, expected] : cases) {
        std::list<double> points;
        parsePoints(text, points);
        EXPECT_EQ(asVector(points), expected) << '"' << text << '"';
    }
    std::list<double> pts;
    std::istringstream s(" 1, 2\n3 ");
    s >> pts;
    EXPECT_EQ(asVector(pts), (std::vector<double>{1, 2, 3}));
}

TEST(ValueSyntax, ReadUnit) {
    // The suffix must touch the number: "5 mm" becomes 5 pixels. Unknown suffixes also fall back
    // to pixels and keep the number, but em and ex directly after it give 0. Blank text gives
    // NONE, whereas a word without a number gives 0 pixels.
    const std::tuple<const char*, double, Unit::Type> cases[] = {
        {"10", 10, Unit::PIXEL},        {"10px", 10, Unit::PIXEL}, {"2.54cm", 2.54, Unit::CENTIMETER},
        {"50%", 50, Unit::PERCENT},     {"1IN", 1, Unit::INCH},    {"2em", 0, Unit::PIXEL},
        {"5 mm", 5, Unit::PIXEL},       {"", 0, Unit::NONE},       {"1e2px", 100, Unit::PIXEL},
        {"-5mm", -5, Unit::MILLIMETER}, {"10PT", 10, Unit::POINT}, {"3pc", 3, Unit::PICA},
        {"4ex", 0, Unit::PIXEL},        {"4 ex", 4, Unit::PIXEL},  {"4.ex", 0, Unit::PIXEL},
        {"7furlongs", 7, Unit::PIXEL},  {"wide", 0, Unit::PIXEL},  {"   ", 0, Unit::NONE},
    };
    for (const auto& [text, value, type] : cases) {
        Unit u;
        std::istringstream s(text);
        s >> u;
        EXPECT_EQ(u.value, value) << '"' << text << '"';
        EXPECT_EQ(u.type, type) << '"' << text << '"';
    }
    // parseUnit itself does not lower-case the text.
    Unit u;
    // The stream operator reads the same text as points; here the capitals match no known suffix,
    // so the result is pixels. Raw text has to be lower-cased before this call.
    parseUnit("10PT", u);
    EXPECT_EQ(u, Unit(10, Unit::PIXEL));
}

TEST(ValueSyntax, ParseColor) {
    const ColorRGBA start(0.1, 0.2, 0.3, 0.4);
    // Empty text keeps the colour passed in, "none" gives NULL_COLOR, and other unreadable text
    // gives UNSET_COLOR. Three-digit hex doubles each digit: the 8 in "#f80" is hex 88, and 136 /
    // 255 is 0.5333. Four or eight digits are not accepted.
    const std::pair<const char*, ColorRGBA> cases[] = {
        {"red", ColorRGBA("red")},
        {"RED", ColorRGBA("red")},
        {" Red\n", ColorRGBA("red")},
        {"#FF0000", ColorRGBA(1, 0, 0, 1)},
        {"#f80", ColorRGBA(1, 0.5333333333333333, 0, 1)},
        {"#ff00", UNSET_COLOR},
        {"#ff000000", UNSET_COLOR},
        {"none", NULL_COLOR},
        {"rgb(0,0,0)", UNSET_COLOR},
        {"nosuchcolour", UNSET_COLOR},
        {"", start},
        {"#", UNSET_COLOR},
        {"#ggg", UNSET_COLOR},
    };
    for (const auto& [text, expected] : cases) {
        ColorRGBA c = start;
        parseColor(text, c);
        EXPECT_EQ(c, expected) << '"' << text << '"';
    }
    ColorRGBA c = start;
    std::istringstream s("  #00FF00 ");
    s >> c;
    EXPECT_EQ(c, ColorRGBA(0, 1, 0, 1));
}

TEST(ValueSyntax, ParseOpacity) {
    // Percentages are divided by 100, and nothing is clamped at 1: "150%" stores 1.5. Negative
    // values leave the target alone, as does "half", while "e", "." and "5e" store 0.
    const std::pair<const char*, double> cases[] = {
        {"0.5", 0.5},  {"50%", 0.5},   {" 0.25 ", 0.25}, {"2", 2}, {"-1", keep}, {"half", keep}, {"1.5", 1.5},
        {"150%", 1.5}, {"-0.5", keep}, {"e", 0},         {".", 0}, {"", keep},   {"5e", 0},      {"1E1", 10},
    };
    for (const auto& [text, expected] : cases) {
        double v = keep;
        parseOpacity(text, v);
        EXPECT_EQ(v, expected) << '"' << text << '"';
    }
}

TEST(ValueSyntax, ParseUrlReference) {
    // No match gives an empty string. The name "url" is case-sensitive, and quotes or spaces
    // inside the parentheses prevent a match. A leading '#' is kept in the result.
    const std::pair<const char*, const char*> cases[] = {
        {"url(#bg)", "#bg"},
        {"red", ""},
        {" url(#a) ", "#a"},
        {"url( #a )", ""},
        {"url('#a')", ""},
        {"url(grad1)", "grad1"},
        {"x url(a.b) url(#c)", "#c"},
        {"url()", ""},
        {"URL(#a)", ""},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(parseUrlReference(text), expected) << '"' << text << '"';
}

TEST(ValueSyntax, Keywords) {
    const auto weight = [](const char* t, Font::Weight start) {
        std::istringstream s(t);
        s >> start;
        return start;
    };
    // Weight and slant treat unknown words differently. Any weight tested other than "bold" resets
    // to normal, even from bold, but only "italic" changes the slant, so "normal" leaves an italic
    // start italic.
    EXPECT_EQ(weight("Bold", Font::WEIGHT_NORMAL), Font::WEIGHT_BOLD);
    EXPECT_EQ(weight(" bold ", Font::WEIGHT_NORMAL), Font::WEIGHT_BOLD);
    EXPECT_EQ(weight("bolder", Font::WEIGHT_BOLD), Font::WEIGHT_NORMAL);
    EXPECT_EQ(weight("700", Font::WEIGHT_BOLD), Font::WEIGHT_NORMAL);

    const auto slant = [](const char* t, Font::Slant start) {
        std::istringstream s(t);
        s >> start;
        return start;
    };
    EXPECT_EQ(slant("ITALIC", Font::SLANT_NORMAL), Font::SLANT_ITALIC);
    EXPECT_EQ(slant("oblique", Font::SLANT_NORMAL), Font::SLANT_NORMAL);
    EXPECT_EQ(slant("normal", Font::SLANT_ITALIC), Font::SLANT_ITALIC);

    const auto cap = [](const char* t) {
        // Starting at -1, which no accepted keyword yields, shows whether the operator wrote
        // anything. "miter" is no cap and "butt" is no join, so both leave it.
        auto c = static_cast<IDrawContext::LineCapStyle>(-1);
        std::istringstream s(t);
        s >> c;
        return static_cast<int>(c);
    };
    const auto join = [](const char* t) {
        auto j = static_cast<IDrawContext::LineJoin>(-1);
        std::istringstream s(t);
        s >> j;
        return static_cast<int>(j);
    };
    EXPECT_EQ(cap("butt"), 0);
    EXPECT_EQ(cap("round"), 1);
    EXPECT_EQ(cap(" SQUARE"), 2);
    EXPECT_EQ(cap("miter"), -1);
    EXPECT_EQ(join("miter"), 0);
    EXPECT_EQ(join("round"), 1);
    EXPECT_EQ(join("Bevel"), 2);
    EXPECT_EQ(join("butt"), -1);
}

TEST(ValueSyntax, ParseDashArray) {
    // Empty text gives no value at all, whereas " " or "none" gives a value with an empty list of
    // lengths. Callers have to tell the two apart.
    EXPECT_FALSE(parseDashArray(""));
    const std::pair<const char*, std::vector<double>> cases[] = {
        {"5,3", {5, 3}},
        {"5 3 2", {5, 3, 2}},
        {" ", {}},
        {"5px,3px", {5, 3}},
        {",,", {}},
        {"NONE", {}},
        // None and all zeros read as no dashing (cairo refuses a dash without a positive length).
        {"none", {}},
        {"0", {}},
        {"0, 0", {}},
        {"0 4", {0, 4}},
    };
    for (const auto& [text, expected] : cases) {
        const auto dash = parseDashArray(text);
        // Fatal, because the next lines dereference the result.
        ASSERT_TRUE(dash) << '"' << text << '"';
        EXPECT_EQ(dash->lengths, expected) << '"' << text << '"';
        EXPECT_EQ(dash->offset, 0.0);
    }
    // A negative length makes the array unusable.
    EXPECT_FALSE(parseDashArray("5,-3"));
}

TEST(ValueSyntax, ParseViewBox) {
    const Rectangle start(1, 2, 3, 4);
    // The last two numbers are read as the far corner: "10 20 110 70" has width 110 - 10 = 100 and
    // height 70 - 20 = 50. A corner before the origin, commas or fewer than four numbers leave the
    // box unchanged; a fifth number is ignored.
    const std::pair<const char*, Rectangle> cases[] = {
        {"0 0 100 50", {0, 0, 100, 50}},
        {"0 0 800 600", {0, 0, 800, 600}},
        {"10 20 110 70", {10, 20, 100, 50}},
        {"50 50 10 10", start},
        {"0 0 -10 10", start},
        {"0,0,100,50", start},
        {"", start},
        {"0\t0\n100 50 7", {0, 0, 100, 50}},
        {"A 0 0 4 4", {0, 0, 4, 4}},
        {"1 2 3", start},
    };
    for (const auto& [text, expected] : cases) {
        Rectangle box = start;
        parseViewBox(text, box);
        EXPECT_EQ(box, expected) << '"' << text << '"';
    }
}

}  // namespace
