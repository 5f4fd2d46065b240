#include "processing/interprocess/ShmSync.h"

#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <thread>

namespace gwl::processing::interprocess::shm {

namespace {

/// One step of a bounded wait: spin a little, then give up the time slice, then nap briefly.
class Backoff {
public:
    void pause() {
        ++rounds;
        if (rounds < 64) {
            spinPause();
            return;
        }
        if (rounds < 2000) {
            sched_yield();
            return;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    /// True while the first few rounds spin.
    bool spinning() const { return rounds < 64; }
    /// True once spinning is over and then every 2 ms: time to look at the holder again. Time
    /// based, so that a loaded machine, where every yield lasts long, still looks soon.
    bool timeToCheck() {
        if (rounds < 64) return false;
        const auto now = Clock::now();
        if (now < nextCheck) return false;
        nextCheck = now + std::chrono::milliseconds(2);
        return true;
    }

private:
    unsigned rounds = 0;
    Clock::time_point nextCheck{};
};

constexpr std::uint32_t exclusiveBit = 1;
constexpr std::uint32_t upgradableBit = 2;
constexpr std::uint32_t sharingUnit = 4;

bool takeGuardWord(std::uint32_t& word, int attempts) {
    for (int i = 0; i < attempts; ++i) {
        std::uint32_t expected = 0;
        if (atom(word).compare_exchange_weak(expected, 1, std::memory_order_acquire, std::memory_order_relaxed)) {
            return true;
        }
        // Held for a few instructions: spun for, not yielded for (readers are audio threads).
        spinPause();
    }
    return false;
}

void releaseGuardWord(std::uint32_t& word) { atom(word).store(0, std::memory_order_release); }

}  // namespace

void futexWait(std::int32_t& word, std::int32_t expected, std::chrono::microseconds timeout) {
    if (timeout.count() <= 0) return;
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(timeout.count() / 1'000'000);
    ts.tv_nsec = static_cast<long>((timeout.count() % 1'000'000) * 1000);
    syscall(SYS_futex, &word, FUTEX_WAIT, expected, &ts, nullptr, 0);
}

void futexWakeAll(std::int32_t& word) { syscall(SYS_futex, &word, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0); }

namespace {
// getpid is a system call on every use; the pid is kept, and a child made by fork learns its own.
std::atomic<std::uint32_t> cachedPid{0};
void forgetPid() { cachedPid.store(0, std::memory_order_relaxed); }
}  // namespace

std::uint32_t currentPid() {
    std::uint32_t pid = cachedPid.load(std::memory_order_relaxed);
    if (pid != 0) return pid;
    static const int registered = pthread_atfork(nullptr, nullptr, forgetPid);
    (void)registered;
    pid = static_cast<std::uint32_t>(getpid());
    cachedPid.store(pid, std::memory_order_relaxed);
    return pid;
}

bool processAlive(std::uint32_t pid) {
    if (pid == 0 || pid > static_cast<std::uint32_t>(INT_MAX)) return false;
    if (kill(static_cast<pid_t>(pid), 0) == 0) return true;
    return errno == EPERM;
}

namespace {

// Word 2 of an exclusive lock counts the threads asleep on its holder word.
std::int32_t& holderFutex(LockBytes& lock) { return reinterpret_cast<std::int32_t&>(lock.words[0]); }

/// Sleeps while `holder` holds the lock: until it lets go (it wakes the sleepers), the deadline,
/// or 2 ms, after which a holder that died is looked at again. A waiter never spins with
/// sched_yield: an audio thread at real-time priority would keep the holder from its core.
void sleepWhileHeld(LockBytes& lock, std::uint32_t holder, Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
    const auto timeout = std::min<std::chrono::microseconds>(left, std::chrono::milliseconds(2));
    if (timeout.count() <= 0) return;
    auto sleepers = atom(lock.words[2]);
    sleepers.fetch_add(1, std::memory_order_seq_cst);
    futexWait(holderFutex(lock), static_cast<std::int32_t>(holder), timeout);
    sleepers.fetch_sub(1, std::memory_order_seq_cst);
}

}  // namespace

bool lockExclusive(LockBytes& lock, Clock::time_point deadline) {
    const std::uint32_t me = currentPid();
    std::uint32_t& holderWord = lock.words[0];
    Backoff backoff;
    for (;;) {
        std::uint32_t holder = 0;
        if (atom(holderWord)
                .compare_exchange_strong(holder, me, std::memory_order_acquire, std::memory_order_relaxed)) {
            return true;
        }
        if (backoff.timeToCheck() && !processAlive(holder)) {
            // The holder died holding the lock (or the word holds no process at all): take it over.
            if (atom(holderWord)
                    .compare_exchange_strong(holder, me, std::memory_order_acquire, std::memory_order_relaxed)) {
                atom(lock.words[1]).fetch_add(1, std::memory_order_relaxed);
                return true;
            }
            continue;
        }
        if (Clock::now() >= deadline) {
            holder = 0;
            // A last look before giving up.
            return atom(holderWord)
                .compare_exchange_strong(holder, me, std::memory_order_acquire, std::memory_order_relaxed);
        }
        if (backoff.spinning()) {
            backoff.pause();
            continue;
        }
        sleepWhileHeld(lock, holder, deadline);
    }
}

void unlockExclusive(LockBytes& lock) {
    std::uint32_t me = currentPid();
    if (!atom(lock.words[0]).compare_exchange_strong(me, 0, std::memory_order_release, std::memory_order_relaxed))
        return;
    // Ordered against a sleeper's count before its look at the holder word: either it sees the
    // lock free, or this sees it counted and wakes it.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (atom(lock.words[2]).load(std::memory_order_relaxed) != 0) futexWakeAll(holderFutex(lock));
}

bool isLocked(LockBytes& lock) { return atom(lock.words[0]).load(std::memory_order_acquire) != 0; }

bool lockSpinWord(std::uint32_t& word, std::uint32_t& owner, Clock::time_point deadline) {
    const std::uint32_t me = currentPid();
    Backoff backoff;
    for (;;) {
        std::uint32_t expected = 0;
        if (atom(word).compare_exchange_strong(expected, 1, std::memory_order_acquire, std::memory_order_relaxed)) {
            atom(owner).store(me, std::memory_order_relaxed);
            return true;
        }
        if (backoff.timeToCheck()) {
            std::uint32_t holder = atom(owner).load(std::memory_order_acquire);
            // An unknown holder (0) is one that has not written its pid yet: wait for it.
            if (holder != 0 && !processAlive(holder) &&
                atom(owner).compare_exchange_strong(holder, me, std::memory_order_acq_rel, std::memory_order_relaxed)) {
                atom(word).store(1, std::memory_order_release);
                return true;
            }
        }
        if (Clock::now() >= deadline) return false;
        backoff.pause();
    }
}

void unlockSpinWord(std::uint32_t& word, std::uint32_t& owner) {
    atom(owner).store(0, std::memory_order_relaxed);
    atom(word).store(0, std::memory_order_release);
}

bool tryLockSharable(LockBytes& lock, int attempts) {
    std::uint32_t& control = lock.words[0];
    std::uint32_t& guard = lock.words[1];
    for (int i = 0; i < attempts; ++i) {
        if (!takeGuardWord(guard, 64)) continue;
        const std::uint32_t value = atom(control).load(std::memory_order_relaxed);
        const bool free = (value & exclusiveBit) == 0 && value <= UINT32_MAX - sharingUnit;
        if (free) atom(control).store(value + sharingUnit, std::memory_order_relaxed);
        releaseGuardWord(guard);
        if (free) return true;
        spinPause();
    }
    return false;
}

void unlockSharable(LockBytes& lock) {
    std::uint32_t& control = lock.words[0];
    std::uint32_t& guard = lock.words[1];
    // The guard is held for a few instructions; should its holder have died there, the count is
    // lowered anyway.
    const bool guarded = takeGuardWord(guard, 100000);
    const std::uint32_t value = atom(control).load(std::memory_order_relaxed);
    if (value >= sharingUnit) atom(control).store(value - sharingUnit, std::memory_order_relaxed);
    if (guarded)
        releaseGuardWord(guard);
    else
        atom(guard).store(0, std::memory_order_release);
}

void lockStreamExclusive(LockBytes& lock, Clock::time_point deadline) {
    std::uint32_t& control = lock.words[0];
    std::uint32_t& guard = lock.words[1];
    Backoff backoff;
    for (;;) {
        const bool late = Clock::now() >= deadline;
        if (takeGuardWord(guard, 64)) {
            const std::uint32_t value = atom(control).load(std::memory_order_relaxed);
            if (value == 0 || late) {
                // At the deadline every other owner is taken as gone.
                atom(control).store(exclusiveBit, std::memory_order_relaxed);
                releaseGuardWord(guard);
                return;
            }
            releaseGuardWord(guard);
        } else if (late) {
            // The guard word is held only for a few instructions: its holder died there.
            atom(guard).store(0, std::memory_order_release);
            atom(control).store(0, std::memory_order_relaxed);
        }
        backoff.pause();
    }
}

void unlockStreamExclusive(LockBytes& lock) {
    std::uint32_t& control = lock.words[0];
    std::uint32_t& guard = lock.words[1];
    const bool guarded = takeGuardWord(guard, 100000);
    atom(control).fetch_and(~(exclusiveBit | upgradableBit), std::memory_order_release);
    if (guarded)
        releaseGuardWord(guard);
    else
        atom(guard).store(0, std::memory_order_release);
}

}  // namespace gwl::processing::interprocess::shm
