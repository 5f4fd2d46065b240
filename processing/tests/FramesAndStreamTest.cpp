// ctest-label: subsystem-2
#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <set>
#include <vector>

#include "processing/Frames.h"
#include "processing/GenericDCStream.h"

namespace {

using processing::Frames;
using Stream = processing::GenericDCStream<float>;

// Takes exactly getLength() samples, so comparing the result with a literal vector checks the
// block's length as well as its values.
std::vector<float> channel(const Frames& f, int c) {
    return std::vector<float>(f.getChannel(c), f.getChannel(c) + f.getLength());
}

TEST(Frames, OwningAndWrappingBlocks) {
    Frames empty;
    EXPECT_EQ(empty.getLength(), 0u);
    EXPECT_EQ(empty.getChannel(0), nullptr);
    EXPECT_FALSE(empty.isWrapping());

    // Declared outside the inner scope so that they outlive the wrapping block and can still be
    // read after its destructor has run.
    std::vector<float> left(8, 1.0f), right(8, 2.0f);
    float* host[2] = {left.data(), right.data()};
    {
        Frames wrap(host, 8);
        EXPECT_TRUE(wrap.isWrapping());
        EXPECT_EQ(wrap.getChannel(0), left.data());
        EXPECT_EQ(wrap.getChannel(1), right.data());
        // Shrinking to 4 is refused just like growing to 16, because a wrapping block has no say
        // over the host's memory. The exception is a plain C string, so the handler has to name
        // that type. After each refusal the block must still show the host's 8 samples.
        for (auto attempt : {0, 1, 2}) {
            try {
                if (attempt == 0) wrap.resize(4);
                if (attempt == 1) wrap.allocate(4);
                if (attempt == 2) wrap.setLength(16);
                ADD_FAILURE() << "no throw";
            } catch (const char* text) {
                EXPECT_STREQ(text, "invalid_mem_alloc");
            }
            EXPECT_EQ(wrap.getLength(), 8u);
            EXPECT_EQ(wrap.getChannel(0), left.data());
        }
        wrap.clear(3);
    }
    // The destructor left the host's buffers alone; clear reached them.
    EXPECT_EQ(left, (std::vector<float>{0, 0, 0, 1, 1, 1, 1, 1}));
    // Index 3 is the first sample beyond the three cleared ones, so the right channel keeps its 2
    // there.
    EXPECT_EQ(right[3], 2.0f);
}

TEST(Frames, CopyFromTakesTheSourceLengthAndZeroesTheRest) {
    Frames source(6);
    for (int k = 0; k < 6; ++k) {
        source.getChannel(0)[k] = float(k + 1);
        source.getChannel(1)[k] = float(-k - 1);
    }
    // Starts shorter than both the source and the copied count: copying 4 of 6 samples must grow
    // it to 6 and write zeros at indices 4 and 5.
    Frames target(2);
    target.copyFrom(source, 4);
    EXPECT_EQ(target.getLength(), 6u);
    EXPECT_EQ(channel(target, 0), (std::vector<float>{1, 2, 3, 4, 0, 0}));
    EXPECT_EQ(channel(target, 1), (std::vector<float>{-1, -2, -3, -4, 0, 0}));

    Frames copy(source);
    EXPECT_EQ(channel(copy, 1), channel(source, 1));
    Frames assigned;
    assigned = source;
    EXPECT_EQ(channel(assigned, 0), channel(source, 0));
    EXPECT_NE(assigned.getChannel(0), source.getChannel(0));

    float out0[6] = {}, out1[6] = {};
    float* out[2] = {out0, out1};
    source.copyTo(out, 3);
    EXPECT_EQ(out0[2], 3.0f);
    EXPECT_EQ(out0[3], 0.0f);
    EXPECT_EQ(out1[0], -1.0f);
}

TEST(Frames, ShorterBlocksReuseTheBuffers) {
    Frames block(512);
    float* before = block.getChannel(0);
    block.setLength(100);
    EXPECT_EQ(block.getLength(), 100u);
    EXPECT_EQ(block.getChannel(0), before);  // a shorter host block costs no allocation
    block.setLength(512);
    EXPECT_EQ(block.getChannel(0), before);
    block.setLength(1024);
    EXPECT_EQ(block.getLength(), 1024u);
    block.getChannel(1)[1023] = 1.0f;  // the new buffers hold the new length
    block.resize(0);
    EXPECT_EQ(block.getChannel(0), nullptr);
}

TEST(Frames, HugeRequestsFailWithTheAllocatorsException) {
    Frames block;
    // At 4 bytes a sample, 2^62 samples are 2^64 bytes, which wraps to 0 in 64-bit arithmetic. An
    // unchecked product would ask for almost nothing and appear to succeed.
    EXPECT_THROW(block.allocate(std::uint64_t(1) << 62), std::bad_alloc);
    EXPECT_EQ(block.getLength(), 0u);
    EXPECT_THROW(Stream(std::uint64_t(1) << 62, 0, true), std::bad_alloc);
}

TEST(Frames, BuffersDoNotShareAPageOffset) {
    // Copies between buffers a multiple of 4096 bytes apart stall; consecutive buffers differ.
    std::vector<Frames> blocks(16);
    std::set<std::uintptr_t> offsets;
    // All sixteen blocks stay alive together, so no buffer can reuse another's address. The set
    // drops duplicates: 32 entries mean that 16 blocks of two channels all differ, out of the 64
    // offsets that 64-byte alignment leaves in 4096 bytes.
    for (auto& b : blocks) {
        b.allocate(1024);
        offsets.insert(reinterpret_cast<std::uintptr_t>(b.getChannel(0)) % 4096);
        offsets.insert(reinterpret_cast<std::uintptr_t>(b.getChannel(1)) % 4096);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b.getChannel(0)) % 64, 0u);
    }
    EXPECT_EQ(offsets.size(), 32u);
}

TEST(Frames, BothChannelsLieInOneAllocationAtDifferentPageOffsets) {
    for (std::uint64_t n : {1u, 64u, 512u, 1024u, 4096u}) {
        SCOPED_TRACE(n);
        Frames block(n);
        const auto first = reinterpret_cast<std::uintptr_t>(block.getChannel(0));
        const auto second = reinterpret_cast<std::uintptr_t>(block.getChannel(1));
        // After the first channel, rounded up to a cache line, and at most 1 KB beyond that.
        ASSERT_GE(second, first + n * sizeof(float));
        EXPECT_LE(second, first + (n * sizeof(float) + 63) / 64 * 64 + 1024);
        EXPECT_EQ(second % 64, 0u);
        // Never nearly the same offset in a page: the two channels are read and written together.
        const std::uintptr_t apart = (second - first) % 4096;
        // Both bounds are needed, since a distance just under 4096 is as close in page offset as
        // one just above 0. For n = 1024 the first channel fills 4096 bytes, so the second may not
        // follow directly (distance 0) and has to start 4608 to 5120 bytes after the first.
        EXPECT_GE(apart, 512u);
        EXPECT_LE(apart, 4096u - 512u);
        // Filling the second channel last would overwrite the end of the first if the two
        // overlapped.
        std::fill(block.getChannel(0), block.getChannel(0) + n, 1.0f);
        std::fill(block.getChannel(1), block.getChannel(1) + n, 2.0f);
        EXPECT_EQ(block.getChannel(0)[n - 1], 1.0f);
    }
}

// Reads n samples, checks that the right channel mirrors the left as addBlock wrote it, and
// returns the left alone. Silence passes too, because 0 and -0 compare equal.
std::vector<float> readBlock(Stream& s, std::uint64_t n) {
    std::vector<float> a(n), b(n);
    float* out[2] = {a.data(), b.data()};
    s.read(n, out);
    for (std::uint64_t k = 0; k < n; ++k) EXPECT_EQ(b[k], -a[k]);
    return a;
}

// Adds the values on the left and their negatives on the right, `offset` samples after the read
// position. The vector is taken by value because the stream wants non-const channel pointers.
void addBlock(Stream& s, std::vector<float> values, std::uint64_t offset) {
    std::vector<float> negative;
    for (float v : values) negative.push_back(-v);
    float* in[2] = {values.data(), negative.data()};
    s.add(in, values.size(), offset);
}

TEST(DCStream, AddedSamplesComeOutOffsetLater) {
    Stream s(4, 2, true);
    EXPECT_EQ(s.getTotal(), 6u);
    // In the ring of 6 the ones land in slots 2 to 5. The first read takes slots 0 to 3, the
    // second takes 4 and 5 and wraps to 0 and 1, which are silent only because reading zeroes what
    // it hands out.
    addBlock(s, {1, 1, 1, 1}, 2);
    EXPECT_EQ(readBlock(s, 4), (std::vector<float>{0, 0, 1, 1}));
    EXPECT_EQ(readBlock(s, 4), (std::vector<float>{1, 1, 0, 0}));
    for (int c = 0; c < 2; ++c)
        for (std::uint64_t i = 0; i < s.getTotal(); ++i) EXPECT_EQ(s.getRings()[c][i], 0.0f);
}

TEST(DCStream, SumsDiscardsAndWrapsAround) {
    Stream s(4, 3, true);
    // With a ring of 4 + 3 = 7 the blocks start at 0, 4, 1, 5 and 2, so the second and fourth
    // wrap. Adding twice before each read shows that samples are summed, not replaced.
    for (int block = 0; block < 5; ++block) {  // read positions cross the ring's end
        addBlock(s, {1, 2, 3, 4}, 0);
        addBlock(s, {10, 20, 30, 40}, 0);
        EXPECT_EQ(readBlock(s, 4), (std::vector<float>{11, 22, 33, 44}));
    }
    std::uint64_t before = s.getReadPos();
    addBlock(s, {5, 5, 5, 5}, 0);
    // A null output drops the block but still moves the read position, here from 6 to 3.
    s.read(4, nullptr);
    EXPECT_EQ(s.getReadPos(), (before + 4) % 7);
    EXPECT_EQ(readBlock(s, 4), (std::vector<float>{0, 0, 0, 0}));

    s.add(static_cast<float**>(nullptr), 0, 0);  // nothing happens for n == 0
}

TEST(DCStream, SetupZeroesAndKeepsTheReadPosition) {
    Stream s(4, 2, true);
    addBlock(s, {1, 1, 1, 1}, 0);
    s.read(3, nullptr);
    // From read position 3 with offset 1, the sevens go to slots 4, 5, 0 and 1, while slot 3 still
    // holds an unread 1. The setup below therefore has leftovers to erase on both sides of the
    // ring's end.
    addBlock(s, {7, 7, 7, 7}, 1);
    float* ring = s.getRings()[0];
    s.setup(4, 2);  // same total: same rings, all zero, read position kept
    EXPECT_EQ(s.getRings()[0], ring);
    EXPECT_EQ(s.getReadPos(), 3u);
    for (std::uint64_t i = 0; i < 6; ++i) EXPECT_EQ(s.getRings()[0][i], 0.0f);
    s.setDelay(10);
    EXPECT_EQ(s.getTotal(), 14u);
    EXPECT_EQ(s.getBlock(), 4u);
    EXPECT_EQ(s.getDelay(), 10u);
    // A position of 3, for instance, becomes 1 in a ring of 2, so the two samples occupy slots 1
    // and 0.
    s.setup(2, 0);  // a read position beyond the shorter ring is taken modulo its length
    addBlock(s, {9, 8}, 0);
    EXPECT_EQ(readBlock(s, 2), (std::vector<float>{9, 8}));
}

TEST(DCStream, StreamsWithoutRingsDoNothing) {
    // The ring length is 0 here, so no position may be taken modulo it; add, read and clear have
    // to leave the stream as it is.
    Stream s(0, 0, true);
    EXPECT_EQ(s.getRings(), nullptr);
    addBlock(s, {1, 2}, 0);
    s.read(2, nullptr);
    s.clear();
    EXPECT_EQ(s.getReadPos(), 0u);
    // A delay of 0 still needs rings for the block itself; only a total of 0 goes without, as
    // allocate(0) shows.
    Stream t(4, 0, true);
    EXPECT_NE(t.getRings(), nullptr);
    t.allocate(0);
    EXPECT_EQ(t.getRings(), nullptr);
    EXPECT_EQ(t.getTotal(), 0u);
}

}  // namespace
