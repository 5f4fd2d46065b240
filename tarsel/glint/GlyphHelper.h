// One character cell of a glyph map, and how the flow formatter reaches its box.
#pragma once

namespace tarsel::glint {

struct GlyphHelper {
    char character = 0;  // 0: the cell holds no ink
    double x = 0.0;      // top-left of the ink box inside the glyph map image
    double y = 0.0;
    double width = 0.0;  // ink size from the text extents
    double height = 0.0;
    double xBearing = 0.0;  // ink box offset from the glyph origin; yBearing < 0 above the baseline
    double yBearing = 0.0;
};

template <typename T>
struct GlyphHelperAccess {
    using Item = T;
    static double getItemX(const T& g) { return g.x; }
    static double getItemY(const T& g) { return g.y; }
    static double getItemWidth(const T& g) { return g.width; }
    static double getItemHeight(const T& g) { return g.height; }
    static void setItemX(T& g, double v) { g.x = v; }
    static void setItemY(T& g, double v) { g.y = v; }
};

}  // namespace tarsel::glint
