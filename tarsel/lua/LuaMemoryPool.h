// The memory of one Lua state. Lua allocates whenever a script makes a table or a string, also
// inside the audio callback; those requests are served from free lists of size classes carved out
// of chunks the pool keeps, so after warm-up a script that allocates per block does not reach the
// system allocator. A state is entered by one thread at a time, so the pool takes no lock.
//
// Blocks up to 1024 bytes come in classes of 16 bytes, blocks up to 64 KiB in powers of two;
// larger blocks go to the system allocator. Freed blocks return to their class and are released
// only with the pool. The pool refuses to grow beyond its limit: Lua then raises "not enough
// memory" in the script instead of the process running out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarsel::lua {

class LuaMemoryPool {
public:
    /// A pool that holds at most `limitBytes` (headers included) and starts with one chunk.
    explicit LuaMemoryPool(std::size_t limitBytes);
    ~LuaMemoryPool();
    LuaMemoryPool(const LuaMemoryPool&) = delete;
    LuaMemoryPool& operator=(const LuaMemoryPool&) = delete;

    /// The allocation function of Lua (`lua_Alloc`); `ud` is the pool.
    static void* luaAlloc(void* ud, void* ptr, std::size_t osize, std::size_t nsize) noexcept;

    /// Bytes handed out, headers included.
    std::size_t bytesInUse() const { return inUse; }
    /// Requests that reached the system allocator (chunks and large blocks) since creation.
    std::uint64_t systemAllocations() const { return systemCalls; }

private:
    struct FreeBlock {
        FreeBlock* next;
    };

    void* allocate(std::size_t size) noexcept;
    void release(void* block) noexcept;
    void* reallocate(void* block, std::size_t oldSize, std::size_t newSize) noexcept;
    char* carve(std::size_t bytes) noexcept;

    static constexpr std::size_t smallClasses = 64;  // 16 .. 1024 bytes
    static constexpr std::size_t powerClasses = 6;   // 2, 4, 8, 16, 32, 64 KiB
    static constexpr std::size_t classCount = smallClasses + powerClasses;
    static constexpr std::size_t chunkBytes = std::size_t{256} * 1024;

    std::size_t limit;
    std::size_t inUse = 0;
    std::uint64_t systemCalls = 0;
    FreeBlock* freeLists[classCount] = {};
    char* cursor = nullptr;
    char* chunkEnd = nullptr;
    std::vector<char*> chunks;
};

}  // namespace tarsel::lua
