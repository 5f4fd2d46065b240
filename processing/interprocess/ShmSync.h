// Synchronisation inside shared memory: atomic access to the 32-bit words of a shared block,
// futex waits on them, and the locks that live in the blocks. Every wait is bounded, and a lock
// whose holder process has died is taken over instead of being waited for.
//
// The words are plain little-endian 32-bit fields of the shared formats; the formats keep each
// at a multiple of 4 bytes from a page-aligned mapping, which std::atomic_ref needs.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace gwl::processing::interprocess::shm {

using Clock = std::chrono::steady_clock;

template <class T>
std::atomic_ref<T> atom(T& word) {
    return std::atomic_ref<T>(word);
}

template <class T>
T loadAcquire(T& word) {
    return std::atomic_ref<T>(word).load(std::memory_order_acquire);
}

template <class T>
void storeRelease(T& word, T value) {
    std::atomic_ref<T>(word).store(value, std::memory_order_release);
}

/// One step of a busy wait: tells the core that this is a spin, without giving the core away (a
/// real-time thread that yields gives way to nobody below its priority, and costs a system call).
inline void spinPause() noexcept {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

/// Sleeps while `word` holds `expected`, at most `timeout`; returns early when woken, when the
/// word differs, or on a signal. The futex is shared, so another process can wake it.
void futexWait(std::int32_t& word, std::int32_t expected, std::chrono::microseconds timeout);
/// Wakes every thread of any process that sleeps on `word`.
void futexWakeAll(std::int32_t& word);

/// This process's id as the shared formats store it.
std::uint32_t currentPid();
/// True when a process with that id exists (a zombie counts as existing until it is reaped).
/// 0 and ids beyond the platform's range give false.
bool processAlive(std::uint32_t pid);

/// The 32 bytes that the shared formats reserve for one lock. All zero is the unlocked state.
struct LockBytes {
    std::uint32_t words[8];
};
static_assert(sizeof(LockBytes) == 32);

/// The exclusive lock of a session channel: word 0 is the pid of the holding process (0 free),
/// word 2 the number of threads asleep on word 0 (a waiter spins briefly, then sleeps on a futex
/// until the holder lets go). Not recursive: a second thread of the holding process waits like
/// any other.
/// Waits until `deadline`; a holder that has died is replaced by the caller. False on time-out.
bool lockExclusive(LockBytes& lock, Clock::time_point deadline);
/// Releases a lock taken by this process (a lock that another process took over stays as it is).
void unlockExclusive(LockBytes& lock);
/// True while some process holds the lock.
bool isLocked(LockBytes& lock);

/// A 32-bit spin-lock word (0 free, 1 held) whose holder's pid is kept in `owner`, a word of the
/// same block. Waits until `deadline`; a holder that has died is replaced. False on time-out.
bool lockSpinWord(std::uint32_t& word, std::uint32_t& owner, Clock::time_point deadline);
void unlockSpinWord(std::uint32_t& word, std::uint32_t& owner);

/// The reader/writer lock of a stream, in the layout of boost's spin-based upgradable mutex:
/// word 0 the control word (bit 0 exclusive owner, bit 1 upgradable owner, bits 2 and up the
/// number of sharing owners), word 1 the spin-lock word that guards it.
///
/// Readers run on the audio thread: they try a bounded number of times, never sleep and never
/// yield.
bool tryLockSharable(LockBytes& lock, int attempts = 256);
void unlockSharable(LockBytes& lock);
/// The writer waits until `deadline`. A reader holds the lock only for the copy of one block, so
/// sharing owners still present at the deadline are taken as processes that died while reading
/// and are cleared; the exclusive lock is then taken. So the writer always gets the lock, at the
/// latest shortly after the deadline.
void lockStreamExclusive(LockBytes& lock, Clock::time_point deadline);
void unlockStreamExclusive(LockBytes& lock);

}  // namespace gwl::processing::interprocess::shm
