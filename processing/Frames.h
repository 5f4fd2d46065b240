// One block of stereo audio: two channels of float samples and a length. A block either owns
// its two buffers or wraps two buffers that belong to somebody else (the host's, for the
// duration of one processing call).
#pragma once

#include <cstddef>
#include <cstdint>

namespace processing {

/// Sample buffers for the audio road. Every buffer starts at a different cache-line offset
/// within a 4 KB page, so that two buffers never sit a multiple of 4096 bytes apart; a copy
/// between such a pair would stall every load on the store before it (4K aliasing).
namespace audioMemory {
/// A buffer of n floats, 64-byte aligned, content undefined. Throws std::bad_alloc when n
/// floats do not fit the address space. n == 0 gives a null pointer.
float* allocate(std::uint64_t n);
/// Frees a buffer of allocate (null is ignored).
void release(float* buffer) noexcept;
}  // namespace audioMemory

class Frames {
public:
    /// Owning, length 0, no buffers.
    Frames();
    /// Owning, two buffers of n samples whose content is undefined until written.
    explicit Frames(std::uint64_t n);
    /// Wraps buffers[0] and buffers[1] of n samples each; never allocates, resizes or frees.
    Frames(float** buffers, std::uint64_t n);
    /// Owning copy of the other block's samples.
    Frames(const Frames& other);
    /// setLength to the source's length, then both channels copied.
    Frames& operator=(const Frames& other);
    virtual ~Frames();

    /// Points a wrapping block at buffers[0] and buffers[1] of n samples each, without allocating;
    /// an owning block throws "invalid_mem_alloc".
    void rewrap(float* const* buffers, std::uint64_t n);
    /// First allocation of an owning block (a wrapping one throws "invalid_mem_alloc").
    void allocate(std::uint64_t n);
    /// New length n, content undefined. A wrapping block throws "invalid_mem_alloc". An owning
    /// block keeps its buffers when they hold n samples already, so a host that changes its
    /// block length between blocks costs no allocation once the largest length was seen.
    void resize(std::uint64_t n);
    /// resize(n) when n differs from the length.
    void setLength(std::uint64_t n);
    /// Takes the source's length, copies its first n samples per channel and zeroes the rest.
    void copyFrom(const Frames& source, std::uint64_t n);
    /// Sets the first n samples of both channels to 0.
    void clear(std::uint64_t n);
    /// Copies the first n samples of channel 0 to dest[0] and of channel 1 to dest[1].
    void copyTo(float** dest, std::uint64_t n) const;

    std::uint64_t getLength() const { return length; }
    bool isWrapping() const { return wraps; }
    float* getChannel(int i) { return channels[i]; }
    const float* getChannel(int i) const { return channels[i]; }
    /// Both channel pointers, as the delay stream and the host take them.
    float** getChannels() { return channels; }
    /// Samples each channel has room for without a new allocation (0 for a wrapping block's
    /// own storage, which it does not manage).
    std::uint64_t getCapacity() const { return capacity; }

private:
    void freeBuffers() noexcept;

    bool wraps;
    float* channels[2];
    std::uint64_t length;
    std::uint64_t capacity = 0;
};

}  // namespace processing
