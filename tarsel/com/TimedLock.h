// The guarded lock: every mutex that another thread may hold for long is taken through it, so a
// wait for it ends at a deadline with a deadlock exception instead of hanging the caller.
#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <type_traits>

#include "tarsel/com/Exception.h"

namespace tarsel::com {

namespace testing {
struct LockTimeouts;
}  // namespace testing

/// What a lock that was not had in time throws is the site's failure policy: a type with
///     [[noreturn]] static void fail(const char* file, int line);
/// passed by value. The in-house library knows only its own family; a layer above with an
/// exception family of its own adds its policy in a namespace of its own.
struct InHouseDeadlock {
    /// Throws tarsel::com::DeadLockException "deadlock exception" with the site.
    [[noreturn]] static void fail(const char* file, int line);
};

namespace LockFailure {
/// The in-house family (the 30 s sites).
inline constexpr InHouseDeadlock InHouse{};
}  // namespace LockFailure

namespace lockTimeouts {
/// Time-outs of the guarded-lock sites.
constexpr std::chrono::microseconds oneSecond{1'000'000};
constexpr std::chrono::microseconds tenSeconds{10'000'000};
constexpr std::chrono::microseconds thirtySeconds{30'000'000};
constexpr std::chrono::microseconds twoMinutes{120'000'000};

/// The time-out a site whose own is `site` waits. The plug-in always waits a site's own; the test
/// rigs (tarsel/com/testing/LockTimeouts.h) shorten every site's, so that no test waits 30 s
/// for a deadlock.
class Effective {
public:
    static std::chrono::microseconds of(std::chrono::microseconds site) {
        const long long forced = shortened.load(std::memory_order_relaxed);
        return forced > 0 ? std::chrono::microseconds(forced) : site;
    }

private:
    friend struct testing::LockTimeouts;
    static inline std::atomic<long long> shortened{0};  // microseconds; 0: every site its own
};
}  // namespace lockTimeouts

/// Throws what the policy throws for a lock not had in time at the site.
template <class FailurePolicy>
[[noreturn]] void throwDeadlock(FailurePolicy, const char* file, int line) {
    FailurePolicy::fail(file, line);
}

/// A scoped guarded lock over any timed mutex (std::timed_mutex, std::recursive_timed_mutex, the
/// boost ones, or a semaphore-like lock that another thread may release).
template <class Mutex>
class TimedLock {
public:
    template <class FailurePolicy>
    TimedLock(Mutex& mutex, std::chrono::microseconds timeout, FailurePolicy, const char* file, int line)
        : mutex(mutex) {
        if (mutex.try_lock()) return;  // the uncontended path reads no clock
        timeout = lockTimeouts::Effective::of(timeout);
        // An absolute deadline on the steady clock: an early wake-up keeps the same deadline.
        auto deadline = std::chrono::steady_clock::now() + timeout;
        if (!waitUntil(deadline)) FailurePolicy::fail(file, line);
    }
    ~TimedLock() { mutex.unlock(); }

    TimedLock(const TimedLock&) = delete;
    TimedLock& operator=(const TimedLock&) = delete;

private:
    bool waitUntil(std::chrono::steady_clock::time_point deadline) {
#if defined(__SANITIZE_THREAD__)
        // ThreadSanitizer does not see the clock-based lock that timed mutexes use for steady
        // deadlines and then reports false lock errors; under it, poll with plain try_lock.
        while (!mutex.try_lock()) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        return true;
#else
        return mutex.try_lock_until(deadline);
#endif
    }

    Mutex& mutex;
};

}  // namespace tarsel::com

/// Declares a guarded lock named `name` on `mutex` with the calling site's file and line;
/// `failure` is the failure policy (LockFailure::InHouse, or a higher layer's own).
#define TARSEL_TIMED_LOCK(name, mutex, timeout, failure)                                                             \
    ::tarsel::com::TimedLock<std::remove_reference_t<decltype(mutex)>> name((mutex), (timeout), (failure), __FILE__, \
                                                                            __LINE__)
