// What the hosting benchmarks share: a host's stereo in/out buffers (a sine in, aligned as the
// graph's own blocks), and a pass-through adapter whose graph costs the graph's road alone.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>

#include "processing/Frames.h"
#include "processing/ProcessAdapter.h"

namespace benchkit {

struct HostBuffers {
    explicit HostBuffers(std::uint32_t n) {
        for (int c = 0; c < 2; ++c) {
            in[c] = processing::audioMemory::allocate(n);
            out[c] = processing::audioMemory::allocate(n);
            for (std::uint32_t k = 0; k < n; ++k)
                in[c][k] = 0.5f * static_cast<float>(std::sin(0.0575 * static_cast<double>(k) + c));
        }
    }
    ~HostBuffers() {
        for (int c = 0; c < 2; ++c) {
            processing::audioMemory::release(in[c]);
            processing::audioMemory::release(out[c]);
        }
    }
    HostBuffers(const HostBuffers&) = delete;
    HostBuffers& operator=(const HostBuffers&) = delete;
    float* in[2];
    float* out[2];
};

/// Hands its input block on unchanged.
class PassThrough : public processing::ProcessAdapter {
public:
    explicit PassThrough(const std::shared_ptr<gwl::processing::IHostInfo>& host) : ProcessAdapter(host, 1, 1) {}
    void process(std::uint32_t n) override { outputNodes[0]->PushAndCopy(inputNodes[0]->popFrames(), n); }
};

}  // namespace benchkit
