#include "processing/Frames.h"

#include <atomic>
#include <cstring>
#include <limits>
#include <new>

namespace processing {

namespace audioMemory {
namespace {

constexpr std::uintptr_t page = 4096;
constexpr std::uintptr_t line = 64;
// Room to move the start to any cache line of the page, plus the stored raw pointer.
constexpr std::size_t slack = page + line + sizeof(void*);

std::atomic<unsigned> nextColour{0};

}  // namespace

float* allocate(std::uint64_t n) {
    if (n == 0) return nullptr;
    if (n > (std::numeric_limits<std::size_t>::max() - slack) / sizeof(float)) throw std::bad_alloc();
    char* raw = static_cast<char*>(::operator new(static_cast<std::size_t>(n) * sizeof(float) + slack));
    // Consecutive buffers get page offsets 23 lines apart (23 is prime to 64, so the 64
    // offsets of a page come round only every 64 buffers).
    std::uintptr_t colour = (std::uintptr_t{nextColour.fetch_add(1, std::memory_order_relaxed)} * 23) % (page / line);
    std::uintptr_t at = reinterpret_cast<std::uintptr_t>(raw) + sizeof(void*);
    std::uintptr_t wanted = colour * line;
    std::uintptr_t shift = (wanted - (at % page) + page) % page;
    char* start = raw + sizeof(void*) + shift;
    std::memcpy(start - sizeof(void*), &raw, sizeof(void*));
    return reinterpret_cast<float*>(start);
}

void release(float* buffer) noexcept {
    if (!buffer) return;
    char* raw;
    std::memcpy(&raw, reinterpret_cast<char*>(buffer) - sizeof(void*), sizeof(void*));
    ::operator delete(raw);
}

}  // namespace audioMemory

namespace {

/// Floats from the first channel's start to the second's within one block's storage: the channel
/// rounded up to a cache line, moved on by 1 KB when that would put the second channel at nearly the
/// same page offset as the first (stores to one would stall the loads of the other).
std::uint64_t channelStride(std::uint64_t n) {
    constexpr std::uint64_t line = 64, page = 4096, apart = 512;
    if (n > (std::numeric_limits<std::size_t>::max() / 4 - 2 * page) / sizeof(float)) throw std::bad_alloc();
    std::uint64_t bytes = (n * sizeof(float) + line - 1) / line * line;
    const std::uint64_t offset = bytes % page;
    if (offset < apart || offset > page - apart) bytes += 2 * apart;
    return bytes / sizeof(float);
}

}  // namespace

Frames::Frames() : wraps(false), channels{nullptr, nullptr}, length(0) {}

Frames::Frames(std::uint64_t n) : Frames() { allocate(n); }

Frames::Frames(float** buffers, std::uint64_t n) : wraps(true), channels{buffers[0], buffers[1]}, length(n) {}

Frames::Frames(const Frames& other) : Frames() {
    allocate(other.length);
    if (length) {
        std::memcpy(channels[0], other.channels[0], length * sizeof(float));
        std::memcpy(channels[1], other.channels[1], length * sizeof(float));
    }
}

Frames& Frames::operator=(const Frames& other) {
    if (this == &other) return *this;
    setLength(other.length);
    if (length) {
        std::memcpy(channels[0], other.channels[0], length * sizeof(float));
        std::memcpy(channels[1], other.channels[1], length * sizeof(float));
    }
    return *this;
}

Frames::~Frames() {
    if (!wraps) freeBuffers();
}

void Frames::freeBuffers() noexcept {
    // Both channels lie in one allocation, which starts with the first.
    audioMemory::release(channels[0]);
    channels[0] = channels[1] = nullptr;
    capacity = 0;
}

void Frames::rewrap(float* const* buffers, std::uint64_t n) {
    if (!wraps) throw "invalid_mem_alloc";
    channels[0] = buffers[0];
    channels[1] = buffers[1];
    length = n;
}

void Frames::allocate(std::uint64_t n) {
    if (wraps) throw "invalid_mem_alloc";
    if (n > 0) {
        // One allocation for both channels: the cache colouring's slack is paid once per block.
        // A failed allocation leaves the block as it was.
        const std::uint64_t stride = channelStride(n);
        float* storage = audioMemory::allocate(2 * stride);
        freeBuffers();
        channels[0] = storage;
        channels[1] = storage + stride;
        capacity = n;
    }
    length = n;
}

void Frames::resize(std::uint64_t n) {
    if (wraps) throw "invalid_mem_alloc";
    if (n == 0) {
        freeBuffers();
        length = 0;
        return;
    }
    if (channels[0] && n <= capacity) {
        length = n;
        return;
    }
    allocate(n);
}

void Frames::setLength(std::uint64_t n) {
    if (n != length) resize(n);
}

void Frames::copyFrom(const Frames& source, std::uint64_t n) {
    setLength(source.length);
    if (n > length) n = length;
    for (int c = 0; c < 2; ++c) {
        if (n) std::memcpy(channels[c], source.channels[c], n * sizeof(float));
        if (length > n) std::memset(channels[c] + n, 0, (length - n) * sizeof(float));
    }
}

void Frames::clear(std::uint64_t n) {
    if (n > length) n = length;
    if (!n) return;
    std::memset(channels[0], 0, n * sizeof(float));
    std::memset(channels[1], 0, n * sizeof(float));
}

void Frames::copyTo(float** dest, std::uint64_t n) const {
    if (n > length) n = length;
    if (!n) return;
    std::memcpy(dest[0], channels[0], n * sizeof(float));
    std::memcpy(dest[1], channels[1], n * sizeof(float));
}

}  // namespace processing
