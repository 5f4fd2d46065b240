// The one timer template: the event policy says what a tick sends to whom, the implementation
// policy says where and how the timer runs (the window toolkit's GUI-thread timers, or the
// asynchronous timer service).
#pragma once

#include <atomic>
#include <memory>

#include "tarsel/com/Exception.h"
#include "tarsel/com/ITimer.h"

namespace tarsel::com {

/// `GenericTimer<EventPolicy, ImplPolicy>`: the fields and the bookkeeping every timer shares.
///
/// What a policy must provide (both are default-constructed bases of the timer):
///
/// EventPolicy -- holds the listeners and sends the timer's event:
///   - `using Event = ...;` the event record the listeners receive, with the sender (untyped);
///   - `template <class Timer> void fireEvent(Timer& timer)`: send one Event to every listener on
///     the calling thread; `timer` is the concrete GenericTimer (its `getPtr()` gives the owning
///     shared pointer, should the event carry it);
///   - `bool hasEventListeners() const`: true while a listener is still connected.
///   Deriving from `tarsel::com::events::EventSender<Event>` gives `hasEventListeners`,
///   `addEventListener` and `addTrackedEventListener`; `fireEvent` then calls `notifyListeners`.
///
/// ImplPolicy -- runs the timer:
///   - `startTimer(std::shared_ptr<Timer>)`: arm the timer; called by `start` (on any thread) after
///     the running mark was set, the tick count reset and the initial delay fixed;
///   - `stopTimer(std::shared_ptr<Timer>)`: cancel what `startTimer` armed; called by `stop` (on
///     any thread) after the running mark was cleared.
///   `Timer` is the concrete `GenericTimer<EventPolicy, ImplPolicy>`; a policy may take a
///   `std::shared_ptr<ITimer>` instead (the pointer converts). At each expiry the policy counts
///   the tick (`++timer->callCounter()`), calls `timer->fire()` and decides, from
///   `getRepetitions()`, `getInterval()` and `isRunning()`, whether to re-arm. The policy must
///   not let an exception of a listener leave its own thread's loop.
///
/// Every field that another thread reads is atomic, so start, stop and the setters may be called
/// from any thread while the policy's thread ticks the timer. `self` is written once, by whoever
/// first puts the timer under a shared pointer, before the timer is shared.
template <class EventPolicy, class ImplPolicy>
class GenericTimer : public ITimer, public EventPolicy, public ImplPolicy {
public:
    using Event = typename EventPolicy::Event;

    GenericTimer() = default;
    GenericTimer(const GenericTimer&) = delete;
    GenericTimer& operator=(const GenericTimer&) = delete;
    ~GenericTimer() override = default;

    /// A new, idle timer under a shared pointer with its self pointer set: repetitions 0 (one
    /// tick per start), the given interval, initial delay -1 (the interval).
    static std::shared_ptr<GenericTimer> create(const int& interval) {
        auto timer = std::make_shared<GenericTimer>();
        timer->setSelf(timer);
        timer->setInterval(interval);
        return timer;
    }

    /// The owning shared pointer; empty when the timer is not owned by a shared pointer.
    std::shared_ptr<GenericTimer> getPtr() const { return self.lock(); }

    /// For subclasses made outside `create`: call once, right after the timer was put under its
    /// shared pointer and before it is shared with another thread.
    void setSelf(const std::weak_ptr<GenericTimer>& owner) { self = owner; }

    std::atomic<int>& callCounter() override { return numCalled; }
    void setRunning(bool value) override { running.store(value); }
    int getNumCalled() const override { return numCalled.load(); }
    void fire() override { EventPolicy::fireEvent(*this); }
    void setInterval(const int& value) override { interval.store(value); }
    void setInitialDelay(const int& value) override { initialDelay.store(value); }
    int getInterval() const override { return interval.load(); }
    int getInitialDelay() const override { return initialDelay.load(); }
    int getRepetitions() const override { return repetitions.load(); }
    void setRepetitions(int value) override { repetitions.store(value); }
    bool isRunning() const override { return running.load(); }
    bool hasNoListeners() const override { return !EventPolicy::hasEventListeners(); }

    /// Fixes an unset initial delay to the interval (for good), marks the timer running, resets
    /// the tick count and hands the timer to the implementation policy. Only a timer owned by a
    /// shared pointer with its self pointer set can be started.
    void start() override {
        std::shared_ptr<GenericTimer> me = self.lock();
        if (!me) {
            TARSEL_THROW(exceptions::IllegalStateException, "timer started without an owning shared pointer");
        }
        int unset = -1;
        initialDelay.compare_exchange_strong(unset, interval.load());
        running.store(true);
        numCalled.store(0);
        ImplPolicy::startTimer(me);
    }

    /// Clears the running mark and lets the implementation policy cancel a pending tick. A timer
    /// without an owner was never started, so there is nothing to cancel then.
    void stop() override {
        running.store(false);
        if (std::shared_ptr<GenericTimer> me = self.lock()) {
            ImplPolicy::stopTimer(me);
        }
    }

protected:
    std::atomic<int> repetitions{0};    // ticks per start (0 or more); negative: endless
    std::atomic<int> interval{1};       // milliseconds between ticks
    std::atomic<int> initialDelay{-1};  // milliseconds to the first tick; -1: the interval
    std::weak_ptr<GenericTimer> self;   // the owning shared pointer
    std::atomic<bool> running{false};
    std::atomic<int> numCalled{0};  // ticks since the last start
};

}  // namespace tarsel::com
