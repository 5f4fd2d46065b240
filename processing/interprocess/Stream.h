// One process's view of a named block of shared memory through which one writer hands audio
// blocks and a set of parameter values to readers in other processes. The writer fills the slot
// of the next block while readers copy the previous one: a two-slot ring per channel.
//
// The block (p parameters, f frames per block; size 16f + 4p + 6,452 bytes):
//   0        users            readers and writers that have the block open
//   4        block size       f
//   8        channels         1 or 2 (both channel buffers exist either way)
//   12       parameter count  p
//   16       time stamp       seconds since 1970 (low 32 bits) at which the writer proved alive
//   20       lock             reader/writer lock (32 bytes, boost's spin-based upgradable layout)
//   52       p floats         parameter values
//   52+4p    StreamRing       ring header (20 bytes)
//   72+4p    channel 0        2f floats: slot 0, then slot 1
//   72+4p+8f channel 1        2f floats
//
// A reader trusts nothing in the block: the layout is checked against the mapping when the
// stream is opened, and the ring's frames and offsets are checked at every read.
#pragma once

#include <climits>
#include <cstdint>
#include <memory>
#include <string>

#include "processing/interprocess/ShmSync.h"

namespace gwl::processing::interprocess {

class SharedBlock;

/// A reader's place in a stream: the number of the block it reads next, counted as the writer
/// counts its blocks (modulo 2^32, so that days of audio wrap the counter and reading goes on),
/// or no place before its first read.
struct StreamPosition {
    std::uint32_t next = 0;
    bool started = false;
    /// Moves by `blocks`, either way, wrapping as the writer's counter does.
    void move(std::int32_t blocks) { next += static_cast<std::uint32_t>(blocks); }
};

/// The ring header of a stream as it lies in the block.
struct StreamRing {
    std::uint32_t frames;          // f
    std::uint32_t channel0Offset;  // distance from this field to channel 0's buffer; 1: none
    std::uint32_t channel1Offset;  // distance from this field to channel 1's buffer
    std::uint32_t writeCount;      // blocks the writer has completed, modulo 2^32
    std::uint32_t reserved;
    /// What read answers when the ring cannot be read safely.
    static constexpr std::int32_t refused = INT_MIN;
    /// Copies the block at `position` into out0 and out1 (f floats each) and advances the
    /// position: 0 when copied; d >= 1 when the reader is d blocks ahead of the writer; a
    /// negative number (minus the blocks to skip to reach the block before the newest) when the
    /// writer has overwritten the block. The two counters are compared by their distance modulo
    /// 2^32. A reader without a place starts with the newest complete block (1 while there is
    /// none). `capacity` is the number of floats each output holds and `mappingEnd` the end of
    /// the mapping; a ring whose frames exceed the capacity or whose buffers leave the mapping
    /// gives `refused`. The caller holds the lock sharably.
    std::int32_t read(float* out0, float* out1, StreamPosition& position, std::uint32_t capacity,
                      const std::uint8_t* mappingEnd);
};
static_assert(sizeof(StreamRing) == 20);

class Stream {
public:
    /// Bytes of a block with f frames and p parameters.
    static std::uint64_t blockBytes(std::uint32_t frames, std::uint32_t parameters);

    /// Creates the block `name` (or attaches to it and sets it up again) for a writer.
    /// IllegalArgumentException "interprocess::Stream multichannel not supported yet." for more
    /// than 2 channels, "creating interprocess::Stream with illegal arguments." for 0 frames or 0
    /// channels; errors of the shared-memory layer pass through.
    static std::shared_ptr<Stream> create(const std::string& name, std::uint32_t frames, std::uint32_t channels,
                                          std::uint32_t parameters);
    /// Opens an existing block; an empty pointer on any failure.
    static std::shared_ptr<Stream> open(const std::string& name);

    ~Stream();
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    std::uint32_t getBlockSize() const;
    std::uint32_t getChannels() const;
    /// The parameter count as the block holds it now.
    std::uint32_t getParameterCount() const;
    /// The parameter values this view can read (fixed when the stream was opened).
    std::uint32_t getPlacedParameters() const { return placedParameters; }
    /// Value i of the placed parameters (0 for an index beyond them).
    float getParameter(std::uint32_t i) const;
    std::uint32_t getTimeStamp() const;
    std::int32_t getUsers() const;
    shm::LockBytes& getLock() { return *lock; }
    StreamRing& getRing() { return *ring; }
    const std::string& getName() const { return name; }

    /// Reads block `position` as StreamRing::read does, taking the lock sharably for the copy
    /// with a bounded number of attempts; 1 (nothing new) when the lock could not be had.
    std::int32_t read(float* out0, float* out1, StreamPosition& position, std::uint32_t capacity);
    /// Blocks the writer has completed (modulo 2^32).
    std::uint32_t getWriteCount() const;

    // The writer's side.
    /// Writes one block of f samples per channel (ch1 may be null for a mono stream) into slot
    /// writeCount mod 2 under the exclusive lock and counts it.
    void writeBlock(const float* ch0, const float* ch1);
    void setTimeStamp(std::uint32_t seconds);
    void setParameter(std::uint32_t i, float value);

private:
    Stream() = default;
    /// Places the header fields; the parameter count decides where the ring lies.
    void placeHeader(bool writeCount, std::uint32_t parameters);

    std::uint8_t* start = nullptr;
    std::uint64_t size = 0;
    std::uint32_t* blockSize = nullptr;
    std::uint32_t* channels = nullptr;
    std::uint32_t* parameterCount = nullptr;
    std::uint32_t* timeStamp = nullptr;
    std::int32_t* users = nullptr;
    shm::LockBytes* lock = nullptr;
    float* parameterValues = nullptr;
    std::uint32_t placedParameters = 0;
    StreamRing* ring = nullptr;
    float* writerBuffers[2] = {nullptr, nullptr};
    std::uint32_t writerFrames = 0;
    std::string name;
    std::shared_ptr<SharedBlock> block;
};

}  // namespace gwl::processing::interprocess
