// ctest-label: subsystem-14
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "tarsel/glint/svg/PathData.h"

namespace {

using namespace tarsel::glint::svg;
using namespace tarsel::glint::svg::graphicElements::pathInstruction;

using Entry = std::pair<std::vector<double>, int>;

// Copies the numbers into a vector and the letter code into an int, so that whole lists compare
// with ==.
std::vector<Entry> entries(const PathInstructions& list) {
    std::vector<Entry> out;
    for (const auto& [numbers, op] : list) out.emplace_back(std::vector<double>(numbers.begin(), numbers.end()), op);
    return out;
}

// Calls parsePathData on the text itself. The stream operator treats a line break differently,
// which has its own test below.
std::vector<Entry> parsedPath(const std::string& text) {
    PathInstructions list;
    parsePathData(text, list);
    return entries(list);
}

// An expected entry is the numbers followed by the letter's code. The odd rows fix rules a rewrite
// could lose: only a small e makes an exponent, so "M1E2 3" is M with 1 and then an unknown
// letter, code 0, with 2 and 3; numbers before the first letter are dropped; "Mz" is one unknown
// entry; a plus sign ends the numbers. A line break right after the letter is skipped, but one
// between numbers drops the rest, so "M 1\n2 L 3 4" leaves M with 1 alone.
TEST(PathData, Tokenising) {
    const std::pair<const char*, std::vector<Entry>> cases[] = {
        {"M 10 20 L 30 40 Z", {{{10, 20}, 2}, {{30, 40}, 4}, {{}, 1}}},
        {"M10,20L30,40z", {{{10, 20}, 2}, {{30, 40}, 4}, {{}, 1}}},
        {"m 0 0 l 10 -5", {{{0, 0}, 3}, {{10, -5}, 5}}},
        {"M1e2 3", {{{100, 3}, 2}}},
        {"M1E2 3", {{{1}, 2}, {{2, 3}, 0}}},
        {"L+5 5", {{{}, 4}}},
        {"10 20 M 1 2", {{{1, 2}, 2}}},
        {"X 1 2", {{{1, 2}, 0}}},
        {"Mz", {{{}, 0}}},
        {"L 1 2 3 4", {{{1, 2, 3, 4}, 4}}},
        {"M10-20", {{{10, -20}, 2}}},
        {"", {}},
        {"   ", {}},
        {"M 1\n2 L 3 4", {{{1}, 2}, {{3, 4}, 4}}},
        {"M\n1 2", {{{1, 2}, 2}}},
        {"C1 2 3 4 5 6c.5.5", {{{1, 2, 3, 4, 5, 6}, 6}, {{0.5, 0.5}, 7}}},
        {"A 5 5 0 1 0 10 10 a1,1,0,0,1,2,2", {{{5, 5, 0, 1, 0, 10, 10}, 10}, {{1, 1, 0, 0, 1, 2, 2}, 11}}},
        {"H1h2V3v4S1 2 3 4s5 6 7 8Q1 2 3 4q5 6 7 8T1 2t3 4",
         {{{1}, 12},
          {{2}, 13},
          {{3}, 14},
          {{4}, 15},
          {{1, 2, 3, 4}, 16},
          {{5, 6, 7, 8}, 17},
          {{1, 2, 3, 4}, 8},
          {{5, 6, 7, 8}, 9},
          {{1, 2}, 18},
          {{3, 4}, 19}}},
    };
    // The quotes in the message tell the empty text from the one made of blanks.
    for (const auto& [text, expected] : cases) EXPECT_EQ(parsedPath(text), expected) << '"' << text << '"';
}

TEST(PathData, StreamReaderJoinsWords) {
    PathInstructions list;
    // The same text as in the table above, but here the 2 after the line break still belongs to M.
    std::istringstream s("M 1\n2 L 3 4");
    s >> list;
    EXPECT_EQ(entries(list), (std::vector<Entry>{{{1, 2}, 2}, {{3, 4}, 4}}));
}

TEST(PathData, LetterCodes) {
    const std::string letters = "zZMmLlCcQqAaHhVvSsTt";
    // Runs parallel to `letters`, position by position; both forms of z share code 1.
    const int codes[] = {1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
    for (std::size_t i = 0; i < letters.size(); ++i) {
        EXPECT_EQ(getInstructionOp(letters.substr(i, 1)), codes[i]) << letters[i];
        const std::string back = instructionOpToString(static_cast<InstructionOp>(codes[i]));
        // Code 1 comes back as the small letter, so "Z" is the one letter that does not return as
        // itself.
        EXPECT_EQ(back, codes[i] == 1 ? "z" : letters.substr(i, 1));
    }
    EXPECT_EQ(instructionTable().size(), 20u);
    EXPECT_EQ(getInstructionOp("B"), UNKNOWN);
    EXPECT_EQ(getInstructionOp(""), UNKNOWN);
    // Two known letters together are unknown; the first is not taken on its own.
    EXPECT_EQ(getInstructionOp("ML"), UNKNOWN);
    EXPECT_EQ(instructionOpToString(UNKNOWN), "?");
    // 19 is the highest code, so 20 and -1 are the nearest values outside the table on either
    // side.
    EXPECT_EQ(instructionOpToString(static_cast<InstructionOp>(20)), "?");
    EXPECT_EQ(instructionOpToString(static_cast<InstructionOp>(-1)), "?");
    EXPECT_EQ(PATHSEG_ARC_REL, ARC_REL);
}

TEST(PathData, CurveFamilies) {
    // Runs one step past both ends of the codes. The shorthand curves belong to the families too:
    // S and s (16, 17) are cubic, T and t (18, 19) quadratic.
    for (int code = -1; code <= 20; ++code) {
        const auto op = static_cast<InstructionOp>(code);
        EXPECT_EQ(isCubicBezier(op), code == 6 || code == 7 || code == 16 || code == 17) << code;
        EXPECT_EQ(isQuadraticBezier(op), code == 8 || code == 9 || code == 18 || code == 19) << code;
    }
}

TEST(PathData, TextForm) {
    PathInstructions list;
    parsePathData("M10 20L30 40.5Z", list);
    std::ostringstream out;
    out << list;
    // Each number is followed by a comma and a blank and each instruction by a line break, even
    // the last. Z is written in its small form.
    EXPECT_EQ(out.str(), "<path d=\"M10, 20, \nL30, 40.5, \nz\n\"/>\n");
    std::ostringstream empty;
    empty << PathInstructions();
    EXPECT_EQ(empty.str(), "<path d=\"\"/>\n");
}

TEST(PathData, NormalizeAngle) {
    // The results lie from 0 up to but not including 360. The row -1e-20 is the delicate one:
    // adding 360 to it rounds to exactly 360, which has to become 0.
    const std::pair<double, double> cases[] = {
        {-90, 270},  {725, 5},       {360, 0},    {0, 0}, {-0.0, 0}, {-360, 0}, {1e300, std::fmod(1e300, 360.0)},
        {-1e-20, 0}, {359.5, 359.5}, {-725, 355},
    };
    for (const auto& [value, expected] : cases) {
        const double r = normalizeAngle(value, 360);
        EXPECT_DOUBLE_EQ(r, expected) << value;
        // Needed because -0.0 compares equal to 0 and would pass the check above.
        EXPECT_FALSE(std::signbit(r)) << value;
        EXPECT_GE(r, 0);
        EXPECT_LT(r, 360);
    }
}

// The first line of fields holds the arguments, the second the expected centre, radii and angles
// in degrees.
struct ArcCase {
    double x1, y1, x2, y2, rx, ry, phi, large, sweep;
    double cx, cy, rxOut, ryOut, theta1, delta;
};

TEST(PathData, ArcConversion) {
    // In the first row half the chord is 5 and the radius 1, so the radii grow to 5 and the centre
    // falls at (5, 0). Angles are reported from 0 up to 360: in the fourth row the arc turns by
    // -90 about (1, 1), which is given as 270. Negative radii count by their size.
    const ArcCase cases[] = {
        {0, 0, 10, 0, 1, 1, 0, 0, 1, 5, 0, 5, 5, 180, 180},
        {0, 0, 10, 0, 1, 1, 0, 0, 0, 5, 0, 5, 5, 180, 180},
        {1, 0, 0, 1, 1, 1, 0, 0, 1, 0, 0, 1, 1, 0, 90},
        {1, 0, 0, 1, 1, 1, 0, 0, 0, 1, 1, 1, 1, 270, 270},
        {1, 0, 0, 1, -1, -1, 0, 0, 1, 0, 0, 1, 1, 0, 90},
        // Rotations -90 and 270 act alike, 725 and 5 too.
        {0, 0, 10, 0, 10, 5, -90, 0, 1, 5, 0, 10, 5, 0, 0},
    };
    for (const auto& c : cases) {
        ArcCenterParameters r;
        ASSERT_TRUE(convertArcEndpointToCenter(c.x1, c.y1, c.x2, c.y2, c.rx, c.ry, c.phi, c.large, c.sweep, r));
        // For the rotated row the expected columns are not read; the result is compared with that
        // of 270 degrees instead.
        if (c.phi != 0) {
            const auto same = convertArcEndpointToCenter(c.x1, c.y1, c.x2, c.y2, c.rx, c.ry, 270, c.large, c.sweep);
            EXPECT_DOUBLE_EQ(r.cx, same.cx);
            EXPECT_DOUBLE_EQ(r.cy, same.cy);
            EXPECT_DOUBLE_EQ(r.theta1, same.theta1);
            EXPECT_DOUBLE_EQ(r.deltaTheta, same.deltaTheta);
            continue;
        }
        EXPECT_NEAR(r.cx, c.cx, 1e-9);
        EXPECT_NEAR(r.cy, c.cy, 1e-9);
        EXPECT_NEAR(r.rx, c.rxOut, 1e-9);
        EXPECT_NEAR(r.ry, c.ryOut, 1e-9);
        EXPECT_NEAR(r.theta1, c.theta1, 1e-9);
        EXPECT_NEAR(r.deltaTheta, c.delta, 1e-9);
    }
    // 725 is two full turns and 5 degrees.
    const auto a = convertArcEndpointToCenter(0, 0, 10, 3, 8, 4, 725, 1, 0);
    const auto b = convertArcEndpointToCenter(0, 0, 10, 3, 8, 4, 5, 1, 0);
    EXPECT_NEAR(a.cx, b.cx, 1e-9);
    EXPECT_NEAR(a.cy, b.cy, 1e-9);
    EXPECT_NEAR(a.theta1, b.theta1, 1e-9);
    // A huge rotation is reduced exactly, not through a 32-bit quotient.
    const auto huge = convertArcEndpointToCenter(0, 0, 10, 3, 8, 4, 1e300, 1, 0);
    const auto reduced = convertArcEndpointToCenter(0, 0, 10, 3, 8, 4, std::fmod(1e300, 360.0), 1, 0);
    EXPECT_DOUBLE_EQ(huge.cx, reduced.cx);
    EXPECT_TRUE(std::isfinite(huge.cx));
}

TEST(PathData, RadiiThatAlreadyFitAreKept) {
    // Half the chord is 5 along x: radii 5 and 5 give lambda exactly 1.
    const auto r = convertArcEndpointToCenter(0, 0, 10, 0, 5, 5, 0, 0, 1);
    // Compared exactly: scaling radii that already fit, even by a factor a rounding error away
    // from 1, would show here.
    EXPECT_EQ(r.rx, 5);
    EXPECT_EQ(r.ry, 5);
    EXPECT_NEAR(r.cx, 5, 1e-12);
}

TEST(PathData, ArcsWithoutCentreForm) {
    ArcCenterParameters r;
    // A marker: the refused calls below must leave the result as it was, which the last line
    // checks.
    r.cx = 42;
    EXPECT_FALSE(convertArcEndpointToCenter(0, 0, 10, 0, 0, 5, 0, 0, 1, r));
    EXPECT_FALSE(convertArcEndpointToCenter(0, 0, 10, 0, 5, 0, 0, 0, 1, r));
    // Start and end coincide, so no centre is determined.
    EXPECT_FALSE(convertArcEndpointToCenter(3, 4, 3, 4, 5, 5, 0, 0, 1, r));
    EXPECT_FALSE(convertArcEndpointToCenter(0, 0, 10, 0, std::nan(""), 5, 0, 0, 1, r));
    // The ratio of half the chord to the radius is too large for a double; this has to end in a
    // refusal, not in infinite values.
    EXPECT_FALSE(convertArcEndpointToCenter(0, 0, 1e308, 0, 1e-308, 1, 0, 0, 1, r));
    EXPECT_EQ(r.cx, 42);
}

}  // namespace
