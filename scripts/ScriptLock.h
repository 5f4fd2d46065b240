// The script lock: recursive (a thread that holds it may take it again) and timed, and free once
// every taking has been released, on whichever thread a release happens. A lock handle may end on
// another thread than the one that took it (a deferred text, a timer), which the standard
// recursive mutexes do not allow.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace gwl::scripts {

class ScriptLock {
public:
    ScriptLock() = default;
    ScriptLock(const ScriptLock&) = delete;
    ScriptLock& operator=(const ScriptLock&) = delete;

    /// Takes it when it is free or held by the calling thread.
    bool try_lock();
    /// The same, waiting until `deadline` at most.
    bool try_lock_until(std::chrono::steady_clock::time_point deadline);
    /// Releases one taking; any thread may.
    void unlock();
    /// Whether any thread holds it.
    bool isHeld();

private:
    bool takeLocked();  // with `guard` held

    std::mutex guard;
    std::condition_variable freed;
    std::thread::id owner;  // guarded by `guard`
    long count = 0;         // guarded by `guard`
};

}  // namespace gwl::scripts
