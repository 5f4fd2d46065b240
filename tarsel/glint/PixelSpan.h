// A rectangle of whole pixels, [x0, x1) × [y0, y1), as the kept pictures and layers track what
// changed and what they copy.
#pragma once

#include <algorithm>
#include <climits>
#include <cmath>

#include "tarsel/glint/Geometry.h"

namespace tarsel::glint {

struct PixelSpan {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;

    bool empty() const { return x0 >= x1 || y0 >= y1; }
    int width() const { return x1 - x0; }
    int height() const { return y1 - y0; }
    bool holds(const PixelSpan& s) const { return x0 <= s.x0 && y0 <= s.y0 && s.x1 <= x1 && s.y1 <= y1; }
    PixelSpan movedBy(int dx, int dy) const { return {x0 + dx, y0 + dy, x1 + dx, y1 + dy}; }
    Rectangle rectangle() const { return Rectangle(x0, y0, x1 - x0, y1 - y0); }

    /// Every pixel there is (far beyond any surface, with room to move it).
    static PixelSpan everything() { return {INT_MIN / 4, INT_MIN / 4, INT_MAX / 4, INT_MAX / 4}; }
    /// The whole pixels the rectangle touches (everything for a rectangle with a NaN); empty for
    /// one without area.
    static PixelSpan touchedBy(const Rectangle& r) {
        if (std::isnan(r.x) || std::isnan(r.y) || std::isnan(r.width) || std::isnan(r.height)) return everything();
        if (!(r.width > 0) || !(r.height > 0)) return {};
        const auto low = [](double v) { return static_cast<int>(std::clamp(std::floor(v), -1.0e9, 1.0e9)); };
        const auto high = [](double v) { return static_cast<int>(std::clamp(std::ceil(v), -1.0e9, 1.0e9)); };
        return {low(r.x), low(r.y), high(r.x + r.width), high(r.y + r.height)};
    }
    static PixelSpan meet(const PixelSpan& a, const PixelSpan& b) {
        const PixelSpan m{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
        return m.empty() ? PixelSpan{} : m;
    }
    static PixelSpan join(const PixelSpan& a, const PixelSpan& b) {
        if (a.empty()) return b;
        if (b.empty()) return a;
        return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
    }
};

}  // namespace tarsel::glint
