// What an instance holding the circuit start -> Volume -> Pan -> end must play: noise in, and out
// each sample times the two processors' gains, in the order they form them.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "platform/host/HostedEffect.h"

namespace gwl::gui::testkit {

/// Plays `blocks` blocks of noise through `effect` (started, its chunk given). From the second
/// block on each output sample must be the product exactly; in the first, where a restored Volume
/// fades in from silence over 5 ms, no louder than it.
inline void expectVolumeThenPan(gridwell::host::HostedEffect& effect, float volume, float pan, int frames, int blocks) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
    std::vector<float> inL(frames), inR(frames), outL(frames), outR(frames);
    for (int block = 0; block < blocks; ++block) {
        for (int k = 0; k < frames; ++k) {
            inL[k] = sample(random);
            inR[k] = sample(random);
        }
        float* in[] = {inL.data(), inR.data()};
        float* out[] = {outL.data(), outR.data()};
        effect.processReplacing(in, out, frames);
        for (int k = 0; k < frames; ++k) {
            const float left = inL[k] * volume * (1.0f - pan), right = inR[k] * volume * pan;
            if (block == 0) {
                ASSERT_LE(std::fabs(outL[k]), std::fabs(left) * 1.0001f) << "frame " << k;
                ASSERT_LE(std::fabs(outR[k]), std::fabs(right) * 1.0001f) << "frame " << k;
                continue;
            }
            ASSERT_EQ(outL[k], left) << "block " << block << ", frame " << k;
            ASSERT_EQ(outR[k], right) << "block " << block << ", frame " << k;
        }
    }
}

}  // namespace gwl::gui::testkit
