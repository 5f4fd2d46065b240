// Toolkit timers: GUI timers of the window toolkit. They tick on the GUI thread, count their ticks
// and send a TimerEvent to their listeners; they may be started and stopped from any thread.
#pragma once

#include <chrono>
#include <memory>

#include "tarsel/com/GenericTimer.h"
#include "tarsel/com/ITimer.h"
#include "tarsel/com/events/EventSender.h"

namespace tarsel::glint::components {

/// One tick of a toolkit timer.
struct TimerEvent {
    std::shared_ptr<tarsel::com::ITimer> timer;  // the timer that ticked
};

/// The listeners of a toolkit timer; a tick sends them the timer itself.
struct TookitTimerEventPolicy : tarsel::com::events::EventSender<TimerEvent> {
    using Event = TimerEvent;

    template <class Timer>
    void fireEvent(Timer& timer) {
        notifyListeners(static_cast<tarsel::com::events::EventSender<TimerEvent>*>(this), TimerEvent{timer.getPtr()});
    }
};

class ToolkitTimer;

/// The toolkit timer. Make it with `ToolkitGenericTimer::create(interval)`.
using ToolkitGenericTimer = tarsel::com::GenericTimer<TookitTimerEventPolicy, ToolkitTimer>;

/// Where a toolkit timer runs: its starts and stops are queued with the window toolkit and carried
/// out on the GUI thread at the next tick of the toolkit's 10 ms service.
class ToolkitTimer {
public:
    void startTimer(const std::shared_ptr<ToolkitGenericTimer>& timer);
    void stopTimer(const std::shared_ptr<ToolkitGenericTimer>& timer);
    /// The time that animations on toolkit timers measure: the GUI loop's (a manual pump's fake
    /// clock in tests) on the GUI thread, the steady clock elsewhere.
    static std::chrono::steady_clock::time_point stopwatchNow();
};

}  // namespace tarsel::glint::components
