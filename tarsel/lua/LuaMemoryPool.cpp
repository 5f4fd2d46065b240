#include "tarsel/lua/LuaMemoryPool.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

namespace tarsel::lua {

namespace {

constexpr std::size_t headerBytes = 16;  // keeps the payload 16-byte aligned
constexpr std::uint32_t largeClass = 0xFFFFFFFFu;

struct Header {
    std::uint32_t sizeClass;
    std::uint32_t unused;
    std::uint64_t bytes;  // the block's whole size, header included
};
static_assert(sizeof(Header) == headerBytes);

Header* headerOf(void* payload) { return reinterpret_cast<Header*>(static_cast<char*>(payload) - headerBytes); }

}  // namespace

LuaMemoryPool::LuaMemoryPool(std::size_t limitBytes) : limit(limitBytes) {
    // Room for the chunk list up to the limit, so that growing never reallocates it.
    chunks.reserve(limitBytes / chunkBytes + 1);
    carve(0);
}

LuaMemoryPool::~LuaMemoryPool() {
    for (char* chunk : chunks) std::free(chunk);
}

char* LuaMemoryPool::carve(std::size_t bytes) noexcept {
    if (cursor && static_cast<std::size_t>(chunkEnd - cursor) >= bytes) {
        char* block = cursor;
        cursor += bytes;
        return block;
    }
    if (chunks.size() == chunks.capacity()) return nullptr;
    // The rest of the old chunk is left unused: blocks are small next to a chunk.
    auto* chunk = static_cast<char*>(std::aligned_alloc(headerBytes, chunkBytes));
    ++systemCalls;
    if (!chunk) return nullptr;
    chunks.push_back(chunk);
    cursor = chunk + bytes;
    chunkEnd = chunk + chunkBytes;
    return chunk;
}

void* LuaMemoryPool::allocate(std::size_t size) noexcept {
    const std::size_t total = size + headerBytes;
    std::uint32_t sizeClass;
    std::size_t classBytes;
    if (total <= smallClasses * 16) {
        sizeClass = static_cast<std::uint32_t>((total + 15) / 16 - 1);
        classBytes = (std::size_t{sizeClass} + 1) * 16;
    } else if (total <= (std::size_t{1} << (10 + powerClasses))) {
        classBytes = std::bit_ceil(total);
        sizeClass = static_cast<std::uint32_t>(smallClasses + std::countr_zero(classBytes) - 11);
    } else {
        sizeClass = largeClass;
        classBytes = total;
    }
    if (inUse + classBytes > limit) return nullptr;

    char* block = nullptr;
    if (sizeClass == largeClass) {
        block =
            static_cast<char*>(std::aligned_alloc(headerBytes, (classBytes + headerBytes - 1) & ~(headerBytes - 1)));
        ++systemCalls;
    } else if (FreeBlock* free = freeLists[sizeClass]) {
        freeLists[sizeClass] = free->next;
        block = reinterpret_cast<char*>(free);
    } else {
        block = carve(classBytes);
    }
    if (!block) return nullptr;
    auto* header = reinterpret_cast<Header*>(block);
    header->sizeClass = sizeClass;
    header->bytes = classBytes;
    inUse += classBytes;
    return block + headerBytes;
}

void LuaMemoryPool::release(void* payload) noexcept {
    Header* header = headerOf(payload);
    inUse -= header->bytes;
    if (header->sizeClass == largeClass) {
        std::free(header);
        return;
    }
    auto* free = reinterpret_cast<FreeBlock*>(header);
    free->next = freeLists[header->sizeClass];
    freeLists[header->sizeClass] = free;
}

void* LuaMemoryPool::reallocate(void* payload, std::size_t oldSize, std::size_t newSize) noexcept {
    Header* header = headerOf(payload);
    const std::size_t capacity = header->bytes - headerBytes;
    // A block that already fits and is not far too big stays where it is.
    if (newSize <= capacity && (newSize + headerBytes) * 2 > capacity) return payload;
    void* moved = allocate(newSize);
    if (!moved) {
        // Lua relies on a shrink never failing: the block keeps its size (its header knows it).
        return newSize <= capacity ? payload : nullptr;
    }
    std::memcpy(moved, payload, std::min({oldSize, newSize, capacity}));
    release(payload);
    return moved;
}

void* LuaMemoryPool::luaAlloc(void* ud, void* ptr, std::size_t osize, std::size_t nsize) noexcept {
    auto* pool = static_cast<LuaMemoryPool*>(ud);
    if (nsize == 0) {
        if (ptr) pool->release(ptr);
        return nullptr;
    }
    if (!ptr) return pool->allocate(nsize);
    return pool->reallocate(ptr, osize, nsize);
}

}  // namespace tarsel::lua
