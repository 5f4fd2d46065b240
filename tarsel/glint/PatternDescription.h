// The one-line gradient language: "lin(0,1,[97d8ffff:0, 32749bff:0.5, 97d8ffff:1])" read into
// its parts, before any pattern object is made of them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarsel::glint {

struct PatternDescription {
    /// The keyword's kind: 0 is never the kind of an accepted text.
    enum Kind : std::uint32_t { NONE = 0, LINEAR = 1, RADIAL = 2 };

    std::uint32_t kind = NONE;
    std::vector<double> coordinates;    // 2 to 6, in text order
    std::vector<std::uint32_t> colors;  // packed 0xRRGGBBAA, in text order
    std::vector<double> offsets;        // offsets[i] belongs to colors[i]
};

/// Reads a description. Nothing when the text does not match the syntax, when anything but
/// whitespace follows the closing parenthesis, or when a number is not finite ("nan", "inf",
/// "1e999"): a gradient built from such numbers would put cairo into a lasting error state.
/// The number of coordinates is not checked against the keyword here.
std::optional<PatternDescription> readPatternDescription(const std::string& text);

}  // namespace tarsel::glint
