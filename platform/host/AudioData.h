// Audio held in memory by the host tool: one vector of samples per channel, all of one length.
#pragma once

#include <cstddef>
#include <vector>

namespace gridwell::host {

struct AudioData {
    double sampleRate = 44100.0;
    std::vector<std::vector<float>> channels;

    size_t frames() const { return channels.empty() ? 0 : channels.front().size(); }
};

}  // namespace gridwell::host
