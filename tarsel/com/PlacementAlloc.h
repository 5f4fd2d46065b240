// Lays typed fields out one after another in a fixed range of memory, without gaps and without
// alignment padding, so that every process that places the same sequence of fields over the same
// shared block finds them at the same offsets. Nothing is initialised and nothing is released:
// a range is laid out once.
#pragma once

#include <cstdint>
#include <type_traits>

#include "tarsel/com/Exception.h"

namespace tarsel::com {

/// The carving cursor: the next free address and the bytes left behind it.
struct PointerIterator {
    std::uint8_t* next = nullptr;
    std::uint64_t left = 0;
};

class PlacementAlloc {
public:
    PlacementAlloc(void* start, std::uint64_t length) : cursor{static_cast<std::uint8_t*>(start), length} {}
    explicit PlacementAlloc(const PointerIterator& from) : cursor(from) {}

    /// Room for n consecutive values of T at the cursor; the cursor moves on by n * sizeof(T).
    /// T must be a plain layout type whose size is the size the shared format gives it.
    /// Throws IllegalStateException "PointerIterator==NULL" without a range and "PlacementAlloc
    /// out of bounds." when fewer bytes are left than the values need. A field whose address does
    /// not suit T's alignment is refused too ("PlacementAlloc misaligned field."): the formats
    /// keep every word at a multiple of 4 from a page-aligned start, so only a broken layout gets
    /// there, and a misaligned word could not be used atomically.
    template <class T>
    T* alloc(std::uint64_t n = 1) {
        static_assert(std::is_trivially_copyable_v<T>, "only plain layout types are placed in shared memory");
        if (cursor.next == nullptr) TARSEL_THROW(exceptions::IllegalStateException, "PointerIterator==NULL");
        if (n > cursor.left / sizeof(T))
            TARSEL_THROW(exceptions::IllegalStateException, "PlacementAlloc out of bounds.");
        if (reinterpret_cast<std::uintptr_t>(cursor.next) % alignof(T) != 0) {
            TARSEL_THROW(exceptions::IllegalStateException, "PlacementAlloc misaligned field.");
        }
        T* placed = reinterpret_cast<T*>(cursor.next);
        cursor.next += n * sizeof(T);
        cursor.left -= n * sizeof(T);
        return placed;
    }

    const PointerIterator& position() const { return cursor; }

private:
    PointerIterator cursor;
};

}  // namespace tarsel::com
