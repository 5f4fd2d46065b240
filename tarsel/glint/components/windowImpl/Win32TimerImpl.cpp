#include "tarsel/glint/components/windowImpl/Win32TimerImpl.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "tarsel/com/Exception.h"
#include "tarsel/glint/components/windowImpl/ToolkitLog.h"

namespace tarsel::glint::components {

namespace {

[[noreturn]] void throwTimerFailure(int error, const char* file, int line) {
    throw tarsel::com::exceptions::IllegalStateException(
        "could'nt create timer (GetLastError=" + std::to_string(error) + ")", file, std::to_string(line));
}

}  // namespace

Win32TimerImpl::~Win32TimerImpl() {
    // Queued jobs are destroyed without being run; timers still armed are released.
    killAllTimers();
}

void Win32TimerImpl::startTimer(const TimerPtr& timer) { queue(&Win32TimerImpl::doStartTimer, timer, true); }

void Win32TimerImpl::stopTimer(const TimerPtr& timer) { queue(&Win32TimerImpl::doStopTimer, timer, false); }

void Win32TimerImpl::queue(Operation operation, const TimerPtr& timer, bool running) {
    if (!timer) return;
    {
        std::lock_guard<std::mutex> lock(timerJobsMutex);
        timerJobs.push_back(Job{operation, timer});
        ++pendingRequests[timer.get()];
        // Written under the lock in queue order: of two racing requests, the one queued last
        // decides the mark, as it decides what the timer does.
        timer->setRunning(running);
    }
    loop.requestServiceTick();
}

void Win32TimerImpl::startTimerService() {
    if (loop.isServiceRunning()) return;
    if (!loop.startService(servicePeriodMs, [this] { serviceTimerProc(); })) {
        throwTimerFailure(loop.lastError(), __FILE__, __LINE__);
    }
}

void Win32TimerImpl::serviceTimerProc() {
    std::deque<Job> batch;
    {
        std::lock_guard<std::mutex> lock(timerJobsMutex);
        batch.swap(timerJobs);
    }
    // Requests made while this batch runs wait for the next tick. Each job is run and destroyed
    // outside the lock: destroying it may release the last reference to its timer, and with it
    // listeners whose destruction queues requests of their own.
    while (!batch.empty()) {
        Job& job = batch.front();
        {
            std::lock_guard<std::mutex> lock(timerJobsMutex);
            auto pending = pendingRequests.find(job.timer.get());
            if (pending != pendingRequests.end() && --pending->second <= 0) pendingRequests.erase(pending);
        }
        try {
            (this->*job.operation)(job.timer);
        } catch (...) {
            // A failed start is dropped, not retried.
            logCaughtFailure("a toolkit timer start failed and was dropped");
            markEnded(*job.timer);
        }
        batch.pop_front();
    }
}

void Win32TimerImpl::doStartTimer(const TimerPtr& timer) {
    auto tick = [this](GuiLoop::TimerId id) { timerTickProc(id); };
    // Ticks are counted from the arming, so that a count of N gives exactly N + 1 ticks.
    timer->numCalledRef() = 0;
    auto found = runningIds.find(timer.get());
    if (found == runningIds.end()) {
        GuiLoop::TimerId id = loop.setTimer(0, timer->getInitialDelay(), tick);
        if (id == 0) throwTimerFailure(loop.lastError(), __FILE__, __LINE__);
        runningTimers.emplace(id, Running{timer});
        runningIds.emplace(timer.get(), id);
    } else {
        // Running already: re-armed under its id, the first tick one initial delay from now.
        if (loop.setTimer(found->second, timer->getInitialDelay(), tick) == 0) {
            throwTimerFailure(loop.lastError(), __FILE__, __LINE__);
        }
        runningTimers.at(found->second).failureLogged = false;
    }
}

void Win32TimerImpl::doStopTimer(const TimerPtr& timer) {
    auto found = runningIds.find(timer.get());
    if (found == runningIds.end()) return;
    GuiLoop::TimerId id = found->second;
    loop.killTimer(id);
    runningIds.erase(found);
    runningTimers.erase(id);  // the job still holds the timer
}

void Win32TimerImpl::timerTickProc(GuiLoop::TimerId id) {
    auto found = runningTimers.find(id);
    if (found == runningTimers.end()) return;
    // Held until the tick ends: neither the removal below nor a listener dropping its last
    // reference destroys the timer during the tick.
    TimerPtr timer = found->second.timer;
    bool failureLogged = found->second.failureLogged;
    const int count = ++timer->numCalledRef();
    const int repetitions = timer->getRepetitions();
    bool ended = repetitions != -1 && count > repetitions;
    // An interval below 1 ms would hold the loop at one instant.
    if (!ended && loop.setTimer(id, std::max(timer->getInterval(), 1),
                                [this](GuiLoop::TimerId tickId) { timerTickProc(tickId); }) == 0) {
        logToolkitMessage("a toolkit timer could not be re-armed and was stopped (GetLastError=" +
                          std::to_string(loop.lastError()) + ")");
        ended = true;
    }
    if (ended) {
        loop.killTimer(id);
        runningTimers.erase(found);
        runningIds.erase(timer.get());
        // It ran out: it reports not running from its last tick on.
        markEnded(*timer);
    }
    try {
        timer->fire();
    } catch (...) {
        if (!failureLogged) logCaughtFailure("a toolkit timer listener threw");
        auto still = runningTimers.find(id);
        if (still != runningTimers.end() && still->second.timer == timer) still->second.failureLogged = true;
    }
}

void Win32TimerImpl::killRunningTimers() {
    std::unordered_map<GuiLoop::TimerId, Running> killed;
    killed.swap(runningTimers);
    runningIds.clear();
    std::vector<TimerPtr> timers;
    timers.reserve(killed.size());
    for (auto& [id, running] : killed) {
        loop.killTimer(id);
        timers.push_back(std::move(running.timer));
    }
    killed.clear();
    for (TimerPtr& timer : timers) {
        markEnded(*timer);
        timer.reset();  // may destroy the timer and its listeners
    }
}

void Win32TimerImpl::killAllTimers() {
    // A GUI thread left in its call at the end of the process still drives the loop: the timers
    // are its own, and it may be inside one of them.
    if (loop.hasDriver() && !loop.isGuiThread()) return;
    killRunningTimers();
    if (loop.isServiceRunning()) loop.stopService();
}

void Win32TimerImpl::discardQueuedJobs() {
    std::deque<Job> dropped;
    {
        std::lock_guard<std::mutex> lock(timerJobsMutex);
        dropped.swap(timerJobs);
        pendingRequests.clear();
    }
    // A dropped start never ran: its timer must not go on reporting that it runs, or whoever
    // starts a timer only when it is not running (the timed updaters) never sees a tick again.
    for (const Job& job : dropped) markEnded(*job.timer);
}

void Win32TimerImpl::markEnded(ToolkitGenericTimer& timer) {
    if (runningIds.count(&timer)) return;  // a failed re-arm of a running timer: it still runs
    std::lock_guard<std::mutex> lock(timerJobsMutex);
    if (!pendingRequests.count(&timer)) timer.setRunning(false);
}

}  // namespace tarsel::glint::components
