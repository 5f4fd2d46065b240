// The name of a font as cairo's simple font interface takes it: family, size, slant and weight.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace tarsel::glint {

class Font {
public:
    enum Slant : int { SLANT_NORMAL = 0, SLANT_ITALIC = 1, SLANT_OBLIQUE = 2 };
    enum Weight : int { WEIGHT_NORMAL = 0, WEIGHT_BOLD = 1 };

    std::string family = "arial";
    double size = 11.0;
    Slant slant = SLANT_NORMAL;
    Weight weight = WEIGHT_NORMAL;

    Font() = default;
    Font(std::string family, double size, Slant slant, Weight weight);
    Font(const Font&) = default;
    Font& operator=(const Font&) = default;
    virtual ~Font() = default;

    /// All four equal; the family compares case-sensitively, the size numerically.
    friend bool operator==(const Font& a, const Font& b);
};

/// Family, size (both zeros alike), slant and weight, combined in that order.
std::size_t hash_value(const Font& font);

}  // namespace tarsel::glint

template <>
struct std::hash<tarsel::glint::Font> {
    std::size_t operator()(const tarsel::glint::Font& f) const noexcept { return tarsel::glint::hash_value(f); }
};
