// Applying a channel's fade to a stretch of audio. The fade steps once per sample, exactly as
// FadeValueImpl::next would, but once it has settled the rest of the stretch runs at its end
// value in one pass (and not at all for a settled gain of 0), so that a switch with many silent
// channels costs little more than one copy.
#pragma once

#include <algorithm>
#include <cstdint>

#include "processing/concreteAdapter/Tweens.h"

namespace processing::fadeMix {

/// out += gain × in for m samples of both channels, the fade stepping once per sample; with no
/// input (null) the fade only steps.
inline void addFaded(FadeValue& fade, const float* __restrict inL, const float* __restrict inR,
                     float* __restrict outL, float* __restrict outR, std::uint32_t m) {
    std::uint32_t i = 0;
    for (; i < m && fade.time < fade.duration; ++i) {
        const float g = fade.next();
        if (inL) {
            outL[i] += g * inL[i];
            outR[i] += g * inR[i];
        }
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
    for (; i < m && fade.time < fade.duration; ++i) {
        const float g = fade.next();
        left[i] *= g;
        right[i] *= g;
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
    for (; i < m && fade.time < fade.duration; ++i) fade.next();
    if (i < m) fade.value = fade.end;
}

}  // namespace processing::fadeMix
