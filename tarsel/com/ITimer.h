// The timer interface: every timer of the system (toolkit timers on the GUI thread, asynchronous
// timers on the timer service thread) is used through it.
#pragma once

#include <atomic>

namespace tarsel::com {

/// A timer with an interval and an initial delay in milliseconds and a repetition count, that
/// sends its timer event to its listeners each time it expires. Timers are always owned by a
/// shared pointer; every operation may be called from any thread, also from a listener while it
/// runs.
///
/// The tick count is an atomic: the thread that counts the ticks is not the thread that starts
/// the timer, so `callCounter` hands out the atomic itself rather than a plain int reference
/// (increment it with `++timer.callCounter()`, reset it with `timer.callCounter() = 0`).
/// For the same reason the interval and the initial delay are returned by value.
struct ITimer {
    /// The tick count, modifiable; the implementation policy counts the ticks through it.
    virtual std::atomic<int>& callCounter() = 0;
    /// The same counter under the name the toolkit's timer code uses.
    std::atomic<int>& numCalledRef() { return callCounter(); }

    /// Stores the running mark (the implementation policy's bookkeeping; `start`/`stop` set it too).
    virtual void setRunning(bool running) = 0;
    /// Ticks since the last `start`.
    virtual int getNumCalled() const = 0;
    /// Sends the timer event to every listener, on the calling thread, in connection order.
    virtual void fire() = 0;
    /// Milliseconds between two ticks; a new interval takes effect at the next re-arming.
    virtual void setInterval(const int& interval) = 0;
    /// Milliseconds from `start` to the first tick; -1 means the interval (fixed at the next start).
    virtual void setInitialDelay(const int& initialDelay) = 0;
    virtual int getInterval() const = 0;
    virtual int getInitialDelay() const = 0;
    /// The repetition count; a negative count means endless.
    virtual int getRepetitions() const = 0;
    /// Arms the timer: the running mark is set, the tick count reset, the first tick comes one
    /// initial delay later.
    virtual void start() = 0;
    /// Clears the running mark and cancels a pending tick.
    virtual void stop() = 0;
    virtual void setRepetitions(int repetitions) = 0;
    virtual bool isRunning() const = 0;
    /// True when no listener is connected to the timer's event any longer.
    virtual bool hasNoListeners() const = 0;

    virtual ~ITimer() = default;
};

}  // namespace tarsel::com
