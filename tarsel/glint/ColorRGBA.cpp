/*
 * Builds colours from components, packed values and keyword names, and hands out palette colours.
 * A name is lowered and looked up in a table made from the keyword rows on first use; a name that
 * is not there yields UNSET_COLOR instead of an error. The palette goes through the same lookup,
 * so its entries carry the table's rounded channel values. Table and palette are function-local
 * statics, built when first needed, while the two special colours rely on their early init
 * priority.
 */
#include "tarsel/glint/ColorRGBA.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale>
#include <unordered_map>
#include <vector>

namespace tarsel::glint {

// Constants of other units' static initialisers (default styles) use these: they are built
// before any initialiser of default priority.
const ColorRGBA NULL_COLOR __attribute__((init_priority(1000))) (-1.0, -1.0, -1.0, -1.0);
// Infinity equals itself, unlike NaN, so operator== can recognise this colour; no packed value or
// table row produces it.
const ColorRGBA UNSET_COLOR __attribute__((init_priority(1000))) (std::numeric_limits<double>::infinity(),
                                                                  std::numeric_limits<double>::infinity(),
                                                                  std::numeric_limits<double>::infinity(),
                                                                  std::numeric_limits<double>::infinity());

ColorRGBA::ColorRGBA(double r, double g, double b, double a) {
    (*this)[0] = r;
    (*this)[1] = g;
    (*this)[2] = b;
    (*this)[3] = a;
}

// 0xFF800040 gives red 1, green 128/255 (about 0.502), blue 0 and alpha 64/255 (about 0.251). The
// quotients keep full double precision, so the packed grey 0x808080FF does not compare equal to
// the keyword gray, whose channels are rounded to 12 digits.
ColorRGBA::ColorRGBA(std::uint32_t rgba)
    : ColorRGBA(((rgba >> 24) & 0xffu) / 255.0, ((rgba >> 16) & 0xffu) / 255.0, ((rgba >> 8) & 0xffu) / 255.0,
                (rgba & 0xffu) / 255.0) {}

bool operator==(const ColorRGBA& a, const ColorRGBA& b) {
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3];
}

namespace {

// A row of the keyword table. The name must be in lower case, because the lookup lowers the
// requested name and compares it exactly.
struct Keyword {
    const char* name;
    unsigned char r, g, b;
};

// The colour keywords of SVG 1.1.
constexpr Keyword keywords[] = {
    {"aliceblue", 240, 248, 255},
    {"antiquewhite", 250, 235, 215},
    {"aqua", 0, 255, 255},
    {"aquamarine", 127, 255, 212},
    {"azure", 240, 255, 255},
    {"beige", 245, 245, 220},
    {"bisque", 255, 228, 196},
    {"black", 0, 0, 0},
    {"blanchedalmond", 255, 235, 205},
    {"blue", 0, 0, 255},
    {"blueviolet", 138, 43, 226},
    {"brown", 165, 42, 42},
    {"burlywood", 222, 184, 135},
    {"cadetblue", 95, 158, 160},
    {"chartreuse", 127, 255, 0},
    {"chocolate", 210, 105, 30},
    {"coral", 255, 127, 80},
    {"cornflowerblue", 100, 149, 237},
    {"cornsilk", 255, 248, 220},
    {"crimson", 220, 20, 60},
    {"cyan", 0, 255, 255},
    {"darkblue", 0, 0, 139},
    {"darkcyan", 0, 139, 139},
    {"darkgoldenrod", 184, 134, 11},
    {"darkgray", 169, 169, 169},
    {"darkgrey", 169, 169, 169},
    {"darkgreen", 0, 100, 0},
    {"darkkhaki", 189, 183, 107},
    {"darkmagenta", 139, 0, 139},
    {"darkolivegreen", 85, 107, 47},
    {"darkorange", 255, 140, 0},
    {"darkorchid", 153, 50, 204},
    {"darkred", 139, 0, 0},
    {"darksalmon", 233, 150, 122},
    {"darkseagreen", 143, 188, 143},
    {"darkslateblue", 72, 61, 139},
    {"darkslategray", 47, 79, 79},
    {"darkslategrey", 47, 79, 79},
    {"darkturquoise", 0, 206, 209},
    {"darkviolet", 148, 0, 211},
    {"deeppink", 255, 20, 147},
    {"deepskyblue", 0, 191, 255},
    {"dimgray", 105, 105, 105},
    {"dimgrey", 105, 105, 105},
    {"dodgerblue", 30, 144, 255},
    {"firebrick", 178, 34, 34},
    {"floralwhite", 255, 250, 240},
    {"forestgreen", 34, 139, 34},
    {"fuchsia", 255, 0, 255},
    {"gainsboro", 220, 220, 220},
    {"ghostwhite", 248, 248, 255},
    {"gold", 255, 215, 0},
    {"goldenrod", 218, 165, 32},
    {"gray", 128, 128, 128},
    {"grey", 128, 128, 128},
    {"green", 0, 128, 0},
    {"greenyellow", 173, 255, 47},
    {"honeydew", 240, 255, 240},
    {"hotpink", 255, 105, 180},
    {"indianred", 205, 92, 92},
    {"indigo", 75, 0, 130},
    {"ivory", 255, 255, 240},
    {"khaki", 240, 230, 140},
    {"lavender", 230, 230, 250},
    {"lavenderblush", 255, 240, 245},
    {"lawngreen", 124, 252, 0},
    {"lemonchiffon", 255, 250, 205},
    {"lightblue", 173, 216, 230},
    {"lightcoral", 240, 128, 128},
    {"lightcyan", 224, 255, 255},
    {"lightgoldenrodyellow", 250, 250, 210},
    {"lightgray", 211, 211, 211},
    {"lightgrey", 211, 211, 211},
    {"lightgreen", 144, 238, 144},
    {"lightpink", 255, 182, 193},
    {"lightsalmon", 255, 160, 122},
    {"lightseagreen", 32, 178, 170},
    {"lightskyblue", 135, 206, 250},
    {"lightslategray", 119, 136, 153},
    {"lightslategrey", 119, 136, 153},
    {"lightsteelblue", 176, 196, 222},
    {"lightyellow", 255, 255, 224},
    {"lime", 0, 255, 0},
    {"limegreen", 50, 205, 50},
    {"linen", 250, 240, 230},
    {"magenta", 255, 0, 255},
    {"maroon", 128, 0, 0},
    {"mediumaquamarine", 102, 205, 170},
    {"mediumblue", 0, 0, 205},
    {"mediumorchid", 186, 85, 211},
    {"mediumpurple", 147, 112, 219},
    {"mediumseagreen", 60, 179, 113},
    {"mediumslateblue", 123, 104, 238},
    {"mediumspringgreen", 0, 250, 154},
    {"mediumturquoise", 72, 209, 204},
    {"mediumvioletred", 199, 21, 133},
    {"midnightblue", 25, 25, 112},
    {"mintcream", 245, 255, 250},
    {"mistyrose", 255, 228, 225},
    {"moccasin", 255, 228, 181},
    {"navajowhite", 255, 222, 173},
    {"navy", 0, 0, 128},
    {"oldlace", 253, 245, 230},
    {"olive", 128, 128, 0},
    {"olivedrab", 107, 142, 35},
    {"orange", 255, 165, 0},
    {"orangered", 255, 69, 0},
    {"orchid", 218, 112, 214},
    {"palegoldenrod", 238, 232, 170},
    {"palegreen", 152, 251, 152},
    {"paleturquoise", 175, 238, 238},
    {"palevioletred", 219, 112, 147},
    {"papayawhip", 255, 239, 213},
    {"peachpuff", 255, 218, 185},
    {"peru", 205, 133, 63},
    {"pink", 255, 192, 203},
    {"plum", 221, 160, 221},
    {"powderblue", 176, 224, 230},
    {"purple", 128, 0, 128},
    {"red", 255, 0, 0},
    {"rosybrown", 188, 143, 143},
    {"royalblue", 65, 105, 225},
    {"saddlebrown", 139, 69, 19},
    {"salmon", 250, 128, 114},
    {"sandybrown", 244, 164, 96},
    {"seagreen", 46, 139, 87},
    {"seashell", 255, 245, 238},
    {"sienna", 160, 82, 45},
    {"silver", 192, 192, 192},
    {"skyblue", 135, 206, 235},
    {"slateblue", 106, 90, 205},
    {"slategray", 112, 128, 144},
    {"slategrey", 112, 128, 144},
    {"snow", 255, 250, 250},
    {"springgreen", 0, 255, 127},
    {"steelblue", 70, 130, 180},
    {"tan", 210, 180, 140},
    {"teal", 0, 128, 128},
    {"thistle", 216, 191, 216},
    {"tomato", 255, 99, 71},
    {"turquoise", 64, 224, 208},
    {"violet", 238, 130, 238},
    {"wheat", 245, 222, 179},
    {"white", 255, 255, 255},
    {"whitesmoke", 245, 245, 245},
    {"yellow", 255, 255, 0},
    {"yellowgreen", 154, 205, 50},
};
// Catches a row lost or added by mistake. It counts rows, not distinct names: the table's emplace
// would silently drop a second row with the same name.
static_assert(std::size(keywords) == 147);

// A byte value over 255, rounded to 12 significant digits as the table has always stored it.
double channel(unsigned char v) {
    // The detour through text does the rounding: 128 / 255 is printed as 0.501960784314 and read
    // back as the nearest double, while 0 and 255 come out as exactly 0 and 1. Printing and
    // parsing use the same C locale, so the decimal separator agrees.
    char text[32];
    std::snprintf(text, sizeof text, "%.12g", v / 255.0);
    return std::strtod(text, nullptr);
}

using ColorTable = std::unordered_map<std::string, ColorRGBA>;

// Built once, on first use; never changed afterwards, so readers on any thread are safe.
const ColorTable& colorTable() {
    static const ColorTable table = [] {
        ColorTable t;
        t.reserve(std::size(keywords) + 1);
        for (const Keyword& k : keywords) t.emplace(k.name, ColorRGBA(channel(k.r), channel(k.g), channel(k.b), 1.0));
        // Copies NULL_COLOR, so the first lookup must come after that constant is built; its init
        // priority sees to that for initialisers of default priority.
        t.emplace("none", NULL_COLOR);
        return t;
    }();
    return table;
}

}  // namespace

ColorRGBA::ColorRGBA(const std::string& name) {
    const std::locale locale;
    std::string lowered = name;
    for (char& c : lowered) c = std::tolower(c, locale);
    const ColorTable& table = colorTable();
    // The whole string has to match: surrounding blanks are not trimmed and a hex form such as
    // #ff0000 is not parsed, so both end as UNSET_COLOR.
    const auto found = table.find(lowered);
    *this = found != table.end() ? found->second : UNSET_COLOR;
}

ColorRGBA getNextPaletteColor(const std::shared_ptr<const void>& /*wearer*/) {
    // Fifteen entries but fourteen distinct colours, as DeepPink stands at index 2 and at index
    // 13. A misspelt name here would become UNSET_COLOR without any error.
    static const std::vector<ColorRGBA> palette = [] {
        std::vector<ColorRGBA> p;
        for (const char* name :
             {"red", "CornflowerBlue", "DeepPink", "Gold", "HotPink", "Khaki", "Orchid", "SpringGreen",
              "MediumVioletRed", "LightSteelBlue", "SlateBlue", "YellowGreen", "Fuchsia", "DeepPink", "MintCream"})
            p.emplace_back(std::string(name));
        return p;
    }();
    // Shared by all callers and never reset. Relaxed order is enough, since only the number itself
    // matters and no other data is passed along with it.
    static std::atomic<std::uint64_t> counter{0};
    // fetch_add returns the count before the increment: the first call gets index 0 (red), the
    // fifteenth index 14 (MintCream), the sixteenth red again. The entry is copied, so setting
    // alpha leaves the palette as it was.
    ColorRGBA color = palette[counter.fetch_add(1, std::memory_order_relaxed) % palette.size()];
    color.alpha() = 0.4;
    return color;
}

std::uint64_t hash_value(const ColorRGBA& color) {
    std::uint64_t seed = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const double v = color[i];
        std::uint64_t h = 0;
        // Zero of either sign keeps h at 0: their bit patterns differ, but operator== treats them
        // as equal, and equal colours must hash alike.
        if (v != 0.0) std::memcpy(&h, &v, sizeof h);
        // The seed so far is mixed into each step, so the same components in another order
        // generally give another hash.
        seed ^= h + 0x9e3779b9 + (seed << 6) + (seed >> 2);
    }
    return seed;
}

}  // namespace tarsel::glint
