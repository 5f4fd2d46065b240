// ctest-label: subsystem-6
// The copies between the host's buffers and the plug-in's own blocks, wherever the host's buffers
// lie: at every 4-byte offset of a page (so at every distance modulo 4096 from the plug-in's
// blocks, forwards and backwards), for block lengths around the copy's groups of eight, audio
// through a volume at unity arrives bit for bit, the inputs stay untouched and nothing beside the
// output buffers is written.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gui/testing/ShellHost.h"

namespace {

using gwl::gui::testkit::ShellHost;

// Four pages per channel buffer pair: input and output of channel c in pages 4c and 4c + 2, at
// the same offset within their page; the rest of the arena keeps a guard pattern.
struct EdgeArena {
    static constexpr std::size_t page = 4096;
    static constexpr std::size_t pages = 9;  // the last one only guards the end of the last output
    static constexpr unsigned char guard = 0xA5;
    EdgeArena() : bytes(static_cast<unsigned char*>(std::aligned_alloc(page, page * pages))) {
        std::memset(bytes, guard, page * pages);
    }
    ~EdgeArena() { std::free(bytes); }
    EdgeArena(const EdgeArena&) = delete;
    EdgeArena& operator=(const EdgeArena&) = delete;
    float* at(std::size_t pageIndex, std::size_t offset) {
        return reinterpret_cast<float*>(bytes + pageIndex * page + offset);
    }
    unsigned char* bytes;
};

TEST(HostEdgePlacement, EveryOffsetCarriesTheBlockBitExactAndWritesNothingElse) {
    ShellHost host;
    host.start(48000.0f, 512);
    gwl::gui::testkit::chain(host.plug(), {"internal.Volume"});
    EdgeArena arena;
    for (const std::size_t n : {1u, 7u, 8u, 9u, 300u, 512u}) {
        std::vector<float> signal(2 * n);
        for (std::size_t k = 0; k < 2 * n; ++k)
            signal[k] = static_cast<float>(k + 1) * 0.001f - static_cast<float>(k % 3) * 0.25f;
        for (std::size_t offset = 0; offset + n * sizeof(float) <= 2 * EdgeArena::page; offset += 4) {
            float* in[2] = {arena.at(0, offset), arena.at(4, offset)};
            float* out[2] = {arena.at(2, offset), arena.at(6, offset)};
            for (int c = 0; c < 2; ++c) std::memcpy(in[c], signal.data() + c * n, n * sizeof(float));
            host.process(in, out, static_cast<std::int32_t>(n));
            for (int c = 0; c < 2; ++c) {
                ASSERT_EQ(std::memcmp(out[c], signal.data() + c * n, n * sizeof(float)), 0)
                    << "n " << n << " offset " << offset << " channel " << c;
                ASSERT_EQ(std::memcmp(in[c], signal.data() + c * n, n * sizeof(float)), 0) << "inputs untouched";
                const auto* before = reinterpret_cast<const unsigned char*>(out[c]) - 1;
                const auto* after = reinterpret_cast<const unsigned char*>(out[c] + n);
                if (offset > 0) {
                    ASSERT_EQ(*before, EdgeArena::guard) << "n " << n << " offset " << offset;
                }
                ASSERT_EQ(*after, EdgeArena::guard) << "n " << n << " offset " << offset;
            }
            // The next offset starts from the guard pattern again.
            for (int c = 0; c < 2; ++c) {
                std::memset(in[c], EdgeArena::guard, n * sizeof(float));
                std::memset(out[c], EdgeArena::guard, n * sizeof(float));
            }
        }
    }
}

}  // namespace
