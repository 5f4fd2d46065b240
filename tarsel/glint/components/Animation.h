// The generic animator: a timer that, at every tick, computes the value for the time elapsed since
// its start with a tween and hands it to an updater, until the duration has passed; then it stops
// and leaves the updater's target at the end value. The column browser scrolls with it on a
// toolkit timer, node coronas fade with it, and parameter connections glide with it on the
// asynchronous timer.
//
// Starts, stops and changes of begin, end and duration may come from any thread while the timer's
// thread ticks: the animation's state is kept under its own lock, which is never held while the
// updater moves the target (whose listeners may run long). A second lock keeps ticks and stops
// in order, so that no tick computed before a stop reaches the target after the stop's end value.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>

#include "tarsel/com/TimedLock.h"
#include "tarsel/glint/components/animationHelper/AddListenerForTimer.h"
#include "tarsel/glint/components/defaultTweens/DynamicTween.h"

namespace tarsel::glint::components {

/// `TimerPolicy` is the timer (an animationHelper::AddListenerForTimer), `Tween<T>` gives
/// `tween(begin, duration, change, elapsed)`, `Updater<T>` gives `update(value)` and may give
/// `releaseTarget()`, which is called once a stop has delivered the end value (unless the
/// animation was started again meanwhile). The stopwatch reads the timer's own clock where the
/// timer gives one (`static std::chrono::steady_clock::time_point stopwatchNow()`: toolkit timers
/// give the GUI loop's time, which a test's manual pump fakes), else the steady clock.
template <class T, class TimerPolicy, template <class> class Tween, template <class> class Updater>
class GenericAnimator : public TimerPolicy, public Tween<T>, public Updater<T> {
public:
    using StateLock = std::recursive_timed_mutex;

    GenericAnimator() = default;
    ~GenericAnimator() override = default;

    /// Starts or restarts: change = end - begin, the elapsed time counts from now; a running timer
    /// goes on with its rhythm, a stopped one starts endless.
    void start() override {
        TARSEL_TIMED_LOCK(state, stateLock, tarsel::com::lockTimeouts::thirtySeconds,
                          tarsel::com::LockFailure::InHouse);
        if (needsListener) {
            this->addTimerListener([this](void*, const typename TimerPolicy::TimerEvent&) { onTimer(); });
            needsListener = false;
        }
        change = end - begin;
        startedAt = stopwatchNow();
        measuring = true;
        ++starts;
        if (this->isRunning()) return;
        this->setRepetitions(-1);
        TimerPolicy::start();
    }

    /// Puts the target at the end value, then stops the timer: whoever sees the animation not
    /// running sees its end value in place.
    void stop() override {
        TARSEL_TIMED_LOCK(apply, applyLock, tarsel::com::lockTimeouts::thirtySeconds,
                          tarsel::com::LockFailure::InHouse);
        T value;
        std::uint64_t stoppedAt;
        {
            TARSEL_TIMED_LOCK(state, stateLock, tarsel::com::lockTimeouts::thirtySeconds,
                              tarsel::com::LockFailure::InHouse);
            stoppedAt = starts;
            value = end;
        }
        deliverEnd(value, stoppedAt);
    }

    /// The tick: the value for the elapsed time, or, once the duration has passed, the stop.
    void onTimer() {
        TARSEL_TIMED_LOCK(apply, applyLock, tarsel::com::lockTimeouts::thirtySeconds,
                          tarsel::com::LockFailure::InHouse);
        T value;
        std::uint64_t stoppedAt = 0;
        bool finished = false;
        {
            TARSEL_TIMED_LOCK(state, stateLock, tarsel::com::lockTimeouts::thirtySeconds,
                              tarsel::com::LockFailure::InHouse);
            if (!this->isRunning()) return;  // a tick that a stop overtook
            const std::int64_t elapsed = elapsedMilliseconds();
            if (elapsed < duration) {
                current = this->tween(begin, duration, change, static_cast<std::int32_t>(elapsed));
            } else {
                stoppedAt = starts;
                current = end;
                finished = true;
            }
            value = current;
        }
        if (finished) {
            deliverEnd(value, stoppedAt);
        } else {
            this->update(value);
        }
    }

    /// The lock of the animation's state; hold it to change several values as one.
    StateLock& getStateLock() const { return stateLock; }

    T getBegin() const {
        return locked([this] { return begin; });
    }
    T getEnd() const {
        return locked([this] { return end; });
    }
    T getChange() const {
        return locked([this] { return change; });
    }
    T getCurrent() const {
        return locked([this] { return current; });
    }
    std::int32_t getDuration() const {
        return locked([this] { return duration; });
    }
    void setBegin(T value) {
        locked([&] { begin = value; });
    }
    void setEnd(T value) {
        locked([&] { end = value; });
    }
    void setChange(T value) {
        locked([&] { change = value; });
    }
    void setDuration(std::int32_t value) {
        locked([&] { duration = value; });
    }

private:
    template <class F>
    auto locked(F f) const {
        TARSEL_TIMED_LOCK(state, stateLock, tarsel::com::lockTimeouts::thirtySeconds,
                          tarsel::com::LockFailure::InHouse);
        return f();
    }

    // Under the state lock: whole milliseconds since the last start.
    std::int64_t elapsedMilliseconds() const {
        if (!measuring) return 0;
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(stopwatchNow() - startedAt);
        return ns.count() / 1'000'000;
    }

    static std::chrono::steady_clock::time_point stopwatchNow() {
        if constexpr (requires { TimerPolicy::stopwatchNow(); }) {
            return TimerPolicy::stopwatchNow();
        } else {
            return std::chrono::steady_clock::now();
        }
    }

    // Outside the state lock, under the apply lock (so that no tick comes in between): the end
    // value to the target; then, unless a start came meanwhile (whose glide owns the target and
    // the running timer now), the target is let go and the timer and the stopwatch stop. The
    // stop comes last, so that a listener on the end value still finds the animation running,
    // and whoever finds it stopped finds the end value delivered and the target free.
    void deliverEnd(T value, std::uint64_t stoppedAt) {
        try {
            this->update(value);
        } catch (...) {
            finishUnlessRestarted(stoppedAt);
            throw;
        }
        finishUnlessRestarted(stoppedAt);
    }

    void finishUnlessRestarted(std::uint64_t stoppedAt) {
        TARSEL_TIMED_LOCK(state, stateLock, tarsel::com::lockTimeouts::thirtySeconds,
                          tarsel::com::LockFailure::InHouse);
        if (starts != stoppedAt) return;
        if constexpr (requires(Updater<T> & updater) { updater.releaseTarget(); }) Updater<T>::releaseTarget();
        TimerPolicy::stop();
        measuring = false;
    }

    bool needsListener = true;
    std::chrono::steady_clock::time_point startedAt{};
    bool measuring = false;
    T begin{};
    T end{};
    T change{};
    T current{};
    std::int32_t duration = 0;
    std::uint64_t starts = 0;  // every start counts, so that a stop knows whether one overtook it
    mutable StateLock stateLock;
    StateLock applyLock;
};

/// The animator as callers use it, over a timer type (a GenericTimer).
template <class T, template <class> class Tween, template <class> class Updater, class Timer>
class Animation : public GenericAnimator<T, animationHelper::AddListenerForTimer<Timer>, Tween, Updater> {
public:
    /// A stopped animation under a shared pointer (its self pointer set) from begin to end over
    /// `duration` milliseconds, ticking every `interval` milliseconds once started.
    static std::shared_ptr<Animation> create(T begin, T end, std::int32_t duration, std::int32_t interval) {
        auto animation = std::make_shared<Animation>();
        animation->setSelf(animation);
        animation->setInterval(interval);
        animation->setBegin(begin);
        animation->setEnd(end);
        animation->setChange(end - begin);
        animation->setDuration(duration);
        return animation;
    }
    ~Animation() override = default;
};

}  // namespace tarsel::glint::components
