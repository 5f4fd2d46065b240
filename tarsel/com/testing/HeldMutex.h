// A mutex held by another thread for as long as the holder lives: the lock tests wait on it.
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace tarsel::com::testing {

/// Holds `m` on a thread of its own from construction (which returns once it is held) until
/// destruction.
template <class Mutex>
class HeldMutex {
public:
    explicit HeldMutex(Mutex& m)
        : thread([this, &m] {
              std::lock_guard<Mutex> hold(m);
              held = true;
              while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }) {
        while (!held) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~HeldMutex() {
        release = true;
        thread.join();
    }
    HeldMutex(const HeldMutex&) = delete;
    HeldMutex& operator=(const HeldMutex&) = delete;

private:
    std::atomic<bool> held{false}, release{false};
    std::thread thread;
};

}  // namespace tarsel::com::testing
