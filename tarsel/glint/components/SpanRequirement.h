// What a component, or a group of components, needs along one axis, and the arithmetic of the box
// layout over such records: tiling (children one after another) and aligning (children on one
// alignment line). All lengths are 32-bit integers; sums stop at the largest one.
#pragma once

#include <cstdint>
#include <vector>

namespace tarsel::glint::components {

struct SpanRequirement {
    std::int32_t minimum = 0;
    std::int32_t preferred = 0;
    std::int32_t maximum = 0;
    /// The share of the length before the alignment point, clamped to [0, 1].
    float alignment = 0.5f;

    SpanRequirement() = default;
    SpanRequirement(std::int32_t minimum, std::int32_t preferred, std::int32_t maximum, float alignment);

    friend bool operator==(const SpanRequirement&, const SpanRequirement&) = default;
};

/// A length as the layout counts it: truncated toward zero, NaN as 0, beyond the 32-bit range
/// (infinities included) clamped to its ends.
std::int32_t toSpanLength(double length);
/// a + b, stopping at the ends of the 32-bit range.
std::int32_t saturatedAdd(std::int32_t a, std::int32_t b);

/// The children one after another: the sums of the three lengths, alignment 0.5.
SpanRequirement tiledRequirement(const std::vector<SpanRequirement>& children);
/// The children on one alignment line: for each length the largest part before the line plus
/// the largest part after it; the alignment is where the line falls in the minimum.
SpanRequirement alignedRequirement(const std::vector<SpanRequirement>& children);
/// Offsets and spans of the children tiled over `allocated`: grown toward their maxima or shrunk
/// toward their minima by one common fraction.
void tilePositions(std::int32_t allocated, const std::vector<SpanRequirement>& children,
                   std::vector<std::int32_t>& offsets, std::vector<std::int32_t>& spans);
/// Offsets and spans of the children aligned on the total's line within `allocated`.
void alignPositions(std::int32_t allocated, const SpanRequirement& total, const std::vector<SpanRequirement>& children,
                    std::vector<std::int32_t>& offsets, std::vector<std::int32_t>& spans);

}  // namespace tarsel::glint::components
