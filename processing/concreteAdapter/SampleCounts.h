// Turning durations into sample counts without the traps of float arithmetic: a fade always has
// at least one step and few enough that its float step counter reaches the end, a tempo or a
// sample rate of 0 is never divided by, and no float is converted to an integer it does not fit.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "processing/concreteAdapter/Tweens.h"

namespace processing::sampleCounts {

/// The longest fade in steps: 2^24, the last count at which a float counter still moves by 1.
constexpr float maxFadeSteps = 16777216.0f;

/// The steps of a fade: at least 1 (also for NaN), at most maxFadeSteps.
inline float fadeSteps(float steps) {
    if (!(steps > 1.0f)) return 1.0f;
    return steps < maxFadeSteps ? steps : maxFadeSteps;
}

/// Whether a tempo or a sample rate can be computed with: finite and above 0.
inline bool isUsable(double x) { return std::isfinite(x) && x > 0.0; }

/// x truncated toward zero into the 32-bit signed range (NaN gives 0).
inline std::int32_t truncateToInt32(double x) {
    if (!(x == x)) return 0;
    if (x >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (x <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(x);
}

/// A length in samples: x truncated toward zero, from 0 (also for NaN and negative x) up to the
/// largest 32-bit signed count, which the step count-down can hold.
inline std::uint32_t toSampleCount(double x) {
    const std::int32_t n = truncateToInt32(x);
    return n > 0 ? static_cast<std::uint32_t>(n) : 0u;
}

/// Whether a fade read from a saved state can run: finite values, at least one step, a step
/// counter that is a number. A fade that fails it comes from a damaged state.
inline bool isSound(const FadeValue& fade) {
    return std::isfinite(fade.start) && std::isfinite(fade.end) && std::isfinite(fade.change) &&
           std::isfinite(fade.value) && fade.duration >= 1.0f && fade.duration <= maxFadeSteps && fade.time >= 0.0f;
}

/// x in fixed notation with three decimals ("356.500"), whatever locale the host has set.
inline std::string fixed3(double x) {
    char text[400];
    const auto result = std::to_chars(text, text + sizeof text, x, std::chars_format::fixed, 3);
    return std::string(text, result.ptr);
}

}  // namespace processing::sampleCounts
