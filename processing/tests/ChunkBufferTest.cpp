// ctest-label: subsystem-6
// The buffer a state is written into: what a stream writes into it is what a string stream gives,
// and its room outlives a clear, so that the next save of the same size asks for no memory.
#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <sstream>
#include <string>

#include "processing/ChunkBuffer.h"

namespace {

using gwl::processing::ChunkBuffer;

/// `count` bytes of a pattern that shows a byte lost or moved, written one at a time (`put`) or in
/// runs of `run` bytes (`write`), in the order a text archive mixes them.
void writePattern(std::ostream& out, std::size_t count, std::size_t run) {
    std::string piece;
    for (std::size_t at = 0; at < count;) {
        if (run <= 1) {
            out.put(static_cast<char>('a' + at % 23));
            ++at;
            continue;
        }
        piece.clear();
        for (std::size_t k = 0; k < run && at < count; ++k, ++at) piece.push_back(static_cast<char>('A' + at % 29));
        out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
    }
}

TEST(ChunkBuffer, HoldsWhatAStringStreamHoldsAcrossItsGrowth) {
    struct Case {
        std::size_t bytes, run;
    };
    // Either side of the first room (4096 bytes) and of its doublings, byte by byte and in runs
    // longer than the room itself.
    const Case cases[] = {{0, 1},    {1, 1},    {4095, 1},    {4096, 1},    {4097, 1},       {4097, 7},
                          {8193, 1}, {8193, 9}, {5000, 5000}, {70000, 333}, {300000, 100000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bytes) + " bytes in runs of " + std::to_string(c.run));
        std::ostringstream expected;
        writePattern(expected, c.bytes, c.run);
        ChunkBuffer buffer;
        std::ostream out(&buffer);
        writePattern(out, c.bytes, c.run);
        EXPECT_TRUE(out.good());
        EXPECT_EQ(buffer.size(), c.bytes);
        EXPECT_EQ(buffer.empty(), c.bytes == 0);
        EXPECT_GE(buffer.capacity(), c.bytes);
        EXPECT_EQ(std::string(buffer.view()), expected.str());
    }
}

TEST(ChunkBuffer, AClearKeepsTheRoomAndTheNextWritingFitsInIt) {
    ChunkBuffer buffer;
    {
        std::ostream out(&buffer);
        writePattern(out, 50000, 17);
    }
    const char* room = buffer.data();
    const std::size_t capacity = buffer.capacity();
    buffer.clear();
    EXPECT_TRUE(buffer.empty());
    EXPECT_EQ(buffer.capacity(), capacity);
    std::ostream again(&buffer);
    writePattern(again, 50000, 3);
    buffer.append("end");
    std::ostringstream expected;
    writePattern(expected, 50000, 3);
    expected << "end";
    EXPECT_EQ(buffer.data(), room) << "the second writing of the same size moved to new memory";
    EXPECT_EQ(buffer.capacity(), capacity);
    EXPECT_EQ(std::string(buffer.view()), expected.str());
}

TEST(ChunkBuffer, AReleasedBufferHoldsNothingAndGrowsAgain) {
    ChunkBuffer buffer;
    buffer.append(std::string(10000, 'x'));
    buffer.release();
    EXPECT_TRUE(buffer.empty());
    EXPECT_EQ(buffer.capacity(), 0u);
    EXPECT_EQ(buffer.data(), nullptr);
    buffer.append("abc");
    EXPECT_EQ(std::string(buffer.view()), "abc");
}

}  // namespace
