/*
 * Collects written bytes in one heap block that is itself the stream's put area. Single characters
 * arrive through overflow and runs through xsputn; both call grow when space is short, which moves
 * the bytes to a larger block. The put pointers have to match storage and room, so code that
 * replaces the block calls setp again.
 */
#include "processing/ChunkBuffer.h"

#include <climits>
#include <cstring>
#include <limits>
#include <new>

namespace gwl::processing {

void ChunkBuffer::release() noexcept {
    setp(nullptr, nullptr);
    storage.reset();
    room = 0;
}

void ChunkBuffer::advance(std::size_t count) noexcept {
    while (count > 0) {
        const int step = count > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(count);
        pbump(step);
        count -= static_cast<std::size_t>(step);
    }
}

void ChunkBuffer::grow(std::size_t needed) {
    constexpr std::size_t first = 4096;
    std::size_t next = room < first ? first : room;
    while (next < needed) {
        // Doubling past this point would wrap around; otherwise a room of 4096 asked for 10000
        // goes to 8192, then 16384.
        if (next > std::numeric_limits<std::size_t>::max() / 2) throw std::bad_alloc();
        next *= 2;
    }
    if (next == room) return;
    const std::size_t used = size();
    // Not zeroed: every byte up to the write position is written before it is read.
    auto bigger = std::make_unique_for_overwrite<char[]>(next);
    if (used > 0) std::memcpy(bigger.get(), storage.get(), used);
    storage = std::move(bigger);
    room = next;
    setp(storage.get(), storage.get() + room);
    // setp put the write position back at the start; without this step the kept bytes would be
    // overwritten.
    advance(used);
}

ChunkBuffer::int_type ChunkBuffer::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    if (pptr() == epptr()) grow(size() + 1);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

std::streamsize ChunkBuffer::xsputn(const char* bytes, std::streamsize count) {
    if (count <= 0) return 0;
    const auto n = static_cast<std::size_t>(count);
    if (static_cast<std::size_t>(epptr() - pptr()) < n) grow(size() + n);
    std::memcpy(pptr(), bytes, n);
    advance(n);
    return count;
}

}  // namespace gwl::processing
