// The backend of toolkit timers. On Linux it stands on the GUI loop's native timers and its
// periodic service in place of USER32 thread timers.
//
// Starts and stops come from any thread and are queued as jobs; the service, ticking every 10 ms
// on the GUI thread while jobs wait, carries them out in the order they were made. Each started
// timer is armed as one native timer of the loop; its ticks count, re-arm or end it, and fire its
// event on the GUI thread.
//
// The running mark: a request writes it under the job lock, so that its final value is the one of
// the request queued last; the GUI thread clears it when a timer ends by itself (ran out, killed,
// failed start), unless another request for that timer still waits in the queue.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "tarsel/glint/components/ToolkitTimer.h"
#include "tarsel/glint/components/windowImpl/GuiLoop.h"

namespace tarsel::glint::components {

class Win32TimerImpl {
public:
    /// Period of the service that carries out queued starts and stops.
    static constexpr int servicePeriodMs = 10;

    Win32TimerImpl() = default;
    ~Win32TimerImpl();
    Win32TimerImpl(const Win32TimerImpl&) = delete;
    Win32TimerImpl& operator=(const Win32TimerImpl&) = delete;

    /// Any thread: queues a start of `timer`.
    void startTimer(const std::shared_ptr<ToolkitGenericTimer>& timer);
    /// Any thread: queues a stop of `timer`.
    void stopTimer(const std::shared_ptr<ToolkitGenericTimer>& timer);
    /// GUI thread: starts the service unless it runs. Throws IllegalStateException
    /// "could'nt create timer (GetLastError=<code>)" when the loop refuses it.
    void startTimerService();
    /// GUI thread (or when nothing drives the loop): kills every running toolkit timer and the
    /// service. Queued requests stay queued for the next start of the service. On any other thread
    /// (the end of a process whose GUI thread is still in its call) it does nothing.
    void killAllTimers();
    /// Drops the queued requests without carrying them out (a test pump leaves nothing behind). A
    /// timer whose start was dropped reports not running, unless it is armed.
    void discardQueuedJobs();

    /// GUI thread: whether the service runs.
    bool isTimerServiceRunning() const { return loop.isServiceRunning(); }
    /// GUI thread: number of toolkit timers armed now.
    std::size_t runningTimerCount() const { return runningTimers.size(); }

protected:
    GuiLoop loop;  // the GUI thread's loop; the window toolkit drives it

private:
    using TimerPtr = std::shared_ptr<ToolkitGenericTimer>;
    using Operation = void (Win32TimerImpl::*)(const TimerPtr&);

    /// A queued request: the backend operation and the timer, which the job keeps alive.
    struct Job {
        Operation operation;
        TimerPtr timer;
    };
    /// An armed toolkit timer, owned here until it ends.
    struct Running {
        TimerPtr timer;
        bool failureLogged = false;  // a throwing listener is logged once per start
    };

    void serviceTimerProc();
    void timerTickProc(GuiLoop::TimerId id);
    void doStartTimer(const TimerPtr& timer);
    void doStopTimer(const TimerPtr& timer);
    void killRunningTimers();
    void queue(Operation operation, const TimerPtr& timer, bool running);
    /// Clears the running mark of a timer that is not armed, unless a request for it waits.
    void markEnded(ToolkitGenericTimer& timer);

    std::mutex timerJobsMutex;  // held only to append a job or to take one out
    std::deque<Job> timerJobs;  // first in, first out
    std::unordered_map<const tarsel::com::ITimer*, int> pendingRequests;  // guarded by timerJobsMutex

    // GUI thread only.
    std::unordered_map<GuiLoop::TimerId, Running> runningTimers;
    std::unordered_map<const ToolkitGenericTimer*, GuiLoop::TimerId> runningIds;
};

}  // namespace tarsel::glint::components
