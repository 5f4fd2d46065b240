// Helpers of the switch, step and ADSR trigger tests: the expected value of a fade curve written
// out from its definition, and feeding a processor's pins by hand.
#pragma once

#include <cmath>
#include <cstdint>

#include "processing/Frames.h"
#include "processing/ProcessorNode.h"

namespace processing::testkit {

/// The curve `id` of a fade from b by c over d steps at step t, written out as the curves are
/// defined (single precision, in the defined order), independently of the fade's own code.
inline float curveAt(int id, float b, float d, float c, float t) {
    if (id < 1 || id > 5) return (c * t) / d + b;
    const float p = t / d;
    if (id == 5) return static_cast<float>(std::pow(2.0, (static_cast<double>(p) - 1.0) * 10.0)) * c + b;
    float v = p * c;
    for (int k = 0; k < id; ++k) v *= p;
    return v + b;
}

/// The normalised parameter value that selects curve `id`.
inline float curveValue(int id) { return (static_cast<float>(id) + 0.5f) / 6.0f; }

/// A block of n samples: left[i] = l + i * step, right[i] = -(left[i]).
inline void fill(Frames& block, std::uint32_t n, float l, float step = 0.0f) {
    block.setLength(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        block.getChannel(0)[i] = l + static_cast<float>(i) * step;
        block.getChannel(1)[i] = -(l + static_cast<float>(i) * step);
    }
}

/// Makes a node take part in the processing order with `successors` active successors.
inline void activate(ProcessorNode& node, std::uint64_t successors) {
    node.setActive(true);
    node.setOutCount(successors);
    node.setCopyBufferCount(successors > 0 ? successors - 1 : 0);
}

}  // namespace processing::testkit
