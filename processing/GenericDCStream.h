// The delay-compensation stream: one ring per channel of (block + delay) samples. Inputs are
// added at an offset from the read position; a read returns the oldest samples and zeroes them,
// so a sample added at offset k comes out exactly k samples later, summed with everything else
// added for the same moment.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>

#include "processing/Frames.h"

namespace processing {

/// n samples of `from` added to `to`. Eight at a time: the compiler turns the group into vector
/// adds at -O2, a plain loop not.
template <class T>
void addSamples(T* __restrict to, const T* __restrict from, std::uint64_t n) {
    std::uint64_t k = 0;
    for (; k + 8 <= n; k += 8) {
        T* t = to + k;
        const T* f = from + k;
        t[0] += f[0];
        t[1] += f[1];
        t[2] += f[2];
        t[3] += f[3];
        t[4] += f[4];
        t[5] += f[5];
        t[6] += f[6];
        t[7] += f[7];
    }
    for (; k < n; ++k) to[k] += from[k];
}

template <class T>
class GenericDCStream {
public:
    /// Stores block and delay and allocates rings of block + delay samples, zeroed when zero
    /// is true. (0, 0, true) makes a stream without rings.
    GenericDCStream(std::uint64_t block = 0, std::uint64_t delay = 0, bool zero = true) : block(block), delay(delay) {
        allocate(block + delay);
        if (zero) clear();
    }
    GenericDCStream(const GenericDCStream&) = delete;
    GenericDCStream& operator=(const GenericDCStream&) = delete;
    virtual ~GenericDCStream() { freeRings(); }

    /// Rings of total samples (content undefined); total 0 frees the rings.
    void allocate(std::uint64_t total) {
        if (total == 0) {
            freeRings();
            return;
        }
        if (total > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_alloc();
        T* first = allocateRing(total);
        T* second;
        try {
            second = allocateRing(total);
        } catch (...) {
            releaseRing(first);
            throw;
        }
        freeRings();
        pair[0] = first;
        pair[1] = second;
        rings = pair;
        length = total;
        capacity = total;
    }

    /// Makes the rings hold at least `total` samples without changing the stream's timing or its
    /// contents, so that a later set-up up to that size allocates nothing.
    void reserve(std::uint64_t total) {
        if (total <= capacity || length == 0) return;
        if (total > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_alloc();
        T* first = allocateRing(total);
        T* second;
        try {
            second = allocateRing(total);
        } catch (...) {
            releaseRing(first);
            throw;
        }
        std::memcpy(first, rings[0], length * sizeof(T));
        std::memcpy(second, rings[1], length * sizeof(T));
        releaseRing(pair[0]);
        releaseRing(pair[1]);
        pair[0] = first;
        pair[1] = second;
        capacity = total;
    }

    /// Whether set-up for this block and delay needs no allocation.
    bool fitsWithoutAllocating(std::uint64_t someBlock, std::uint64_t someDelay) const {
        const std::uint64_t total = someBlock + someDelay;
        return total == length || (total > 0 && total <= capacity);
    }

    /// New rings of total samples (content undefined); the read position is kept.
    void resize(std::uint64_t total) { allocate(total); }

    /// Resizes to block + delay when that differs from the ring length, stores both and sets
    /// every ring sample to 0 (also when the size did not change). The read position is kept.
    void setup(std::uint64_t newBlock, std::uint64_t newDelay) {
        const std::uint64_t total = newBlock + newDelay;
        // Rings reserved larger take the new size in place.
        if (total != length) {
            if (total > 0 && total <= capacity)
                length = total;
            else
                resize(total);
        }
        block = newBlock;
        delay = newDelay;
        clear();
    }

    void setDelay(std::uint64_t newDelay) { setup(block, newDelay); }

    /// Whether the stream is set up for exactly this block and delay (rings of their sum).
    bool isSetUpFor(std::uint64_t someBlock, std::uint64_t someDelay) const {
        return block == someBlock && delay == someDelay && length == someBlock + someDelay;
    }

    /// Every sample of both rings to 0.
    void clear() {
        if (!rings) return;
        std::memset(rings[0], 0, length * sizeof(T));
        std::memset(rings[1], 0, length * sizeof(T));
    }

    /// Adds n samples of both input channels at `offset` samples after the read position.
    void add(T* const* input, std::uint64_t n, std::uint64_t offset) {
        if (!rings || n == 0) return;
        std::uint64_t at = (readPos % length + offset % length) % length;
        std::uint64_t done = 0;
        while (done < n) {
            std::uint64_t run = std::min(n - done, length - at);
            addSamples(rings[0] + at, input[0] + done, run);
            addSamples(rings[1] + at, input[1] + done, run);
            done += run;
            at = 0;
        }
    }

    /// Adds the first n samples of a block at `offset`.
    void add(Frames& frames, std::uint64_t n, std::uint64_t offset) { add(frames.getChannels(), n, offset); }

    /// Moves the n oldest samples of both rings to output[0] and output[1] (or discards them when
    /// output is null), zeroes them in the rings and advances the read position by n.
    void read(std::uint64_t n, T* const* output) {
        if (!rings || n == 0) return;
        // The read position survives a resize and may lie beyond a shorter ring.
        std::uint64_t at = readPos % length;
        std::uint64_t done = 0;
        while (done < n) {
            std::uint64_t run = std::min(n - done, length - at);
            for (int c = 0; c < 2; ++c) {
                if (output) std::memcpy(output[c] + done, rings[c] + at, run * sizeof(T));
                std::memset(rings[c] + at, 0, run * sizeof(T));
            }
            done += run;
            at = (at + run) % length;
        }
        readPos = (readPos + n) % length;
    }

    std::uint64_t getBlock() const { return block; }
    std::uint64_t getDelay() const { return delay; }
    std::uint64_t getReadPos() const { return readPos; }
    /// Samples per ring (0 without rings).
    std::uint64_t getTotal() const { return length; }
    /// Samples each ring has room for.
    std::uint64_t getCapacity() const { return capacity; }
    T* const* getRings() const { return rings; }

private:
    static T* allocateRing(std::uint64_t n) {
        if constexpr (std::is_same_v<T, float>)
            return audioMemory::allocate(n);
        else
            return new T[n];
    }
    static void releaseRing(T* ring) noexcept {
        if constexpr (std::is_same_v<T, float>)
            audioMemory::release(ring);
        else
            delete[] ring;
    }
    void freeRings() noexcept {
        if (rings) {
            releaseRing(pair[0]);
            releaseRing(pair[1]);
        }
        pair[0] = pair[1] = nullptr;
        rings = nullptr;
        length = 0;
        capacity = 0;
    }

    std::uint64_t block;
    std::uint64_t delay;
    std::uint64_t readPos = 0;
    T** rings = nullptr;
    T* pair[2] = {nullptr, nullptr};
    std::uint64_t length = 0;
    std::uint64_t capacity = 0;  // samples each ring has room for (at least length)
};

}  // namespace processing
