// ctest-label: subsystem-9
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tarsel/glint/PatternDescription.h"

namespace {

using tarsel::glint::PatternDescription;
using tarsel::glint::readPatternDescription;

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

TEST(PatternDescription, RejectedTexts) {
    for (const auto& text : rejectedTexts) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(readPatternDescription(text).has_value());
    }
}

}  // namespace
