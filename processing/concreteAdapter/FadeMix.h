// Applying a channel's fade to a stretch of audio. The fade takes exactly the steps that
// FadeValueImpl::next would take, one per sample, with the same single-precision arithmetic; but
// the moving part is computed a chunk at a time in loops the compiler can vectorise, and once the
// fade has settled the rest of the stretch runs at its end value in one pass (and not at all for
// a settled gain of 0). So a switch with many silent channels costs little more than a copy.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "processing/concreteAdapter/Tweens.h"

namespace processing::fadeMix {

/// Samples per chunk of gains computed ahead.
constexpr std::uint32_t chunk = 256;

/// Takes the fade's next steps while it moves, at most m (m <= chunk), writing each step's value
/// to `gains`; returns how many it took (0 once the fade has settled). The fade ends as m calls of
/// next() would leave it after that many steps.
inline std::uint32_t movingGains(FadeValue& fade, float* __restrict gains, std::uint32_t m) {
    const float t0 = fade.time;
    if (!(t0 < fade.duration) || m == 0) return 0;
    if (t0 != std::floor(t0)) {
        // Step counts are whole numbers; anything else takes the fade's own path.
        std::uint32_t k = 0;
        for (; k < m && fade.time < fade.duration; ++k) gains[k] = fade.next();
        return k;
    }
    // The steps j taken while t0 + j < duration (whole numbers below 2^24 are exact floats).
    const double left = std::ceil(static_cast<double>(fade.duration) - static_cast<double>(t0));
    const std::uint32_t k = left < static_cast<double>(m) ? static_cast<std::uint32_t>(left) : m;
    const float b = fade.start, d = fade.duration, c = fade.change;
    const int type = fade.tween.type;
    switch (type < Tweens::quadratic || type > Tweens::exponential ? Tweens::linear : type) {
        case Tweens::linear:
            for (std::uint32_t j = 0; j < k; ++j) gains[j] = (c * (t0 + static_cast<float>(j))) / d + b;
            break;
        case Tweens::quadratic:
            for (std::uint32_t j = 0; j < k; ++j) {
                const float p = (t0 + static_cast<float>(j)) / d;
                gains[j] = p * c * p + b;
            }
            break;
        case Tweens::cubic:
            for (std::uint32_t j = 0; j < k; ++j) {
                const float p = (t0 + static_cast<float>(j)) / d;
                gains[j] = p * c * p * p + b;
            }
            break;
        case Tweens::quartic:
            for (std::uint32_t j = 0; j < k; ++j) {
                const float p = (t0 + static_cast<float>(j)) / d;
                gains[j] = p * c * p * p * p + b;
            }
            break;
        case Tweens::quintic:
            for (std::uint32_t j = 0; j < k; ++j) {
                const float p = (t0 + static_cast<float>(j)) / d;
                gains[j] = p * c * p * p * p * p + b;
            }
            break;
        default:  // exponential
            for (std::uint32_t j = 0; j < k; ++j) {
                const float p = (t0 + static_cast<float>(j)) / d;
                gains[j] = static_cast<float>(std::pow(2.0, (static_cast<double>(p) - 1.0) * 10.0)) * c + b;
            }
            break;
    }
    if (type >= Tweens::quadratic && type <= Tweens::exponential)
        fade.tween.progress = (t0 + static_cast<float>(k - 1)) / d;
    fade.time = t0 + static_cast<float>(k);
    fade.value = gains[k - 1];
    return k;
}

/// out += gain × in for m samples of both channels, the fade stepping once per sample; with no
/// input (null) the fade only steps.
inline void addFaded(FadeValue& fade, const float* __restrict inL, const float* __restrict inR, float* __restrict outL,
                     float* __restrict outR, std::uint32_t m) {
    std::uint32_t i = 0;
    float gains[chunk];
    while (i < m) {
        const std::uint32_t k = movingGains(fade, gains, std::min(chunk, m - i));
        if (k == 0) break;
        if (inL) {
            for (std::uint32_t j = 0; j < k; ++j) {
                outL[i + j] += gains[j] * inL[i + j];
                outR[i + j] += gains[j] * inR[i + j];
            }
        }
        i += k;
    }
    if (i == m) return;
    const float g = fade.end;  // what every further step yields
    fade.value = g;
    if (!inL || g == 0.0f) return;
    for (; i < m; ++i) {
        outL[i] += g * inL[i];
        outR[i] += g * inR[i];
    }
}

/// Both channels scaled by the gain in place for m samples, the fade stepping once per sample.
inline void scaleFaded(FadeValue& fade, float* __restrict left, float* __restrict right, std::uint32_t m) {
    std::uint32_t i = 0;
    float gains[chunk];
    while (i < m) {
        const std::uint32_t k = movingGains(fade, gains, std::min(chunk, m - i));
        if (k == 0) break;
        for (std::uint32_t j = 0; j < k; ++j) {
            left[i + j] *= gains[j];
            right[i + j] *= gains[j];
        }
        i += k;
    }
    if (i == m) return;
    const float g = fade.end;
    fade.value = g;
    if (g == 1.0f) return;
    if (g == 0.0f) {
        std::fill(left + i, left + m, 0.0f);
        std::fill(right + i, right + m, 0.0f);
        return;
    }
    for (; i < m; ++i) {
        left[i] *= g;
        right[i] *= g;
    }
}

/// The fade steps m times.
inline void advance(FadeValue& fade, std::uint32_t m) {
    std::uint32_t i = 0;
    float gains[chunk];
    while (i < m) {
        const std::uint32_t k = movingGains(fade, gains, std::min(chunk, m - i));
        if (k == 0) break;
        i += k;
    }
    if (i < m) fade.value = fade.end;
}

}  // namespace processing::fadeMix
