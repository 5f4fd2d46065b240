// ctest-label: subsystem-7
#include <sys/stat.h>

#include <climits>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "processing/interprocess/SharedBlock.h"
#include "processing/interprocess/ShmCom.h"
#include "processing/interprocess/Stream.h"
#include "processing/testing/TestNames.h"
#include "tarsel/com/Exception.h"

using namespace gwl::processing::interprocess;
using namespace ::processing::testkit;

namespace {

// Reads through memcpy, so the offset needs no alignment and no typed object behind it. The range
// is not checked here: `at` has to stay at least 4 bytes below the end of the block.
std::uint32_t streamWord(const SharedBlock& block, std::size_t at) {
    std::uint32_t v;
    std::memcpy(&v, block.data() + at, 4);
    return v;
}
// A plain store that bypasses the stream's lock and atomics, which lets a test plant a state that
// the Stream object would not write itself.
void setStreamWord(SharedBlock& block, std::size_t at, std::uint32_t v) { std::memcpy(block.data() + at, &v, 4); }

/// Writes blocks 0 .. count-1 whose samples are the block number (channel 1 negated).
void writeBlocks(Stream& stream, int count, int first = 0) {
    // The buffers take their length from the stream, because writeBlock is given no frame count.
    const std::uint32_t f = stream.getBlockSize();
    std::vector<float> a(f), b(f);
    for (int k = first; k < first + count; ++k) {
        // Block 4 holds 4.0 all through channel 0 and -4.0 all through channel 1, so one sample
        // tells a test which block it received.
        std::fill(a.begin(), a.end(), static_cast<float>(k));
        std::fill(b.begin(), b.end(), -static_cast<float>(k));
        stream.writeBlock(a.data(), b.data());
    }
}

}  // namespace

// The two copies differ at the limit: cpystrex insists on room for a terminator and throws without
// it, while cpystr cuts the text and may fill the field to its last byte.
TEST(ShmCom, CopiesTextsIntoFixedFields) {
    char field[512];
    std::memset(field, 'z', sizeof field);
    // 511 characters are the longest text a 512-byte field takes: the last letter lands at index
    // 510 and the terminator at 511.
    cpystrex(field, std::string(511, 'a'), 512);
    EXPECT_EQ(field[510], 'a');
    EXPECT_EQ(field[511], 0);
    std::memset(field, 'z', sizeof field);
    try {
        cpystrex(field, std::string(512, 'b'), 512);
        FAIL();
    } catch (const tarsel::com::exceptions::IllegalArgumentException& e) {
        EXPECT_EQ(std::string(e.what()), "'" + std::string(512, 'b') + "' cpystrex length out of bounds");
    }
    EXPECT_EQ(field[0], 'z') << "a refused text leaves the field";

    char small[128];
    std::memset(small, 'z', sizeof small);
    cpystr(small, "", 128);
    EXPECT_EQ(std::string(small, 128), std::string(128, '\0'));
    cpystr(small, std::string(128, 'c'), 128);
    // A text of exactly 128 characters leaves no zero in the field, so reading it as a plain C
    // string would run past the end. readField is given the size for that reason.
    EXPECT_EQ(std::memchr(small, 0, 128), nullptr);
    EXPECT_EQ(readField(small, 128), std::string(128, 'c')) << "a reader stops at the field's end";
    cpystr(small, std::string(300, 'd'), 128);
    EXPECT_EQ(readField(small, 128), std::string(128, 'd'));
    // The field is still full of 'd' here, so the zero checked in its last byte shows that a short
    // text clears the rest up to the end.
    cpystr(small, "short", 128);
    EXPECT_EQ(readField(small, 128), "short");
    EXPECT_EQ(small[127], 0);
}

TEST(ShmCom, HashBytesAndSanitizeName) {
    EXPECT_EQ(hashBytes("abc", 3), 0xFB515711u);
    EXPECT_EQ(hashBytes("", 0), 0u);
    // A byte above 0x7F has a different value as signed and as unsigned char, so this case pins
    // down how the hash widens its input.
    const unsigned char ff = 0xFF;
    EXPECT_EQ(hashBytes(&ff, 1), 0x9E3779B8u);
    // Letters, digits and the underscore stay; dashes, blanks, dots and slashes drop out without a
    // substitute, so different inputs can end in the same name.
    EXPECT_EQ(sanitizeName("bs-1a2b"), "bs1a2b");
    EXPECT_EQ(sanitizeName("a b_c.d"), "ab_cd");
    EXPECT_EQ(sanitizeName("../../etc/x"), "etcx");
}

TEST(Stream, CreateRefusesBadArguments) {
    const std::string name = uniqueName("stream-bad");
    struct Row {
        std::uint32_t frames, channels;
        const char* message;
    } rows[] = {
        {64, 3, "interprocess::Stream multichannel not supported yet."},
        {0, 2, "creating interprocess::Stream with illegal arguments."},
        {64, 0, "creating interprocess::Stream with illegal arguments."},
    };
    for (const auto& row : rows) {
        try {
            Stream::create(name, row.frames, row.channels, 0);
            // ADD_FAILURE records the miss and lets the loop reach the remaining rows, where FAIL
            // would leave the test.
            ADD_FAILURE();
        } catch (const tarsel::com::exceptions::IllegalArgumentException& e) {
            EXPECT_STREQ(e.what(), row.message);
        }
    }
    // Opening a name that nobody created gives an empty result and does not throw, unlike create
    // with bad arguments.
    EXPECT_FALSE(Stream::open(uniqueName("nobody")));
}

// Pins the byte layout that separate processes share. A changed number here means that programs
// built before and after the change can no longer use the same block.
TEST(Stream, LayoutOfABlock) {
    const std::string name = uniqueName("stream-layout");
    auto stream = Stream::create(name, 512, 2, 4);
    EXPECT_EQ(Stream::blockBytes(512, 4), 14'660u);
    // This second mapping is not a stream user: the count stays 1 below, and it does not keep the
    // name alive at the end either.
    auto raw = SharedBlock::openExisting(name);
    EXPECT_EQ(raw->size(), 14'660u);
    EXPECT_EQ(streamWord(*raw, 0), 1u);    // users
    EXPECT_EQ(streamWord(*raw, 4), 512u);  // block size
    EXPECT_EQ(streamWord(*raw, 8), 2u);
    EXPECT_EQ(streamWord(*raw, 12), 4u);
    // The ring starts behind the parameters, which begin at byte 52 and take 4 bytes each: 52 + 4
    // * 4 = 68.
    EXPECT_EQ(streamWord(*raw, 68), 512u);    // ring frames
    // A channel offset counts from its own field, so it holds wherever a process maps the block:
    // 72 + 16 = 88 and 76 + 4,108 = 4,184. The 4,096 bytes between them are two blocks of 512
    // floats.
    EXPECT_EQ(streamWord(*raw, 72), 16u);     // channel 0 at 88
    EXPECT_EQ(streamWord(*raw, 76), 4'108u);  // channel 1 at 4,184
    EXPECT_EQ(streamWord(*raw, 80), 0u);      // writeCount
    const float one = 1.5f;
    stream->setParameter(2, one);
    float stored;
    std::memcpy(&stored, raw->data() + 52 + 8, 4);
    EXPECT_EQ(stored, one);
    struct stat info {};
    ASSERT_EQ(stat(("/dev/shm/" + name).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    auto reader = Stream::open(name);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->getUsers(), 2);
    EXPECT_EQ(reader->getParameter(2), one);
    // The creator may leave first; the block lives on for the reader, and the name disappears when
    // the count drops from 1 to 0.
    stream.reset();
    EXPECT_EQ(reader->getUsers(), 1);
    reader.reset();
    EXPECT_NE(stat(("/dev/shm/" + name).c_str(), &info), 0) << "the block goes with its last user";
}

TEST(Stream, RingPositions) {
    const std::string name = uniqueName("stream-ring");
    auto writer = Stream::create(name, 8, 2, 0);
    auto reader = Stream::open(name);
    std::vector<float> a(8), b(8);
    StreamPosition position;
    // An empty stream answers 1, one block to wait for, and leaves the position unstarted, so the
    // next read can still choose the newest block.
    EXPECT_EQ(reader->read(a.data(), b.data(), position, 8), 1);
    EXPECT_FALSE(position.started);
    writeBlocks(*writer, 5);
    EXPECT_EQ(reader->read(a.data(), b.data(), position, 8), 0);
    EXPECT_EQ(a[0], 4.0f) << "a new reader starts with the newest block";
    EXPECT_TRUE(position.started);
    EXPECT_EQ(position.next, 5u);
    // The ring keeps two blocks per channel, so with a write count of 10 just positions 8 and 9
    // can be read. Ahead of them the result is the number of blocks to wait (12 gives 12 - 10 + 1
    // = 3); behind them it is the negative distance to the oldest one (5 gives 5 - 8 = -3).
    // 0x80000009 is 2^31 - 1 ahead, where adding 1 would overflow, so the result stays at INT_MAX.
    writeBlocks(*writer, 5, 5);  // writeCount 10
    // Positions are compared with the write count by their distance modulo 2^32: a position a
    // little below 2^32 lies just behind block 0.
    struct Row {
        std::uint32_t position;
        std::int32_t rc;
        float sample;
    } rows[] = {{8, 0, 8.0f},
                {9, 0, 9.0f},
                {10, 1, -1.0f},
                {12, 3, -1.0f},
                {7, -1, -1.0f},
                {5, -3, -1.0f},
                {0xFFFFFFFFu, -9, -1.0f},
                {0x7FFFFFFFu, INT_MAX - 9, -1.0f},
                {0x80000009u, INT_MAX, -1.0f},
                {0x8000000Bu, -2147483645, -1.0f}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.position);
        std::fill(a.begin(), a.end(), -1.0f);
        // The fill values are the row's -1.0 marker and its negation, so the same two checks below
        // prove either a delivered block or untouched buffers.
        std::fill(b.begin(), b.end(), 1.0f);
        StreamPosition p{row.position, true};
        const std::int32_t rc = reader->read(a.data(), b.data(), p, 8);
        EXPECT_EQ(rc, row.rc);
        EXPECT_EQ(a[7], row.sample);
        EXPECT_EQ(b[0], -row.sample);
        // The position advances on success alone; a refused read leaves it for the caller to wait
        // or to move.
        EXPECT_EQ(p.next, rc == 0 ? row.position + 1 : row.position);
    }
}

TEST(Stream, MonoStreamStillHasTwoBuffers) {
    const std::string name = uniqueName("stream-mono");
    auto writer = Stream::create(name, 4, 1, 0);
    auto reader = Stream::open(name);
    EXPECT_EQ(reader->getChannels(), 1u);
    const float left[4] = {1, 2, 3, 4};
    // A mono writer passes no second channel, yet the reader's second buffer is overwritten with
    // zeros; the nines below would show if it were skipped.
    writer->writeBlock(left, nullptr);
    float a[4] = {}, b[4] = {9, 9, 9, 9};
    StreamPosition p;
    EXPECT_EQ(reader->read(a, b, p, 4), 0);
    EXPECT_EQ(a[3], 4.0f);
    EXPECT_EQ(b[3], 0.0f);
}

namespace {
// With two parameters the ring begins at 52 + 2 * 4 = 60, so its frame count is at 60 and the
// channel offsets are at 64 and 68.
struct StreamCorruption {
    const char* what;
    std::size_t offset;  // in a block of f = 8, p = 2 (ring at 60)
    std::uint32_t value;
};
}  // namespace

TEST(Stream, GarbageInTheBlockIsRefusedWithoutACrash) {
    const StreamCorruption rows[] = {
        {"ring frames beyond the reader's block", 60, 9},
        {"ring frames huge", 60, 0xFFFFFFFFu},
        {"ring frames zero", 60, 0},
        {"channel 0 offset beyond the mapping", 64, 0x7FFFFFFFu},
        {"channel 0 offset none", 64, 1},
        {"channel 1 offset huge", 68, 0xFFFFFFF0u},
        {"channel 1 offset runs past the end", 68, 6'500},
        {"lock held exclusively", 20, 1},
        {"lock guard word stuck", 24, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string name = uniqueName("stream-garbage");
        auto writer = Stream::create(name, 8, 2, 2);
        // Three good blocks come first, so an undamaged ring would deliver 2.0; a refusal below is
        // due to the planted word.
        writeBlocks(*writer, 3);
        auto reader = Stream::open(name);
        ASSERT_TRUE(reader);
        auto raw = SharedBlock::openExisting(name);
        // The damage comes after the reader has opened the stream, so read itself has to check
        // these words on use and cannot rely on checks made at opening. With a stuck lock it also
        // has to give up instead of waiting forever.
        setStreamWord(*raw, row.offset, row.value);
        std::vector<float> a(8, 7.0f), b(8, 7.0f);
        StreamPosition p;
        const std::int32_t rc = reader->read(a.data(), b.data(), p, 8);
        EXPECT_NE(rc, 0) << "nothing is read from a broken ring";
        EXPECT_EQ(a[0], 7.0f);
    }
    // Counts that do not fit the mapping make opening fail.
    const StreamCorruption openRows[] = {
        {"parameter count huge", 12, 0xFFFFFFFFu},
        {"parameter count past the mapping", 12, 2'000},
    };
    for (const auto& row : openRows) {
        SCOPED_TRACE(row.what);
        const std::string name = uniqueName("stream-garbage-open");
        auto writer = Stream::create(name, 8, 2, 2);
        auto raw = SharedBlock::openExisting(name);
        setStreamWord(*raw, row.offset, row.value);
        EXPECT_FALSE(Stream::open(name));
    }
    // A block too small for its header.
    const std::string tiny = uniqueName("stream-tiny");
    // Forty bytes end before the parameters at 52. No Stream owns this block, so the test removes
    // the name itself.
    auto small = SharedBlock::createOrOpen(tiny, 40);
    EXPECT_FALSE(Stream::open(tiny));
    SharedBlock::remove(tiny);
}

TEST(Stream, WriterTakesTheLockFromAReaderThatDied) {
    const std::string name = uniqueName("stream-deadreader");
    auto writer = Stream::create(name, 8, 2, 0);
    auto raw = SharedBlock::openExisting(name);
    // A share counts as 4 in the lock word and exclusive ownership as 1. The writer has to get
    // past the stale share, and the word must be back at 0 after the write and the read.
    setStreamWord(*raw, 20, 4);  // one sharing owner that will never let go
    writeBlocks(*writer, 1);
    auto reader = Stream::open(name);
    std::vector<float> a(8), b(8);
    StreamPosition p;
    EXPECT_EQ(reader->read(a.data(), b.data(), p, 8), 0);
    EXPECT_EQ(streamWord(*raw, 20), 0u);
}

TEST(Stream, BlocksFlowAcrossTheWrapOfTheWriteCount) {
    // A stream that has run for 2^31 or 2^32 blocks (days of audio): the counters wrap and every
    // block still arrives, in order, once.
    for (const std::uint32_t start : {0x7FFFFFFCu, 0xFFFFFFFCu}) {
        SCOPED_TRACE(start);
        const std::string name = uniqueName("stream-wrap");
        auto writer = Stream::create(name, 8, 2, 0);
        auto reader = Stream::open(name);
        // Sets the counter four blocks short of the wrap, so the eight blocks below cross it
        // halfway.
        shm::storeRelease(writer->getRing().writeCount, start);
        std::vector<float> a(8), b(8);
        StreamPosition position;
        EXPECT_EQ(reader->read(a.data(), b.data(), position, 8), 0);  // the newest block, start - 1
        EXPECT_EQ(position.next, start);
        for (int block = 0; block < 8; ++block) {
            writeBlocks(*writer, 1, 100 + block);
            EXPECT_EQ(reader->read(a.data(), b.data(), position, 8), 0) << block;
            EXPECT_EQ(a[0], static_cast<float>(100 + block)) << block;
            EXPECT_EQ(reader->read(a.data(), b.data(), position, 8), 1) << "nothing new after block " << block;
        }
        EXPECT_EQ(writer->getWriteCount(), start + 8u);
        // Overtaken across the wrap: told how far to skip, to the block before the newest.
        writeBlocks(*writer, 4, 200);
        // The reader stands at start + 8 while the count is start + 12, so the oldest block left
        // is start + 10 and the answer is -2. Moving on by 2 lands on the block with 202.
        const std::int32_t rc = reader->read(a.data(), b.data(), position, 8);
        EXPECT_EQ(rc, -2);
        position.move(-rc);
        EXPECT_EQ(reader->read(a.data(), b.data(), position, 8), 0);
        EXPECT_EQ(a[0], 202.0f);
        EXPECT_EQ(reader->read(a.data(), b.data(), position, 8), 0);
        EXPECT_EQ(a[0], 203.0f);
    }
}
