// The GUI loop: the one event loop of the GUI thread. It keeps the thread's native timers, runs the
// calls posted to it from other threads, ticks a periodic service while it has work, and waits on
// file descriptors (its own wake-up descriptor, later the display connection) until the next thing
// is due. It never spins: with nothing due it sleeps until another thread posts or a descriptor
// becomes readable.
//
// One thread at a time drives the loop (the dedicated GUI thread, a program's own thread in
// `mainLoop`, or a test's manual pump with a fake clock); everything marked "GUI thread" below may
// only be called on that thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <queue>
#include <thread>
#include <unordered_map>
#include <vector>

namespace tarsel::glint::components {

namespace testing {
struct ToolkitAccess;
}  // namespace testing

class GuiLoop {
public:
    using Clock = std::chrono::steady_clock;
    using TimePoint = Clock::time_point;
    using TimerId = std::uintptr_t;
    using TimerProc = std::function<void(TimerId)>;
    using Call = std::function<void()>;

    /// Creates the wake-up descriptor; throws std::system_error when the system refuses it.
    GuiLoop();
    ~GuiLoop();
    GuiLoop(const GuiLoop&) = delete;
    GuiLoop& operator=(const GuiLoop&) = delete;

    // ---- any thread ------------------------------------------------------------------------

    /// Queues `call` to run on the GUI thread at the loop's next turn, after the calls queued before
    /// it. A call that throws is logged and the loop goes on.
    void post(Call call);
    /// Queues `call` ahead of the calls queued so far: it runs as soon as the call under way ends
    /// (what a waiting host asks for).
    void postFirst(Call call);
    /// Queues `call` like `post`, but it runs only in a turn of the loop's outermost level, never in
    /// a nested one (a dialog's wait): whatever the call ends cannot be under way below it.
    void postOutermost(Call call);
    /// Tells the service that it has work: it runs at its next tick (see `startService`).
    void requestServiceTick();
    /// Interrupts the loop's wait so that it looks at its state again.
    void wake();
    /// The driver is about to let go for good (the end of the process): from now on the loop's turns
    /// run nothing more, neither posted calls nor timers nor the service, so that the call under
    /// way is the last; what is queued stays queued. The next driver to take the loop clears it.
    void leave();
    bool isLeaving() const { return leaving.load(std::memory_order_acquire); }
    /// True on the thread that drives the loop now.
    bool isGuiThread() const;
    /// True while some thread drives the loop.
    bool hasDriver() const;

    // ---- drivers ---------------------------------------------------------------------------

    /// Makes the calling thread the loop's thread for the scope's lifetime. With `fakeClock` the
    /// loop's time stands still until `advanceTo` moves it. Throws IllegalStateException when
    /// another thread drives the loop.
    class DriveScope {
    public:
        DriveScope(GuiLoop& loop, bool fakeClock);
        ~DriveScope();
        DriveScope(const DriveScope&) = delete;
        DriveScope& operator=(const DriveScope&) = delete;

    private:
        GuiLoop& loop;
    };

    /// Real clock: runs turns and waits between them until `stop` is set (it is looked at after
    /// every turn; whoever sets it from another thread calls `wake`).
    void runUntil(const std::atomic<bool>& stop);
    /// Runs one turn: the posted calls, the timers due now (in due order; a timer armed during the
    /// turn waits for the next one), the watched descriptors that are readable, and the service
    /// when its tick is due. Returns whether anything ran.
    bool runTurn();
    /// Fake clock: moves the time forward to `target`, stopping at every instant at which a timer
    /// or the service is due and running what is due there.
    void advanceTo(TimePoint target);
    /// Waits up to `timeout` (real time) until a call is posted or the loop is woken, without
    /// running anything. Returns false when the time ran out.
    bool waitForWake(std::chrono::milliseconds timeout);
    /// The next instant at which a timer or the service is due; empty when nothing is (the loop then
    /// sleeps until it is woken).
    std::optional<TimePoint> nextDue();
    /// Drops every posted call that has not run yet (a test pump leaves nothing behind).
    void discardPosted();

    // ---- GUI thread ------------------------------------------------------------------------

    /// The loop's time: the steady clock, or the fake clock of a manual pump.
    TimePoint now() const;

    /// Arms a periodic native timer: with id 0 a new one (its id is returned), with the id of an
    /// armed timer that timer again (same id; the next tick comes one period from now). The first
    /// tick comes `periodMs` after now (a negative period counts as 0), later ones every period
    /// (at least 1 ms) until `killTimer`. Returns 0 when the timer cannot be armed; `lastError`
    /// then says why.
    TimerId setTimer(TimerId id, int periodMs, TimerProc proc);
    /// Disarms a native timer; an unknown id is ignored. Returns whether the id was armed.
    bool killTimer(TimerId id);
    /// The reason of the last failed `setTimer` (an errno value).
    int lastError() const { return lastTimerError; }
    std::size_t armedTimerCount() const { return timers.size(); }

    /// Starts the periodic service: `proc` runs on ticks every `periodMs` counted from now, but only
    /// on ticks for which `requestServiceTick` was called since the previous run; ticks without work
    /// do not wake the loop. Returns false (and sets `lastError`) when it cannot be started.
    bool startService(int periodMs, Call proc);
    void stopService();
    bool isServiceRunning() const { return service.running; }

    /// Calls `onReadable` on the GUI thread whenever `fd` can be read (the display connection).
    void watchDescriptor(int fd, Call onReadable);
    void unwatchDescriptor(int fd);

    /// Number of turns run so far (tests check that an idle loop does not turn).
    std::uint64_t turnCount() const { return turns.load(std::memory_order_relaxed); }

private:
    friend struct testing::ToolkitAccess;
    struct NativeTimer {
        TimePoint due;
        std::chrono::milliseconds period;
        TimerProc proc;
        std::uint64_t armSeq;
    };
    struct DueEntry {
        TimePoint due;
        std::uint64_t armSeq;
        TimerId id;
        bool operator>(const DueEntry& other) const {
            return due != other.due ? due > other.due : armSeq > other.armSeq;
        }
    };
    struct Service {
        bool running = false;
        std::chrono::milliseconds period{10};
        Call proc;
        TimePoint lastTick;  // grid point of the last tick (the start counts as one)
        TimePoint lookedAt;  // when the loop last looked for work (the grid up to here has passed)
        bool armed = false;  // work was seen; the tick is due at `due`
        TimePoint due;
    };

    void requireGuiThread() const;
    bool takeArmRefusal();
    void armNativeTimer(TimerId id, NativeTimer& timer, TimePoint due);
    const DueEntry* topValidDue();
    bool runPostedCalls();
    /// Runs the calls of `queue` queued at the start (one at a time, outside the lock).
    bool runQueued(std::deque<Call>& queue);
    bool runDueTimers(TimePoint at);
    bool runServiceIfDue(TimePoint at);
    void noticeServiceWork(TimePoint at);
    void drainWake();
    bool pollDescriptors(int timeoutMs, const std::optional<std::chrono::nanoseconds>& precise);

    // Shared with other threads.
    int wakeFd = -1;
    std::atomic<std::thread::id> driver{};
    std::atomic<bool> serviceWork{false};
    std::atomic<bool> leaving{false};
    std::mutex postedMutex;
    std::deque<Call> posted;     // guarded by postedMutex
    std::deque<Call> outermost;  // guarded by postedMutex

    // Owned by the driving thread (handed over with the driver, see DriveScope).
    bool fakeClock = false;
    TimePoint fakeNow{};
    std::unordered_map<TimerId, NativeTimer> timers;
    std::priority_queue<DueEntry, std::vector<DueEntry>, std::greater<DueEntry>> dueQueue;
    std::uint64_t nextArmSeq = 1;
    TimerId nextTimerId = 1;
    int lastTimerError = 0;
    int refusedArms = 0;  // the next arms that fail with ENOMEM (set by the test rigs)
    Service service;
    std::unordered_map<int, Call> watched;
    std::atomic<std::uint64_t> turns{0};  // read by tests on other threads
    int turnDepth = 0;                    // turns under way on the driving thread, nested ones too
};

}  // namespace tarsel::glint::components
