/*
 * Lays out a named shared block, attaches views to it and passes audio through its two slots. Both
 * create and open map the block and run placeHeader, which turns the mapping into typed pointers;
 * create then sets up the ring and keeps the buffer pointers that writeBlock requires. Audio goes
 * in through writeBlock under the exclusive lock and comes out through read under the sharable
 * one, with the ring's write count telling readers how far the writer is. Parameters and the time
 * stamp bypass the lock as single atomic words. The shared user count decides which view removes
 * the block's name.
 */
#include "processing/interprocess/Stream.h"

#include <cstring>

#include "processing/interprocess/SharedBlock.h"
#include "tarsel/com/Exception.h"
#include "tarsel/com/PlacementAlloc.h"

namespace gwl::processing::interprocess {

namespace {
/// The part of a block that follows the channel buffers and is not used.
constexpr std::uint64_t unusedTail = 6'380;
// Five 32-bit words and the 32-byte lock: 5 * 4 + 32 = 52.
constexpr std::uint64_t headerBytes = 52;
/// How long the writer waits for readers before it takes them as gone.
constexpr auto writerLockTimeout = std::chrono::milliseconds(100);

/// The buffer that `offset` names relative to `field`, when 2f floats of it lie inside the
/// mapping; null otherwise.
const float* bufferOf(const std::uint32_t& field, std::uint32_t offset, std::uint32_t frames,
                      const std::uint8_t* mappingEnd) {
    if (offset == 1) return nullptr;
    const auto* from = reinterpret_cast<const std::uint8_t*>(&field);
    if (mappingEnd <= from) return nullptr;
    const auto room = static_cast<std::uint64_t>(mappingEnd - from);
    // Summed in 64 bits, because an offset near 2^32 plus the buffer length would wrap in 32 bits
    // and pass the test.
    if (std::uint64_t{offset} + std::uint64_t{frames} * 2 * sizeof(float) > room) return nullptr;
    return reinterpret_cast<const float*>(from + offset);
}

// The lower bound stops one short of INT32_MIN, the value of `refused`, so that no distance is
// mistaken for it. The upper bound is reachable: an unread of -2^31 gives 1 + 2^31.
std::int32_t clampToInt32(std::int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN + 1) return INT32_MIN + 1;
    return static_cast<std::int32_t>(v);
}

}  // namespace

// Copies only when one or two blocks are unread, since the two slots hold no more. With a write
// count of 10, next 9 or 8 is copied, next 10 gives 1, next 12 gives 3, and next 7 gives -1, which
// leads to block 8. The position advances only after a copy.
std::int32_t StreamRing::read(float* out0, float* out1, StreamPosition& position, std::uint32_t capacity,
                              const std::uint8_t* mappingEnd) {
    const std::uint32_t f = shm::loadAcquire(frames);
    const std::uint32_t written = shm::loadAcquire(writeCount);
    if (!position.started) {
        if (written == 0) return 1;
        // Blocks are numbered from 0, so the newest complete one is written - 1 and unread comes
        // out as 1. The place is kept even if the ring is then refused.
        position.next = written - 1;
        position.started = true;
    }
    // Blocks completed that the reader has not reached, the newest included: the distance of
    // the two wrapping counters, taken modulo 2^32 as a signed number.
    const std::int64_t unread = static_cast<std::int32_t>(written - position.next);
    if (unread <= 0) return clampToInt32(1 - unread);
    if (unread >= 3) return clampToInt32(2 - unread);
    if (f == 0 || f > capacity) return refused;
    // Each offset is loaded once and that copy is both checked and used, so a change by another
    // process cannot move the buffer after the check.
    const float* buffer0 = bufferOf(channel0Offset, shm::loadAcquire(channel0Offset), f, mappingEnd);
    const float* buffer1 = bufferOf(channel1Offset, shm::loadAcquire(channel1Offset), f, mappingEnd);
    if (!buffer0 || !buffer1) return refused;
    // 2^32 is even: the slots keep alternating across the wrap.
    const std::uint64_t slot = position.next % 2;
    std::memcpy(out0, buffer0 + slot * f, f * sizeof(float));
    std::memcpy(out1, buffer1 + slot * f, f * sizeof(float));
    position.move(1);
    return 0;
}

// 16 bytes per frame are two channels of two slots of 4-byte floats; 20 is the ring header. With
// 512 frames and 10 parameters: 8192 + 40 + 52 + 20 + 6380 = 14684.
std::uint64_t Stream::blockBytes(std::uint32_t frames, std::uint32_t parameters) {
    return 16 * std::uint64_t{frames} + 4 * std::uint64_t{parameters} + headerBytes + 20 + unusedTail;
}

// The order of the alloc calls is the block's layout, so changing it breaks agreement with other
// processes. The count is read back once into placedParameters, which bounds parameter access from
// then on, whatever the shared word becomes.
void Stream::placeHeader(bool writeParameterCount, std::uint32_t parameters) {
    tarsel::com::PlacementAlloc alloc(start, size);
    users = alloc.alloc<std::int32_t>();
    blockSize = alloc.alloc<std::uint32_t>();
    channels = alloc.alloc<std::uint32_t>();
    parameterCount = alloc.alloc<std::uint32_t>();
    timeStamp = alloc.alloc<std::uint32_t>();
    lock = alloc.alloc<shm::LockBytes>();
    if (writeParameterCount && parameters != 0) shm::storeRelease(*parameterCount, parameters);
    placedParameters = shm::loadAcquire(*parameterCount);
    // The count may come from another process: the values and the ring must fit the mapping.
    if (headerBytes + 4 * std::uint64_t{placedParameters} + sizeof(StreamRing) > size) {
        TARSEL_THROW(tarsel::com::exceptions::IllegalStateException, "PlacementAlloc out of bounds.");
    }
    parameterValues = alloc.alloc<float>(placedParameters);
    ring = alloc.alloc<StreamRing>();
}

std::shared_ptr<Stream> Stream::create(const std::string& name, std::uint32_t frames, std::uint32_t channelCount,
                                       std::uint32_t parameters) {
    if (channelCount > 2) {
        TARSEL_THROW(tarsel::com::exceptions::IllegalArgumentException,
                     "interprocess::Stream multichannel not supported yet.");
    }
    if (frames == 0 || channelCount == 0) {
        TARSEL_THROW(tarsel::com::exceptions::IllegalArgumentException,
                     "creating interprocess::Stream with illegal arguments.");
    }
    const std::uint64_t bytes = blockBytes(frames, parameters);
    std::shared_ptr<Stream> stream(new Stream());
    stream->name = name;
    stream->block = SharedBlock::createOrOpen(name, bytes);
    stream->start = stream->block->data();
    stream->size = stream->block->size();
    if (!stream->block->wasCreated()) {
        // An old block of that name (a writer that is gone, or one with other sizes): set up again.
        shm::storeRelease(*reinterpret_cast<std::uint32_t*>(stream->start + 12), parameters);
    }
    // With 0 parameters placeHeader leaves the count word alone, so a reused block needs the store
    // above: an old count of 8 would put the ring 32 bytes too far on.
    stream->placeHeader(true, parameters);
    shm::atom(*stream->users).fetch_add(1, std::memory_order_acq_rel);
    shm::storeRelease(*stream->blockSize, frames);
    shm::storeRelease(*stream->channels, channelCount);
    std::memset(stream->lock, 0, sizeof(shm::LockBytes));
    StreamRing& ring = *stream->ring;
    // A frame count of 0 makes StreamRing::read refuse to copy while the offsets and buffers are
    // being set.
    ring.frames = 0;
    ring.channel0Offset = 1;
    ring.channel1Offset = 1;
    shm::storeRelease(ring.writeCount, 0u);
    ring.reserved = 0;
    tarsel::com::PlacementAlloc rest(
        reinterpret_cast<std::uint8_t*>(stream->ring) + sizeof(StreamRing),
        stream->size - static_cast<std::uint64_t>(reinterpret_cast<std::uint8_t*>(stream->ring) + sizeof(StreamRing) -
                                                  stream->start));
    float* buffer0 = rest.alloc<float>(2 * std::uint64_t{frames});
    float* buffer1 = rest.alloc<float>(2 * std::uint64_t{frames});
    // Distances count from the offset field itself, since processes may map the block at different
    // addresses. With 512 frames, channel 0 gets 16 and channel 1 gets 12 + 4096 = 4108.
    ring.channel0Offset = static_cast<std::uint32_t>(reinterpret_cast<std::uint8_t*>(buffer0) -
                                                     reinterpret_cast<std::uint8_t*>(&ring.channel0Offset));
    ring.channel1Offset = static_cast<std::uint32_t>(reinterpret_cast<std::uint8_t*>(buffer1) -
                                                     reinterpret_cast<std::uint8_t*>(&ring.channel1Offset));
    std::memset(buffer0, 0, 2 * std::uint64_t{frames} * sizeof(float));
    std::memset(buffer1, 0, 2 * std::uint64_t{frames} * sizeof(float));
    // Stored last, with release: a reader that loads this value also sees the offsets and cleared
    // buffers written before it.
    shm::storeRelease(ring.frames, frames);
    stream->writerBuffers[0] = buffer0;
    stream->writerBuffers[1] = buffer1;
    stream->writerFrames = frames;
    return stream;
}

std::shared_ptr<Stream> Stream::open(const std::string& name) {
    try {
        std::shared_ptr<Stream> stream(new Stream());
        stream->name = name;
        stream->block = SharedBlock::openExisting(name);
        stream->start = stream->block->data();
        stream->size = stream->block->size();
        // The count word may be read only once the fixed part is known to fit, 52 + 20 = 72 bytes;
        // placeHeader then checks the space its parameters take.
        if (stream->size < headerBytes + sizeof(StreamRing)) return nullptr;
        stream->placeHeader(false, 0);
        shm::atom(*stream->users).fetch_add(1, std::memory_order_acq_rel);
        return stream;
    } catch (...) {
        return nullptr;
    }
}

Stream::~Stream() {
    if (!users) return;
    const std::int32_t before = shm::atom(*users).fetch_sub(1, std::memory_order_acq_rel);
    // fetch_sub returns the count before the subtraction, so 1 means that nobody else is left. It
    // runs while `block` is still held, because `users` points into the mapping.
    if (before <= 1) {
        // The last user: the block goes with it.
        block.reset();
        SharedBlock::remove(name);
    }
}

std::uint32_t Stream::getBlockSize() const { return shm::loadAcquire(*blockSize); }
std::uint32_t Stream::getChannels() const { return shm::loadAcquire(*channels); }
std::uint32_t Stream::getParameterCount() const { return shm::loadAcquire(*parameterCount); }
std::uint32_t Stream::getTimeStamp() const { return shm::loadAcquire(*timeStamp); }
std::int32_t Stream::getUsers() const { return shm::loadAcquire(*users); }

float Stream::getParameter(std::uint32_t i) const {
    if (i >= placedParameters) return 0.0f;
    // Relaxed order suffices for a single value, but a reader may see new and old parameters side
    // by side.
    return std::atomic_ref<float>(parameterValues[i]).load(std::memory_order_relaxed);
}

std::uint32_t Stream::getWriteCount() const { return shm::loadAcquire(ring->writeCount); }

std::int32_t Stream::read(float* out0, float* out1, StreamPosition& position, std::uint32_t capacity) {
    // A missed lock looks like "nothing new" to the caller and leaves the position untouched, so
    // the same block can be tried again.
    if (!shm::tryLockSharable(*lock)) return 1;
    const std::int32_t rc = ring->read(out0, out1, position, capacity, start + size);
    shm::unlockSharable(*lock);
    return rc;
}

void Stream::writeBlock(const float* ch0, const float* ch1) {
    if (!writerBuffers[0]) {
        TARSEL_THROW(tarsel::com::exceptions::IllegalStateException, "interprocess::Stream not created for writing");
    }
    shm::lockStreamExclusive(*lock, shm::Clock::now() + writerLockTimeout);
    const std::uint32_t count = shm::loadAcquire(ring->writeCount);
    // A count of 7 selects slot 1 and becomes 8, so the next block goes to slot 0.
    const std::uint64_t slot = count % 2;
    std::memcpy(writerBuffers[0] + slot * writerFrames, ch0, writerFrames * sizeof(float));
    if (ch1) {
        std::memcpy(writerBuffers[1] + slot * writerFrames, ch1, writerFrames * sizeof(float));
    } else {
        // Readers copy both channels whatever the channel count, so a mono block must clear the
        // second slot or old samples would be heard.
        std::memset(writerBuffers[1] + slot * writerFrames, 0, writerFrames * sizeof(float));
    }
    shm::storeRelease(ring->writeCount, count + 1u);  // wraps after 2^32 blocks
    shm::unlockStreamExclusive(*lock);
}

void Stream::setTimeStamp(std::uint32_t seconds) { shm::storeRelease(*timeStamp, seconds); }

void Stream::setParameter(std::uint32_t i, float value) {
    if (i < placedParameters) std::atomic_ref<float>(parameterValues[i]).store(value, std::memory_order_relaxed);
}

}  // namespace gwl::processing::interprocess
