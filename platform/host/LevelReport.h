// The figures the host tool reports of a run's output: peak and RMS level per channel.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/host/AudioData.h"

namespace gridwell::host {

struct ChannelLevel {
    double peak = 0.0;     // largest magnitude of a finite sample
    double rms = 0.0;      // root mean square of the finite samples over all frames
    size_t nonFinite = 0;  // NaN and infinite samples (left out of peak and RMS)

    bool operator==(const ChannelLevel&) const = default;
};

class LevelReport {
public:
    static std::vector<ChannelLevel> measure(const AudioData& audio);
    /// A linear level in decibels relative to full scale, "-6.02 dBFS", or "-inf dBFS" for 0.
    static std::string decibels(double linear);
    /// One line per channel: "channel 1: peak 0.500000 (-6.02 dBFS), RMS 0.353553 (-9.03 dBFS)".
    static std::string format(const std::vector<ChannelLevel>& levels);
};

}  // namespace gridwell::host
