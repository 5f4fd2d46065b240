// ctest-label: subsystem-9
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tarsel/glint/ColorRGBA.h"
#include "tarsel/glint/Font.h"

namespace {

using namespace tarsel::glint;

// Tests for positive infinity in all four channels; the sign check turns negative infinity away,
// and NaN is not infinite.
bool allInfinite(const ColorRGBA& c) {
    for (int i = 0; i < 4; ++i)
        if (!(std::isinf(c[i]) && c[i] > 0)) return false;
    return true;
}

TEST(Color, SpecialValues) {
    // Two different markers: no colour is -1 throughout, an unset one is infinite.
    EXPECT_EQ(NULL_COLOR, ColorRGBA(-1, -1, -1, -1));
    EXPECT_TRUE(allInfinite(UNSET_COLOR));
}

TEST(Color, NamesInAnyCase) {
    // The expected values are decimals of 12 significant digits, not exact quotients: 147 / 255 is
    // written 0.576470588235. Writing the division here instead would give a slightly different
    // double.
    const struct {
        const char* name;
        ColorRGBA expected;
    } cases[] = {
        {"none", NULL_COLOR},
        {"NONE", NULL_COLOR},
        {"None", NULL_COLOR},
        {"red", {1, 0, 0, 1}},
        {"RED", {1, 0, 0, 1}},
        {"gray", {0.501960784314, 0.501960784314, 0.501960784314, 1}},
        {"grey", {0.501960784314, 0.501960784314, 0.501960784314, 1}},
        {"mediumpurple", {0.576470588235, 0.439215686275, 0.858823529412, 1}},  // 147, 112, 219
        {"CornflowerBlue", {0.392156862745, 0.584313725490, 0.929411764706, 1}},
        {"midnightblue", {0.0980392156863, 0.0980392156863, 0.439215686275, 1}},
        {"crimson", {0.862745098039, 0.0784313725490, 0.235294117647, 1}},  // 220, 20, 60
        {"YellowGreen", {0.603921568627, 0.803921568627, 0.196078431373, 1}},
        {"aliceblue", {0.941176470588, 0.972549019608, 1, 1}},
    };
    for (const auto& c : cases) EXPECT_EQ(ColorRGBA(std::string(c.name)), c.expected) << c.name;
    // 21 / 255 with 12 significant digits.
    EXPECT_EQ(ColorRGBA("mediumvioletred").green(), 0.0823529411765);
    EXPECT_EQ(ColorRGBA("navy"), ColorRGBA(0.0, 0.0, 0.501960784314, 1.0));
}

TEST(Color, UnknownNamesAreUnset) {
    for (const char* name : {"gren", "", "light blue", "#ff0000", "red "})
        EXPECT_TRUE(allInfinite(ColorRGBA(std::string(name)))) << "'" << name << "'";
}

TEST(Color, PackedValue) {
    // Red is in the highest byte and alpha in the lowest: ff, 80, 00, 3f give 255, 128, 0 and 63.
    // These channels are plain divisions by 255, without the rounding of the named colours.
    const ColorRGBA c(0xff80003fu);
    EXPECT_EQ(c, ColorRGBA(1.0, 128 / 255.0, 0.0, 63 / 255.0));
}

TEST(Color, PaletteCyclesThroughFifteenColoursWithAlpha) {
    // The order is part of what is tested, including deeppink, which stands in it twice.
    const std::vector<std::string> order = {
        "red",     "cornflowerblue", "deeppink",        "gold",           "hotpink",   "khaki",
        "orchid",  "springgreen",    "mediumvioletred", "lightsteelblue", "slateblue", "yellowgreen",
        "fuchsia", "deeppink",       "mintcream"};
    auto withAlpha = [](const std::string& name) {
        ColorRGBA c(name);
        c.alpha() = 0.4;
        return c;
    };
    std::vector<ColorRGBA> got;
    // One more than the cycle's length, so the last colour must repeat the first.
    for (int i = 0; i < 16; ++i) got.push_back(getNextPaletteColor());
    // The counter is process-wide: find where this run entered the cycle.
    bool matched = false;
    // Tries each possible start, since the first colour alone may not settle it: deeppink could be
    // index 2, followed by gold, or index 13, followed by mintcream. The index wraps, so a start
    // at 14 expects mintcream and then red.
    for (std::size_t start = 0; start < order.size() && !matched; ++start) {
        matched = true;
        for (std::size_t i = 0; i < got.size(); ++i)
            matched = matched && got[i] == withAlpha(order[(start + i) % order.size()]);
    }
    EXPECT_TRUE(matched);
    EXPECT_EQ(got[0], got[15]);
    for (const auto& c : got) EXPECT_EQ(c.alpha(), 0.4);
    // The stored names are not changed by handing out palette colours.
    EXPECT_EQ(ColorRGBA("red").alpha(), 1.0);
}

// 0.0 and -0.0 compare equal, so colours that differ only in that must hash alike to work as keys
// of a hashed container. Swapping red and blue, or changing only the alpha, must change the hash
// of these samples.
TEST(Color, HashIgnoresTheSignOfZeroButNotTheOrder) {
    EXPECT_EQ(hash_value(ColorRGBA(0.0, 0.5, 0.0, 1.0)), hash_value(ColorRGBA(-0.0, 0.5, -0.0, 1.0)));
    EXPECT_NE(hash_value(ColorRGBA(1.0, 0.0, 0.5, 1.0)), hash_value(ColorRGBA(0.5, 0.0, 1.0, 1.0)));
    EXPECT_NE(hash_value(ColorRGBA(1, 0, 0, 1)), hash_value(ColorRGBA(1, 0, 0, 0.5)));
    EXPECT_EQ(std::hash<ColorRGBA>{}(ColorRGBA("red")), hash_value(ColorRGBA(1, 0, 0, 1)));
}

TEST(Font, DefaultsAndEquality) {
    EXPECT_EQ(Font(), Font("arial", 11, Font::SLANT_NORMAL, Font::WEIGHT_NORMAL));
    // Unlike colour names, font names are compared with their case.
    EXPECT_FALSE(Font("Arial", 11, Font::SLANT_NORMAL, Font::WEIGHT_NORMAL) == Font());
    EXPECT_FALSE(Font("arial", 11, Font::SLANT_ITALIC, Font::WEIGHT_NORMAL) == Font());
    EXPECT_FALSE(Font("arial", 11, Font::SLANT_NORMAL, Font::WEIGHT_BOLD) == Font());
    EXPECT_FALSE(Font("arial", 12, Font::SLANT_NORMAL, Font::WEIGHT_NORMAL) == Font());
    // NaN is unequal to itself, so a font of that size does not even equal its own copy.
    const Font nan("arial", std::nan(""), Font::SLANT_NORMAL, Font::WEIGHT_NORMAL);
    EXPECT_FALSE(nan == nan);
}

// Sizes of either zero are equal, so the hashes must agree too. The name still counts with its
// case, as in the comparison.
TEST(Font, SignedZeroSizesAreEqualAndHashAlike) {
    const Font a("x", 0.0, Font::SLANT_NORMAL, Font::WEIGHT_NORMAL);
    const Font b("x", -0.0, Font::SLANT_NORMAL, Font::WEIGHT_NORMAL);
    EXPECT_EQ(a, b);
    EXPECT_EQ(hash_value(a), hash_value(b));
    EXPECT_NE(hash_value(a), hash_value(Font("X", 0.0, Font::SLANT_NORMAL, Font::WEIGHT_NORMAL)));
    // A slant outside the named values is stored as given, not replaced by the normal one.
    const Font undefined("undefined-glint-font", INFINITY, static_cast<Font::Slant>(-1), static_cast<Font::Weight>(-1));
    EXPECT_EQ(undefined.slant, -1);
}

}  // namespace
