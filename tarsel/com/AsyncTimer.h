// Asynchronous timers: timers that expire on the timer service, one background thread that all
// asynchronous timers of the process share.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "tarsel/com/GenericTimer.h"
#include "tarsel/com/events/EventSender.h"

namespace boost::asio {
class io_context;
}

namespace tarsel::com {

/// The event of an asynchronous timer; it carries no data.
struct BoostTimerIIEvent {};

/// The event policy: the timer is the event sender of its BoostTimerIIEvent. Listeners receive
/// this event-sender part of the timer (untyped) and the event.
struct BoostTimerIIEventPolicy : events::EventSender<BoostTimerIIEvent> {
    using Event = BoostTimerIIEvent;

    template <class Timer>
    void fireEvent(Timer&) {
        notifyListeners(static_cast<events::EventSender<BoostTimerIIEvent>*>(this), Event{});
    }
};

/// The timer service (defined in the timer unit).
class WorkerThread;

/// The implementation policy: one deadline timer per timer on the service's event loop, made at
/// the first start and reused. Starts and stops are handed to the service thread and carried out
/// there in the order they were made, so the deadline timer is only ever touched by the service.
///
/// At each expiry, on the service thread: nothing when the wait was cancelled, was overtaken by a
/// later start or stop, or the timer is not running; otherwise the listeners run, the tick is
/// counted and the timer is armed again for one interval, unless the repetition count (0 or more)
/// has been reached, nobody listens any longer, or a listener stopped the timer. Repetitions 0
/// and 1 both give one tick, N gives N ticks, a negative count ticks until stopped. An exception
/// of a listener is caught and logged on standard error (once per start) and the timer goes on.
///
/// A pending wait holds its timer: a started timer lives on when its owners let it go, until it
/// stops by itself or is cancelled.
class BoostTimerImpl2 {
public:
    BoostTimerImpl2();
    virtual ~BoostTimerImpl2();
    BoostTimerImpl2(const BoostTimerImpl2&) = delete;
    BoostTimerImpl2& operator=(const BoostTimerImpl2&) = delete;

    /// Any thread: arms `timer` (the timer this policy belongs to) on the service, creating the
    /// service when none is alive; the first expiry comes one initial delay later.
    void startTimer(std::shared_ptr<ITimer> timer);
    /// Any thread: cancels the pending wait, if any.
    void stopTimer(std::shared_ptr<ITimer> timer);

    struct DeadlineTimer;  // the event loop's timer (timer unit)

private:
    friend struct TimerServiceInternals;

    void armOnService(boost::asio::io_context& service, const std::shared_ptr<ITimer>& timer);
    void cancelOnService(boost::asio::io_context& service);
    static void onExpired(bool aborted, const std::shared_ptr<ITimer>& timer, BoostTimerImpl2* impl,
                          const std::shared_ptr<DeadlineTimer>& deadline, std::uint64_t generation);

    std::shared_ptr<DeadlineTimer> deadlineTimer;  // guarded by the timer registry's lock
    std::atomic<std::uint64_t> generation{0};      // bumped by every start and stop on the service
    std::atomic<bool> failureReported{false};
};

/// The policy the asynchronous timer is instantiated with.
struct BoostTimermplPolicy2 : BoostTimerImpl2 {
    ~BoostTimermplPolicy2() override = default;
};

/// The asynchronous timer.
using AsyncTimer = GenericTimer<BoostTimerIIEventPolicy, BoostTimermplPolicy2>;

/// The timer service, created when none is alive (it is then held by the pending reference until
/// `startTimerService` hands that out).
WorkerThread* getTimerService();

/// The service under a strong reference that keeps it alive: `getTimerService`, then hands over
/// the pending reference. While an earlier result is held, the result is empty.
std::shared_ptr<WorkerThread> startTimerService();

/// Cancels the pending wait of every asynchronous timer and drops its deadline timer (the next
/// start makes a new one); running marks and tick counts are left as they are. Carried out on
/// the service thread; waits for it (bounded) when called from another thread.
void stopAllTimers();

/// The process-wide ownership of the timer service by the plug-in objects: each plug-in object
/// holds one owner. The first owner of the process starts the service and keeps it; the last one
/// to go stops every timer and lets the service go.
class TimerServiceOwner {
public:
    TimerServiceOwner();
    ~TimerServiceOwner();
    TimerServiceOwner(const TimerServiceOwner&) = delete;
    TimerServiceOwner& operator=(const TimerServiceOwner&) = delete;

    /// Owners alive now.
    static int count();
};

}  // namespace tarsel::com
