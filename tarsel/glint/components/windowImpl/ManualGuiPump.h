// A test's hold on the GUI loop: the constructing thread becomes the GUI thread, with a clock that
// only moves when the test moves it. Timers, deferred calls and the timer service then run exactly
// when the test advances the time, and no test has to sleep.
#pragma once

#include <chrono>

#include "tarsel/glint/components/windowImpl/GuiLoop.h"
#include "tarsel/glint/components/windowImpl/Win32WindowToolkit.h"

namespace tarsel::glint::components {

class ManualGuiPump {
public:
    /// Takes the loop of the process's toolkit and starts the timer service at the fake time 0.
    /// Throws IllegalStateException when another thread drives the loop.
    ManualGuiPump();
    /// Kills every toolkit timer, drops the queued timer requests and posted calls, and hands the
    /// loop back: the next test finds nothing of this one.
    ~ManualGuiPump();
    ManualGuiPump(const ManualGuiPump&) = delete;
    ManualGuiPump& operator=(const ManualGuiPump&) = delete;

    /// Moves the fake time forward by `by`, running everything due on the way in time order.
    void advance(std::chrono::milliseconds by);
    /// Moves the fake time to `at` (milliseconds since the pump began); never backwards.
    void advanceTo(std::chrono::milliseconds at);
    /// Runs what is due now (posted calls, due timers, the service) without moving the time.
    void runPending();
    /// Waits (in real time, up to `timeout`) until a turn runs something, such as a call that
    /// another thread posted (`invokeAndWait`). Returns false when the time ran out.
    bool waitAndRun(std::chrono::milliseconds timeout);
    /// Fake time since the pump began.
    std::chrono::milliseconds elapsed() const;

    Win32WindowToolkit& toolkit() { return owner; }
    GuiLoop& loop() { return owner.getGuiLoop(); }

private:
    Win32WindowToolkit& owner;
    GuiLoop::TimePoint start;
};

}  // namespace tarsel::glint::components
