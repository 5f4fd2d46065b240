// Counts heap allocations for test and benchmark programs that prove a path allocates nothing.
//
// A program counts once one of its translation units (and only one) places, at global scope,
//     TARSEL_COUNT_OPERATOR_NEW()    replaces operator new / delete: every allocation through them
//                                    is counted, under the sanitizers as well (they still see the
//                                    malloc and free beneath);
//     TARSEL_COUNT_MALLOC()          replaces malloc itself, which also catches what never passes
//                                    operator new. A sanitizer owns malloc, so there this defines
//                                    nothing and `mallocIsCounted` is false: tests skip themselves.
// Both may be used in one program; an operator new that ends in malloc is counted once.
// Replacement allocation functions may not be inline, which is why these are macros.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <utility>

namespace tarsel::com::testing {

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
#define TARSEL_ALLOCATION_COUNTER_SANITIZED 1
inline constexpr bool mallocIsCounted = false;
#else
#define TARSEL_ALLOCATION_COUNTER_SANITIZED 0
inline constexpr bool mallocIsCounted = true;
#endif

namespace allocationCounter {

inline std::atomic<long> everyThread{0};
inline thread_local bool counting = false;
inline thread_local long onThisThread = 0;
inline thread_local bool insideOperatorNew = false;

inline void record() noexcept {
    everyThread.fetch_add(1, std::memory_order_relaxed);
    if (counting) ++onThisThread;
}

/// Allocations on every thread since the program started (for benchmarks: take the difference).
inline long total() noexcept { return everyThread.load(std::memory_order_relaxed); }

/// The allocations `work` makes on the calling thread.
template <class Work>
long countOnThisThread(Work&& work) {
    onThisThread = 0;
    counting = true;
    std::forward<Work>(work)();
    counting = false;
    return onThisThread;
}

inline void* allocate(std::size_t size) noexcept {
    record();
    insideOperatorNew = true;
    void* p = std::malloc(size ? size : 1);
    insideOperatorNew = false;
    return p;
}

inline void* allocateOrThrow(std::size_t size) {
    if (void* p = allocate(size)) return p;
    throw std::bad_alloc();
}

inline void recordMalloc() noexcept {
    if (!insideOperatorNew) record();
}

}  // namespace allocationCounter
}  // namespace tarsel::com::testing

// The replacements pair malloc with free themselves, which the compiler cannot see.
#define TARSEL_COUNT_OPERATOR_NEW()                                                                      \
    _Pragma("GCC diagnostic ignored \"-Wmismatched-new-delete\"") void* operator new(std::size_t size) { \
        return ::tarsel::com::testing::allocationCounter::allocateOrThrow(size);                         \
    }                                                                                                    \
    void* operator new[](std::size_t size) {                                                             \
        return ::tarsel::com::testing::allocationCounter::allocateOrThrow(size);                         \
    }                                                                                                    \
    void* operator new(std::size_t size, const std::nothrow_t&) noexcept {                               \
        return ::tarsel::com::testing::allocationCounter::allocate(size);                                \
    }                                                                                                    \
    void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {                             \
        return ::tarsel::com::testing::allocationCounter::allocate(size);                                \
    }                                                                                                    \
    void operator delete(void* p) noexcept { std::free(p); }                                             \
    void operator delete[](void* p) noexcept { std::free(p); }                                           \
    void operator delete(void* p, std::size_t) noexcept { std::free(p); }                                \
    void operator delete[](void* p, std::size_t) noexcept { std::free(p); }                              \
    static_assert(true, "")

#if TARSEL_ALLOCATION_COUNTER_SANITIZED
#define TARSEL_COUNT_MALLOC() static_assert(true, "")
#else
#define TARSEL_COUNT_MALLOC()                                      \
    extern "C" void* __libc_malloc(std::size_t size);              \
    extern "C" void* malloc(std::size_t size) noexcept {           \
        ::tarsel::com::testing::allocationCounter::recordMalloc(); \
        return __libc_malloc(size);                                \
    }                                                              \
    static_assert(true, "")
#endif
