// The lock that keeps processing and editing apart. Unlike a mutex it may be released by a
// thread other than the one that took it: an edit session is closed by whichever thread lets go
// of it last. Taking it when it is free costs one atomic exchange, so the audio thread never
// enters the kernel unless an edit holds it.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace processing {

class ProcessingMutex {
public:
    bool try_lock() {
        bool expected = false;
        return held.compare_exchange_strong(expected, true, std::memory_order_seq_cst);
    }
    void lock() { waitUntil(nullptr); }
    template <class Clock, class Duration>
    bool try_lock_until(const std::chrono::time_point<Clock, Duration>& deadline) {
        auto steady = std::chrono::steady_clock::now() + (deadline - Clock::now());
        return waitUntil(&steady);
    }
    template <class Rep, class Period>
    bool try_lock_for(const std::chrono::duration<Rep, Period>& timeout) {
        auto steady = std::chrono::steady_clock::now() + timeout;
        return waitUntil(&steady);
    }
    void unlock();
    bool isHeld() const { return held.load(); }

private:
    bool waitUntil(const std::chrono::steady_clock::time_point* deadline);

    std::atomic<bool> held{false};
    std::atomic<int> waiters{0};
    std::mutex gate;
    std::condition_variable wake;
};

}  // namespace processing
