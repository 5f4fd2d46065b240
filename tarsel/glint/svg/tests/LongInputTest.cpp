// ctest-label: subsystem-14
// Texts of a megabyte that make a backtracking search slow (long runs that almost match) are
// read in time linear in their length, and without recursion per character.
#include <gtest/gtest.h>

#include <chrono>
#include <list>
#include <sstream>
#include <string>

#include "tarsel/glint/svg/PathData.h"
#include "tarsel/glint/svg/StyleDeclarations.h"
#include "tarsel/glint/svg/TransformList.h"
#include "tarsel/glint/svg/ValueSyntax.h"

namespace {

using namespace tarsel::glint::svg;

std::string repeated(const std::string& piece, std::size_t size) {
    std::string out;
    while (out.size() < size) out += piece;
    return out;
}

TEST(LongInput, ReadersStayLinear) {
    constexpr std::size_t megabyte = 1 << 20;
    const auto started = std::chrono::steady_clock::now();

    graphicElements::Style style;
    parseStyleDeclarations(repeated("a", megabyte), style);                  // a name that never meets its colon
    parseStyleDeclarations(repeated("a:\t", megabyte), style);               // colons without a value
    parseStyleDeclarations("fill:" + repeated(" ", megabyte) + "(", style);  // blanks before no value
    tarsel::math::Matrix3 m = tarsel::math::translate2D(0, 0);
    parseTransformList(repeated("a", megabyte), m, false);
    parseTransformList(repeated("scale(1 ", megabyte), m, false);  // arguments never closed
    PathInstructions path;
    parsePathData(repeated("M", megabyte), path);
    EXPECT_EQ(path.size(), 1u);
    path.clear();
    parsePathData(repeated("L1,2 ", megabyte), path);
    EXPECT_EQ(path.size(), megabyte / 5 + 1);
    tarsel::glint::Rectangle box(0, 0, 1, 1);
    parseViewBox(repeated("1 1 1,", megabyte), box);  // three numbers again and again
    EXPECT_EQ(box, tarsel::glint::Rectangle(0, 0, 1, 1));
    std::list<double> points;
    parsePoints(repeated("-", megabyte), points);
    EXPECT_EQ(points.size(), 1u);
    EXPECT_EQ(parseUrlReference(repeated("url(", megabyte)), "");
    std::vector<double> numbers;
    readNumberList(repeated("1e,", megabyte), numbers);
    EXPECT_TRUE(numbers.empty());

    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_LT(seconds, 30.0);  // linear: well under a second each on an idle machine
}

}  // namespace
