#include "tarsel/glint/components/windowImpl/GuiLoop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <system_error>

#include "tarsel/com/Exception.h"
#include "tarsel/glint/components/windowImpl/ToolkitLog.h"

namespace tarsel::glint::components {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

GuiLoop::GuiLoop() {
    wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd < 0) throw std::system_error(errno, std::generic_category(), "eventfd for the GUI loop");
}

GuiLoop::~GuiLoop() { ::close(wakeFd); }

// ---- any thread -----------------------------------------------------------------------------

void GuiLoop::post(Call call) {
    bool wasEmpty;
    {
        std::lock_guard<std::mutex> lock(postedMutex);
        wasEmpty = posted.empty();
        posted.push_back(std::move(call));
    }
    // A non-empty queue has woken the loop already, and the loop empties the queue only after it
    // has drained its wake-ups, so no post is ever left waiting.
    if (wasEmpty) wake();
}

void GuiLoop::postFirst(Call call) {
    {
        std::lock_guard<std::mutex> lock(postedMutex);
        posted.push_front(std::move(call));
    }
    wake();
}

void GuiLoop::postOutermost(Call call) {
    {
        std::lock_guard<std::mutex> lock(postedMutex);
        outermost.push_back(std::move(call));
    }
    wake();
}

void GuiLoop::requestServiceTick() {
    if (!serviceWork.exchange(true)) wake();
}

void GuiLoop::wake() {
    std::uint64_t one = 1;
    // The only failure is a saturated counter, which is a pending wake-up anyway.
    [[maybe_unused]] ssize_t written = ::write(wakeFd, &one, sizeof one);
}

void GuiLoop::leave() {
    leaving.store(true, std::memory_order_release);
    wake();
}

bool GuiLoop::isGuiThread() const { return driver.load(std::memory_order_acquire) == std::this_thread::get_id(); }

bool GuiLoop::hasDriver() const { return driver.load(std::memory_order_acquire) != std::thread::id{}; }

// ---- drivers --------------------------------------------------------------------------------

GuiLoop::DriveScope::DriveScope(GuiLoop& loop, bool fakeClock) : loop(loop) {
    std::thread::id none{};
    // acq_rel: the new driver sees everything the previous driver did to the loop's own state.
    if (!loop.driver.compare_exchange_strong(none, std::this_thread::get_id(), std::memory_order_acq_rel)) {
        TARSEL_THROW(tarsel::com::exceptions::IllegalStateException, "the GUI loop is driven by another thread");
    }
    loop.fakeClock = fakeClock;
    if (fakeClock) loop.fakeNow = Clock::now();
    loop.leaving.store(false, std::memory_order_release);
}

GuiLoop::DriveScope::~DriveScope() {
    loop.fakeClock = false;
    loop.driver.store(std::thread::id{}, std::memory_order_release);
}

void GuiLoop::runUntil(const std::atomic<bool>& stop) {
    requireGuiThread();
    while (!stop.load()) {
        runTurn();
        if (stop.load()) break;
        if (isLeaving()) {
            // A nested wait (a dialog's) that goes on: nothing of the loop runs any more, so what is
            // due would only make it spin.
            waitForWake(milliseconds(10));
            continue;
        }
        std::optional<TimePoint> due = nextDue();
        if (!due) {
            pollDescriptors(-1, std::nullopt);
            continue;
        }
        nanoseconds left = *due - now();
        if (left <= nanoseconds::zero()) continue;
        pollDescriptors(0, left);
    }
}

bool GuiLoop::runTurn() {
    requireGuiThread();
    turns.fetch_add(1, std::memory_order_relaxed);
    struct Depth {
        int& depth;
        explicit Depth(int& d) : depth(++d) {}
        ~Depth() { --depth; }
    } depth(turnDepth);
    drainWake();
    bool ran = runPostedCalls();
    ran = runDueTimers(now()) || ran;
    if (!watched.empty() && !isLeaving()) ran = pollDescriptors(0, std::nullopt) || ran;
    noticeServiceWork(now());
    ran = runServiceIfDue(now()) || ran;
    return ran;
}

void GuiLoop::advanceTo(TimePoint target) {
    requireGuiThread();
    if (!fakeClock) {
        TARSEL_THROW(tarsel::com::exceptions::IllegalStateException, "advanceTo needs the fake clock of a manual pump");
    }
    runTurn();
    for (;;) {
        std::optional<TimePoint> due = nextDue();
        if (!due || *due > target) break;
        fakeNow = std::max(fakeNow, *due);
        runTurn();
    }
    fakeNow = std::max(fakeNow, target);
    runTurn();
}

bool GuiLoop::waitForWake(milliseconds timeout) {
    pollfd fd{wakeFd, POLLIN, 0};
    int count = ::poll(&fd, 1, static_cast<int>(timeout.count()));
    return count > 0;
}

std::optional<GuiLoop::TimePoint> GuiLoop::nextDue() {
    std::optional<TimePoint> result;
    if (const DueEntry* top = topValidDue()) result = top->due;
    if (service.running) {
        std::optional<TimePoint> serviceDue;
        if (service.armed) {
            serviceDue = service.due;
        } else if (serviceWork.load()) {
            serviceDue = now();  // a turn must see the work to arm the tick
        }
        if (serviceDue && (!result || *serviceDue < *result)) result = serviceDue;
    }
    return result;
}

void GuiLoop::discardPosted() {
    std::deque<Call> dropped, droppedOutermost;
    {
        std::lock_guard<std::mutex> lock(postedMutex);
        dropped.swap(posted);
        droppedOutermost.swap(outermost);
    }
}

// ---- GUI thread -----------------------------------------------------------------------------

GuiLoop::TimePoint GuiLoop::now() const { return fakeClock ? fakeNow : Clock::now(); }

GuiLoop::TimerId GuiLoop::setTimer(TimerId id, int periodMs, TimerProc proc) {
    requireGuiThread();
    if (takeArmRefusal()) return 0;
    TimePoint due = now() + milliseconds(std::max(periodMs, 0));
    milliseconds period(std::max(periodMs, 1));
    if (id != 0) {
        auto found = timers.find(id);
        if (found != timers.end()) {
            found->second.period = period;
            found->second.proc = std::move(proc);
            armNativeTimer(id, found->second, due);
            return id;
        }
    }
    try {
        while (nextTimerId == 0 || timers.count(nextTimerId)) ++nextTimerId;
        TimerId newId = nextTimerId++;
        auto inserted = timers.emplace(newId, NativeTimer{due, period, std::move(proc), 0}).first;
        armNativeTimer(newId, inserted->second, due);
        return newId;
    } catch (const std::bad_alloc&) {
        lastTimerError = ENOMEM;
        return 0;
    }
}

bool GuiLoop::killTimer(TimerId id) {
    requireGuiThread();
    // Its entry in the due queue goes stale and is dropped when it comes to the top.
    return timers.erase(id) > 0;
}

bool GuiLoop::startService(int periodMs, Call proc) {
    requireGuiThread();
    if (takeArmRefusal()) return false;
    service.running = true;
    service.period = milliseconds(std::max(periodMs, 1));
    service.proc = std::move(proc);
    service.lastTick = now();
    service.lookedAt = service.lastTick;
    service.armed = false;
    return true;
}

void GuiLoop::stopService() {
    requireGuiThread();
    service.running = false;
    service.armed = false;
    service.proc = nullptr;
}

void GuiLoop::watchDescriptor(int fd, Call onReadable) {
    requireGuiThread();
    watched[fd] = std::move(onReadable);
}

void GuiLoop::unwatchDescriptor(int fd) {
    requireGuiThread();
    watched.erase(fd);
}

// ---- inside ---------------------------------------------------------------------------------

void GuiLoop::requireGuiThread() const {
    std::thread::id current = driver.load(std::memory_order_acquire);
    // Without a driver nobody else can be inside (set-up, or the end of the process).
    if (current != std::thread::id{} && current != std::this_thread::get_id()) {
        TARSEL_THROW(tarsel::com::exceptions::IllegalStateException, "GUI loop used outside the GUI thread");
    }
}

bool GuiLoop::takeArmRefusal() {
    if (refusedArms <= 0) return false;
    --refusedArms;
    lastTimerError = ENOMEM;
    return true;
}

void GuiLoop::armNativeTimer(TimerId id, NativeTimer& timer, TimePoint due) {
    timer.due = due;
    timer.armSeq = nextArmSeq++;
    dueQueue.push(DueEntry{due, timer.armSeq, id});
    // Re-arming leaves stale entries behind; rebuild the queue before they outnumber the timers.
    if (dueQueue.size() > 2 * timers.size() + 64) {
        std::vector<DueEntry> live;
        live.reserve(timers.size());
        for (const auto& [liveId, entry] : timers) live.push_back(DueEntry{entry.due, entry.armSeq, liveId});
        dueQueue = decltype(dueQueue)(std::greater<DueEntry>(), std::move(live));
    }
}

const GuiLoop::DueEntry* GuiLoop::topValidDue() {
    while (!dueQueue.empty()) {
        const DueEntry& top = dueQueue.top();
        auto found = timers.find(top.id);
        if (found != timers.end() && found->second.armSeq == top.armSeq) return &top;
        dueQueue.pop();
    }
    return nullptr;
}

bool GuiLoop::runPostedCalls() {
    bool ran = runQueued(posted);
    if (turnDepth == 1) ran = runQueued(outermost) || ran;
    return ran;
}

bool GuiLoop::runQueued(std::deque<Call>& queue) {
    std::size_t count;
    {
        std::lock_guard<std::mutex> lock(postedMutex);
        count = queue.size();
    }
    // Taken one at a time, and each run and destroyed outside the lock (a call may post again):
    // a call that waits in a nested turn of the loop (a dialog) leaves the calls queued behind it
    // to that turn instead of holding them until it returns. Calls posted meanwhile wait for the
    // next turn, so a turn always ends.
    bool ran = false;
    for (std::size_t i = 0; i < count && !isLeaving(); ++i) {
        Call call;
        {
            std::lock_guard<std::mutex> lock(postedMutex);
            if (queue.empty()) break;
            call = std::move(queue.front());
            queue.pop_front();
        }
        ran = true;
        try {
            call();
        } catch (...) {
            logCaughtFailure("a call posted to the GUI thread threw");
        }
    }
    return ran;
}

bool GuiLoop::runDueTimers(TimePoint at) {
    // Timers armed during this turn (by a tick or by the service) wait for the next turn, so a
    // turn always ends.
    const std::uint64_t armedBefore = nextArmSeq;
    bool ran = false;
    while (const DueEntry* top = topValidDue()) {
        if (top->due > at || top->armSeq >= armedBefore || isLeaving()) break;
        DueEntry entry = *top;
        dueQueue.pop();
        NativeTimer& timer = timers.find(entry.id)->second;
        TimerProc proc = timer.proc;  // the callback may kill or re-arm its own timer
        TimePoint next = entry.due + timer.period;
        if (next <= at) next = at + timer.period;  // late: no burst of missed ticks
        armNativeTimer(entry.id, timer, next);
        ran = true;
        try {
            proc(entry.id);
        } catch (...) {
            logCaughtFailure("a timer callback threw");
        }
    }
    return ran;
}

void GuiLoop::noticeServiceWork(TimePoint at) {
    if (!service.running) return;
    const TimePoint lookedBefore = service.lookedAt;
    service.lookedAt = at;
    if (service.armed || !serviceWork.load()) return;
    // The work came after the loop last looked: its tick is the first of the service's grid after
    // that look, or, when that one is past already, the first one from now on; just as a service
    // timer that ticked all along would have it.
    const nanoseconds period = service.period;
    auto firstAfter = [&](TimePoint t) -> long long {
        return t < service.lastTick ? 1 : (t - service.lastTick) / period + 1;
    };
    auto firstFrom = [&](TimePoint t) -> long long {
        return t <= service.lastTick ? 1 : ((t - service.lastTick) + period - nanoseconds(1)) / period;
    };
    auto steps = firstAfter(lookedBefore);
    if (service.lastTick + steps * period < at) steps = firstFrom(at);
    service.armed = true;
    service.due = service.lastTick + steps * period;
}

bool GuiLoop::runServiceIfDue(TimePoint at) {
    if (!service.running || !service.armed || at < service.due || isLeaving()) return false;
    service.armed = false;
    service.lastTick = service.due;
    // Cleared before the run: work that arrives while the service runs asks for the next tick.
    serviceWork.store(false);
    Call proc = service.proc;
    try {
        proc();
    } catch (...) {
        logCaughtFailure("the timer service threw");
    }
    return true;
}

void GuiLoop::drainWake() {
    std::uint64_t count;
    [[maybe_unused]] ssize_t got = ::read(wakeFd, &count, sizeof count);
}

bool GuiLoop::pollDescriptors(int timeoutMs, const std::optional<nanoseconds>& precise) {
    // With a timeout this is the loop's wait (the wake-up descriptor included); without, it only
    // runs the callbacks of watched descriptors that are readable now.
    const bool waiting = timeoutMs != 0 || precise;
    std::vector<pollfd> fds;
    fds.reserve(watched.size() + 1);
    if (waiting) fds.push_back(pollfd{wakeFd, POLLIN, 0});
    for (const auto& [fd, callback] : watched) fds.push_back(pollfd{fd, POLLIN, 0});
    if (fds.empty()) return false;
    int count;
    if (precise) {
        timespec limit{static_cast<time_t>(precise->count() / 1'000'000'000),
                       static_cast<long>(precise->count() % 1'000'000'000)};
        count = ::ppoll(fds.data(), fds.size(), &limit, nullptr);
    } else {
        count = ::poll(fds.data(), fds.size(), timeoutMs);
    }
    if (count <= 0 || waiting) return false;  // the next turn runs what the wait found
    bool ran = false;
    for (const pollfd& fd : fds) {
        if (fd.revents & POLLNVAL) {
            // A descriptor closed without being unwatched would wake every wait at once.
            logToolkitMessage("descriptor " + std::to_string(fd.fd) + " was closed while watched; no longer watched");
            watched.erase(fd.fd);
            continue;
        }
        if (!(fd.revents & (POLLIN | POLLHUP | POLLERR))) continue;
        auto found = watched.find(fd.fd);
        if (found == watched.end()) continue;  // unwatched by an earlier callback
        Call callback = found->second;
        ran = true;
        try {
            callback();
        } catch (...) {
            logCaughtFailure("a descriptor callback threw");
        }
    }
    return ran;
}

}  // namespace tarsel::glint::components
