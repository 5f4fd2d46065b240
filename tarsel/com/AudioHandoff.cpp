#include "tarsel/com/AudioHandoff.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <mutex>
#include <thread>

namespace tarsel::com::audioHandoff {

namespace {

thread_local int audioDepth = 0;

// A bounded queue of many producers and one consumer (the handoff thread, or a draining caller
// under the drain lock). Each slot carries a sequence number: a producer claims the slot whose
// number equals its ticket, fills it and publishes ticket + 1; the consumer empties it and hands it
// back as ticket + capacity.
struct Slot {
    std::atomic<std::size_t> sequence{0};
    Work work = nullptr;
    std::weak_ptr<void> target;
};

struct Queue {
    Slot slots[capacity];
    alignas(64) std::atomic<std::size_t> tail{0};  // next ticket for producers
    alignas(64) std::size_t head = 0;              // next ticket to run (under drainLock)

    Queue() {
        for (std::size_t i = 0; i < capacity; ++i) slots[i].sequence.store(i, std::memory_order_relaxed);
    }

    bool push(Work work, const std::weak_ptr<void>& target) noexcept {
        std::size_t ticket = tail.load(std::memory_order_relaxed);
        for (;;) {
            Slot& slot = slots[ticket % capacity];
            const std::size_t sequence = slot.sequence.load(std::memory_order_acquire);
            if (sequence == ticket) {
                if (tail.compare_exchange_weak(ticket, ticket + 1, std::memory_order_relaxed)) {
                    slot.work = work;
                    slot.target = target;
                    slot.sequence.store(ticket + 1, std::memory_order_release);
                    return true;
                }
            } else if (sequence < ticket) {
                return false;  // full
            } else {
                ticket = tail.load(std::memory_order_relaxed);
            }
        }
    }

    // Under drainLock.
    bool pop(Work& work, std::weak_ptr<void>& target) noexcept {
        Slot& slot = slots[head % capacity];
        if (slot.sequence.load(std::memory_order_acquire) != head + 1) return false;
        work = slot.work;
        target = std::move(slot.target);
        slot.target.reset();
        slot.sequence.store(head + capacity, std::memory_order_release);
        ++head;
        return true;
    }
};

struct Handoff {
    Queue queue;
    std::mutex drainLock;
    std::mutex stateLock;  // guards owners, thread, generation
    std::condition_variable wake;
    std::atomic<bool> running{false};
    std::uint64_t generation = 0;  // each start and each stop makes a new one
    int owners = 0;
    std::thread thread;

    ~Handoff() {
        // The end of the process (or of the plug-in's module) with an owner left: stop the thread.
        {
            std::lock_guard<std::mutex> state(stateLock);
            ++generation;
            running.store(false);
        }
        wake.notify_all();
        if (thread.joinable()) thread.join();
    }

    std::size_t drain() {
        std::lock_guard<std::mutex> draining(drainLock);
        std::size_t count = 0;
        Work work;
        std::weak_ptr<void> target;
        while (queue.pop(work, target)) {
            ++count;
            auto alive = target.lock();
            target.reset();
            if (!alive) continue;
            try {
                work(alive);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "audio handoff: work failed: %s\n", e.what());
            } catch (...) {
                std::fputs("audio handoff: work failed: unknown exception\n", stderr);
            }
        }
        return count;
    }

    void loop(std::uint64_t mine) {
        std::unique_lock<std::mutex> state(stateLock);
        while (generation == mine) {
            wake.wait_for(state, std::chrono::milliseconds(20));
            state.unlock();
            drain();
            state.lock();
        }
    }
};

Handoff& handoff() {
    static Handoff instance;
    return instance;
}

}  // namespace

AudioScope::AudioScope() noexcept { ++audioDepth; }
AudioScope::~AudioScope() { --audioDepth; }

bool onAudioThread() noexcept { return audioDepth > 0; }

bool post(Work work, const std::weak_ptr<void>& target) noexcept {
    Handoff& h = handoff();
    if (!work || !h.running.load(std::memory_order_acquire)) return false;
    if (!h.queue.push(work, target)) return false;
    // No lock is taken: a wake-up lost between the thread's look and its wait costs at most one
    // period of 20 ms.
    h.wake.notify_one();
    return true;
}

Owner::Owner() {
    Handoff& h = handoff();
    std::lock_guard<std::mutex> state(h.stateLock);
    if (h.owners++ == 0) {
        const std::uint64_t mine = ++h.generation;
        h.thread = std::thread([&h, mine] { h.loop(mine); });
        h.running.store(true, std::memory_order_release);
    }
}

Owner::~Owner() {
    Handoff& h = handoff();
    std::thread ending;
    {
        std::lock_guard<std::mutex> state(h.stateLock);
        if (--h.owners > 0) return;
        h.running.store(false, std::memory_order_release);
        ++h.generation;
        ending = std::move(h.thread);
    }
    h.wake.notify_all();
    if (ending.joinable()) {
        if (ending.get_id() == std::this_thread::get_id())
            ending.detach();  // the last owner went inside a piece of work
        else
            ending.join();
    }
    h.drain();  // what was posted before the thread stopped
}

std::size_t drain() { return handoff().drain(); }

}  // namespace tarsel::com::audioHandoff
