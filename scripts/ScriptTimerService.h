// The thread on which the script timers of one instance tick. Each instance's controller has one
// of its own: a tick that runs long (or never ends) holds the timers of its own instance only,
// never another instance's timers, nor the graph tasks and inertia of the shared timer service.
// Closing an instance shuts its service down before the plug-in object goes: every timer stops,
// no tick starts any more, and the thread is joined, or let go when a tick does not end in time
// (it then holds only what it keeps alive itself).
//
// A timer is a tick function with the life of its owner: the service keeps the owner weakly, and
// a timer whose owner has gone stops at its next expiry. Starts and stops may come from any
// thread, a tick included; a start of a running timer starts it anew one interval later.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace gwl::scripts {

class ScriptTimerService : public std::enable_shared_from_this<ScriptTimerService> {
public:
    using Clock = std::chrono::steady_clock;
    using Tick = std::function<void()>;

    static std::shared_ptr<ScriptTimerService> create();
    ~ScriptTimerService();
    ScriptTimerService(const ScriptTimerService&) = delete;
    ScriptTimerService& operator=(const ScriptTimerService&) = delete;

    /// A new timer's identity.
    std::uint64_t add(Tick tick, std::weak_ptr<void> owner, std::int32_t intervalMs, std::int32_t repetitions);
    /// Arms the timer: the first tick one interval from now; repetitions 0 and 1 give one tick, N
    /// gives N, a negative count ticks until stopped. False after shutDown.
    bool start(std::uint64_t id);
    void stop(std::uint64_t id);
    /// Forgets the timer (its owner goes).
    void remove(std::uint64_t id);
    bool isRunning(std::uint64_t id);
    /// Ticks since the last start.
    std::uint64_t ticksOf(std::uint64_t id);

    /// Stops every timer and refuses new starts; waits up to `bound` for a running tick to end.
    /// True when the thread has ended (or never ran). Called on the service's own thread (a tick
    /// that closes the instance), it lets the thread end after that tick.
    bool shutDown(std::chrono::milliseconds bound);
    bool isShutDown();

private:
    struct Timer {
        Tick tick;
        std::weak_ptr<void> owner;
        std::chrono::milliseconds interval{0};
        std::int32_t repetitions = 1;
        bool running = false;
        std::uint64_t ticks = 0;
        Clock::time_point due{};
        /// Bumped by each start and stop, so that a tick in progress does not re-arm a timer that
        /// was stopped or started anew meanwhile.
        std::uint64_t generation = 0;
    };

    ScriptTimerService() = default;
    void run();
    void ensureThread();  // under the lock

    std::mutex lock;
    std::condition_variable changed;
    std::map<std::uint64_t, Timer> timers;  // guarded by lock
    std::uint64_t nextId = 1;               // guarded by lock
    bool closing = false;                   // guarded by lock
    bool ended = false;                     // guarded by lock
    std::thread thread;                     // guarded by lock
    std::thread::id threadId;               // guarded by lock
};

}  // namespace gwl::scripts
