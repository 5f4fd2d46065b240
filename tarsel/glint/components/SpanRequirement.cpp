/*
 * Does the box layout's arithmetic on integer lengths. Requirements of the children are first
 * combined into a total, by summing for tiling or by splitting at an alignment line for aligning;
 * the position functions then turn an allocated length into one offset and one span per child.
 * Tiling computes its total again itself, while aligning takes it from the caller. Sums and
 * differences are formed in 64 bits and clamped, so extreme lengths cannot overflow.
 */
#include "tarsel/glint/components/SpanRequirement.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tarsel::glint::components {

namespace {

constexpr std::int64_t largest = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t smallest = std::numeric_limits<std::int32_t>::min();

std::int32_t clamp64(std::int64_t v) { return static_cast<std::int32_t>(std::clamp(v, smallest, largest)); }

float clampAlignment(float a) {
    // The negated comparison catches NaN, for which every ordering test is false; a plain a < 0
    // would let it through.
    if (!(a >= 0.0f)) return 0.0f;  // NaN too
    return a > 1.0f ? 1.0f : a;
}

/// Truncation of a float product, kept in range.
std::int32_t truncate(float v) { return toSpanLength(static_cast<double>(v)); }

}  // namespace

SpanRequirement::SpanRequirement(std::int32_t min, std::int32_t pref, std::int32_t max, float align)
    : minimum(min), preferred(pref), maximum(max), alignment(clampAlignment(align)) {}

std::int32_t toSpanLength(double length) {
    if (std::isnan(length)) return 0;
    // The range is tested before the cast, since converting a double outside the target's range to
    // an integer is undefined.
    if (length >= static_cast<double>(largest)) return static_cast<std::int32_t>(largest);
    if (length <= static_cast<double>(smallest)) return static_cast<std::int32_t>(smallest);
    return static_cast<std::int32_t>(length);
}

std::int32_t saturatedAdd(std::int32_t a, std::int32_t b) {
    return clamp64(static_cast<std::int64_t>(a) + static_cast<std::int64_t>(b));
}

SpanRequirement tiledRequirement(const std::vector<SpanRequirement>& children) {
    SpanRequirement total;
    for (const SpanRequirement& c : children) {
        total.minimum = saturatedAdd(total.minimum, c.minimum);
        total.preferred = saturatedAdd(total.preferred, c.preferred);
        total.maximum = saturatedAdd(total.maximum, c.maximum);
    }
    return total;
}

// Index 0 is the minimum, 1 the preferred and 2 the maximum length. Minima 10 at alignment 0.5 and
// 20 at alignment 0 give ascents 5 and 0 and descents 5 and 20, so the total minimum is 5 + 20 =
// 25 and its alignment 5 / 25 = 0.2.
SpanRequirement alignedRequirement(const std::vector<SpanRequirement>& children) {
    std::int32_t ascent[3] = {0, 0, 0};
    std::int32_t descent[3] = {0, 0, 0};
    for (const SpanRequirement& c : children) {
        const std::int32_t sizes[3] = {c.minimum, c.preferred, c.maximum};
        for (int k = 0; k < 3; ++k) {
            const std::int32_t a = truncate(static_cast<float>(sizes[k]) * c.alignment);
            // The descent is the remainder, not a second product, so truncation loses nothing:
            // length 7 at 0.5 splits into 3 and 4.
            const std::int32_t d = clamp64(static_cast<std::int64_t>(sizes[k]) - a);
            ascent[k] = std::max(ascent[k], a);
            descent[k] = std::max(descent[k], d);
        }
    }
    SpanRequirement total(saturatedAdd(ascent[0], descent[0]), saturatedAdd(ascent[1], descent[1]),
                          saturatedAdd(ascent[2], descent[2]), 0.0f);
    // An empty list or a zero minimum keeps alignment 0 and avoids a division by zero.
    if (total.minimum > 0)
        total.alignment = clampAlignment(static_cast<float>(ascent[0]) / static_cast<float>(total.minimum));
    return total;
}

// Children (10, 20, 40) and (10, 30, 50) total (20, 50, 90). Allocating 70 gives factor 20 / 40 =
// 0.5, spans 30 and 40, offsets 0 and 30; allocating 35 gives 15 / 30 = 0.5, spans 15 and 20,
// offsets 0 and 15.
void tilePositions(std::int32_t allocated, const std::vector<SpanRequirement>& children,
                   std::vector<std::int32_t>& offsets, std::vector<std::int32_t>& spans) {
    const SpanRequirement total = tiledRequirement(children);
    const std::int64_t min = total.minimum;
    const std::int64_t pref = total.preferred;
    const std::int64_t max = total.maximum;
    offsets.assign(children.size(), 0);
    spans.assign(children.size(), 0);
    float factor = 0.0f;
    const bool grow = allocated >= pref;
    if (grow) {
        if (max - pref != 0)
            factor = static_cast<float>(std::min<std::int64_t>(allocated - pref, max - pref)) /
                     static_cast<float>(max - pref);
    } else if (pref - min != 0) {
        // The factor stops at 1, so an allocation below the total minimum leaves the children at
        // their minima and they run past its end.
        factor =
            static_cast<float>(std::min<std::int64_t>(pref - allocated, pref - min)) / static_cast<float>(pref - min);
    }
    std::int32_t running = 0;
    for (std::size_t i = 0; i < children.size(); ++i) {
        const SpanRequirement& c = children[i];
        std::int32_t span;
        if (grow)
            span = saturatedAdd(
                c.preferred, truncate(factor * static_cast<float>(static_cast<std::int64_t>(c.maximum) - c.preferred)));
        else
            span = truncate(static_cast<float>(c.preferred) -
                            factor * static_cast<float>(static_cast<std::int64_t>(c.preferred) - c.minimum));
        offsets[i] = running;
        spans[i] = span;
        running = saturatedAdd(running, span);
    }
}

// Only the children's maxima count here. With 100 allocated and total alignment 0.5 the line is at
// 50; a child of maximum 60 at alignment 0.25 has 15 before the line and 45 after it, so it gets
// offset 35 and span 60.
void alignPositions(std::int32_t allocated, const SpanRequirement& total, const std::vector<SpanRequirement>& children,
                    std::vector<std::int32_t>& offsets, std::vector<std::int32_t>& spans) {
    const std::int32_t totalAscent = truncate(static_cast<float>(allocated) * total.alignment);
    const std::int32_t totalDescent = clamp64(static_cast<std::int64_t>(allocated) - totalAscent);
    offsets.assign(children.size(), 0);
    spans.assign(children.size(), 0);
    for (std::size_t i = 0; i < children.size(); ++i) {
        const SpanRequirement& c = children[i];
        const std::int32_t maxAscent = truncate(static_cast<float>(c.maximum) * c.alignment);
        const std::int32_t maxDescent = clamp64(static_cast<std::int64_t>(c.maximum) - maxAscent);
        const std::int32_t ascent = std::min(totalAscent, maxAscent);
        const std::int32_t descent = std::min(totalDescent, maxDescent);
        offsets[i] = clamp64(static_cast<std::int64_t>(totalAscent) - ascent);
        spans[i] = saturatedAdd(ascent, descent);
    }
}

}  // namespace tarsel::glint::components
