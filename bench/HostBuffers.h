// What the hosting benchmarks share: a host's stereo in/out buffers (a sine in), placed as the
// graph's own blocks or at placements a host may well hand over, and a pass-through adapter whose
// graph costs the graph's road alone.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

#include "processing/Frames.h"
#include "processing/ProcessAdapter.h"

namespace benchkit {

/// Where the host's four channel buffers lie.
enum class Placement : int {
    /// Apart as the graph's own blocks are (different cache-line offsets in their pages).
    aligned = 0,
    /// As equal heap blocks lie one after another (in0, out0, in1, out1): each buffer 16 bytes
    /// after the end of the one before and off the graph's 64-byte alignment, so that at 1024
    /// frames an output sits 4096 + 16 bytes after its input (the C library copy's slow path).
    heapNeighbours = 1,
    /// Every buffer 4 bytes off a 16-byte boundary and each output exactly 4096 bytes after its
    /// input (4K aliasing between the loads of one and the stores of the other).
    misalignedAliased = 2,
};

inline const char* placementName(Placement p) {
    switch (p) {
        case Placement::aligned: return "aligned";
        case Placement::heapNeighbours: return "heap+16";
        case Placement::misalignedAliased: return "off4,4K";
    }
    return "?";
}

struct HostBuffers {
    explicit HostBuffers(std::uint32_t n, Placement placement = Placement::aligned) {
        if (placement == Placement::aligned) {
            for (int c = 0; c < 2; ++c) {
                in[c] = processing::audioMemory::allocate(n);
                out[c] = processing::audioMemory::allocate(n);
            }
        } else {
            // One arena, the buffers placed by hand inside it.
            const std::size_t bytes = n * sizeof(float);
            const std::size_t stride =
                placement == Placement::heapNeighbours ? bytes + 16 : (bytes + 4095) / 4096 * 4096;
            const std::size_t skew = placement == Placement::heapNeighbours ? 16 : 4;
            arena = static_cast<char*>(std::aligned_alloc(4096, (4 * stride + 2 * 4096 + 4095) / 4096 * 4096));
            if (!arena) throw std::bad_alloc();
            // in0, out0, in1, out1, one after another.
            char* base = arena + skew;
            in[0] = reinterpret_cast<float*>(base);
            out[0] = reinterpret_cast<float*>(base + stride);
            in[1] = reinterpret_cast<float*>(base + 2 * stride);
            out[1] = reinterpret_cast<float*>(base + 3 * stride);
        }
        for (int c = 0; c < 2; ++c)
            for (std::uint32_t k = 0; k < n; ++k) {
                in[c][k] = 0.5f * static_cast<float>(std::sin(0.0575 * static_cast<double>(k) + c));
                out[c][k] = 0.0f;
            }
    }
    ~HostBuffers() {
        if (arena) {
            std::free(arena);
            return;
        }
        for (int c = 0; c < 2; ++c) {
            processing::audioMemory::release(in[c]);
            processing::audioMemory::release(out[c]);
        }
    }
    HostBuffers(const HostBuffers&) = delete;
    HostBuffers& operator=(const HostBuffers&) = delete;
    float* in[2];
    float* out[2];
    char* arena = nullptr;
};

/// Hands its input block on unchanged.
class PassThrough : public processing::ProcessAdapter {
public:
    explicit PassThrough(const std::shared_ptr<gwl::processing::IHostInfo>& host) : ProcessAdapter(host, 1, 1) {}
    void process(std::uint32_t n) override { outputNodes[0]->PushAndCopy(inputNodes[0]->popFrames(), n); }
};

}  // namespace benchkit
