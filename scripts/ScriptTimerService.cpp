#include "scripts/ScriptTimerService.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <utility>

namespace gwl::scripts {

namespace {
/// A timer of 0 ms would tick without a pause and starve every other timer of its instance.
constexpr std::chrono::milliseconds shortestInterval{1};
}  // namespace

std::shared_ptr<ScriptTimerService> ScriptTimerService::create() {
    return std::shared_ptr<ScriptTimerService>(new ScriptTimerService());
}

ScriptTimerService::~ScriptTimerService() {
    // Only reached once the thread has let go of the service (it holds it while it runs).
    if (thread.joinable()) thread.detach();
}

std::uint64_t ScriptTimerService::add(Tick tick, std::weak_ptr<void> owner, std::int32_t intervalMs,
                                      std::int32_t repetitions) {
    Timer timer;
    timer.tick = std::move(tick);
    timer.owner = std::move(owner);
    timer.interval = std::max(shortestInterval, std::chrono::milliseconds(intervalMs));
    timer.repetitions = repetitions;
    std::lock_guard guard(lock);
    const std::uint64_t id = nextId++;
    timers.emplace(id, std::move(timer));
    return id;
}

void ScriptTimerService::ensureThread() {
    if (thread.joinable() || ended) return;
    thread = std::thread([self = shared_from_this()] { self->run(); });
    threadId = thread.get_id();
}

bool ScriptTimerService::start(std::uint64_t id) {
    std::lock_guard guard(lock);
    if (closing) return false;
    const auto it = timers.find(id);
    if (it == timers.end()) return false;
    Timer& timer = it->second;
    timer.running = true;
    timer.ticks = 0;
    ++timer.generation;
    timer.due = Clock::now() + timer.interval;
    ensureThread();
    changed.notify_all();
    return true;
}

void ScriptTimerService::stop(std::uint64_t id) {
    std::lock_guard guard(lock);
    const auto it = timers.find(id);
    if (it == timers.end()) return;
    it->second.running = false;
    ++it->second.generation;
    changed.notify_all();
}

void ScriptTimerService::remove(std::uint64_t id) {
    Tick dropped;  // released after the lock: it may hold what holds the owner
    std::lock_guard guard(lock);
    const auto it = timers.find(id);
    if (it == timers.end()) return;
    dropped = std::move(it->second.tick);
    timers.erase(it);
}

bool ScriptTimerService::isRunning(std::uint64_t id) {
    std::lock_guard guard(lock);
    const auto it = timers.find(id);
    return it != timers.end() && it->second.running;
}

std::uint64_t ScriptTimerService::ticksOf(std::uint64_t id) {
    std::lock_guard guard(lock);
    const auto it = timers.find(id);
    return it == timers.end() ? 0 : it->second.ticks;
}

void ScriptTimerService::run() {
    std::unique_lock guard(lock);
    while (!closing) {
        auto next = timers.end();
        for (auto it = timers.begin(); it != timers.end(); ++it)
            if (it->second.running && (next == timers.end() || it->second.due < next->second.due)) next = it;
        if (next == timers.end()) {
            changed.wait(guard);
            continue;
        }
        if (const Clock::time_point due = next->second.due; Clock::now() < due) {
            // A copy: the wait reads its time again after waking, and the timer may be removed
            // (its node freed) while the lock is let go.
            changed.wait_until(guard, due);
            continue;
        }
        const std::uint64_t id = next->first;
        Timer& timer = next->second;
        std::shared_ptr<void> owner = timer.owner.lock();
        if (!owner) {
            timer.running = false;  // nobody listens any longer
            continue;
        }
        ++timer.ticks;
        if (timer.repetitions >= 0 && timer.ticks >= static_cast<std::uint64_t>(std::max(1, timer.repetitions)))
            timer.running = false;
        const std::uint64_t generation = timer.generation;
        const std::chrono::milliseconds interval = timer.interval;
        Tick tick = timer.tick;
        guard.unlock();
        try {
            if (tick) tick();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "Gridwell: a script timer's tick failed: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "Gridwell: a script timer's tick failed\n");
        }
        // Outside the lock: with the owner, its timer may go, and it removes itself here.
        tick = nullptr;
        owner.reset();
        guard.lock();
        // The next interval counts from the end of this tick, so a slow tick does not queue up.
        const auto it = timers.find(id);
        if (it != timers.end() && it->second.generation == generation && it->second.running)
            it->second.due = Clock::now() + interval;
    }
    ended = true;
    changed.notify_all();
}

bool ScriptTimerService::shutDown(std::chrono::milliseconds bound) {
    std::map<std::uint64_t, Timer> dropped;  // released after the lock
    std::thread worker;
    bool done = true;
    {
        std::unique_lock guard(lock);
        closing = true;
        dropped.swap(timers);
        changed.notify_all();
        if (!thread.joinable()) {
            ended = true;
        } else if (std::this_thread::get_id() == threadId) {
            // A tick closes its own instance: the thread ends once that tick returns.
            thread.detach();
            done = false;
        } else {
            done = changed.wait_for(guard, bound, [this] { return ended; });
            worker = std::move(thread);
        }
    }
    dropped.clear();
    if (worker.joinable()) {
        if (done) {
            worker.join();
        } else {
            std::fputs("Gridwell: a script timer did not end in time; its instance closes without it\n", stderr);
            worker.detach();
        }
    }
    return done;
}

bool ScriptTimerService::isShutDown() {
    std::lock_guard guard(lock);
    return closing;
}

}  // namespace gwl::scripts
