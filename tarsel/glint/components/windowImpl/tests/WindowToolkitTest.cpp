// ctest-label: subsystem-10
// The window toolkit: deferred calls and kept windows on a manual pump with a fake clock; the
// dedicated GUI thread, calls waited for with a deadline and the program's own loop on real threads.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <future>
#include <optional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "OS_Specific/linux/com/Dialogs.h"
#include "tarsel/com/Exception.h"
#include "tarsel/com/events/EventSender.h"
#include "tarsel/com/testing/ScopedVariable.h"
#include "tarsel/glint/FileResourceManager.h"
#include "tarsel/glint/components/windowImpl/ManualGuiPump.h"
#include "tarsel/glint/components/windowImpl/Win32WindowToolkit.h"
#include "tarsel/glint/components/windowImpl/WindowToolkit.h"

namespace {

using namespace std::chrono_literals;
using namespace tarsel::glint::components;

// Counts matches that do not overlap, because each search resumes behind the last match: "aa" is
// found once in "aaa". The part must not be empty, since the search position would then never move
// on.
int countOf(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t from = text.find(part); from != std::string::npos; from = text.find(part, from + part.size()))
        ++count;
    return count;
}

// The downcast is unchecked, so it holds only while getWindowToolkit() hands out a
// Win32WindowToolkit. The tests of real threads use it to reach getGuiThread() and getGuiLoop().
Win32WindowToolkit& toolkit() { return static_cast<Win32WindowToolkit&>(getWindowToolkit()); }

// ---- deferred calls on the manual pump ---------------------------------------------------------

class DeferredCallTest : public ::testing::Test {
protected:
    // Made anew for each test, so the fake clock starts at 0 and moves only when the test advances
    // it. The thread running the test acts as the GUI thread.
    ManualGuiPump pump;
    long now() const { return static_cast<long>(pump.elapsed().count()); }
};

// Follows one call through queue, service tick and timer: queued at 0, armed at tick 10, due at 10
// + 50 = 60. One millisecond earlier nothing may have run.
TEST_F(DeferredCallTest, RunsOnceOnTheLoopThreadNotBeforeItsDelay) {
    std::vector<long> runs;
    std::vector<std::thread::id> threads;
    std::thread caller([&] {
        // Queued from a second thread, so that the recorded thread id tells apart running on the
        // caller and running on the thread that advances the pump.
        getWindowToolkit().invokeLater(
            [&] {
                runs.push_back(now());
                threads.push_back(std::this_thread::get_id());
            },
            50);
    });
    // Joining before the clock moves fixes the queueing time at 0; otherwise the expected 60 would
    // depend on scheduling.
    caller.join();
    pump.advanceTo(59ms);  // queued at 0, armed at the service tick 10
    EXPECT_TRUE(runs.empty());
    pump.advanceTo(60ms);
    EXPECT_EQ(runs, (std::vector<long>{60}));
    // Goes far past the due time to show that the call does not repeat; its timer must also be
    // gone from the running count.
    pump.advanceTo(2000ms);
    EXPECT_EQ(runs.size(), 1u);
    EXPECT_EQ(threads, (std::vector<std::thread::id>{std::this_thread::get_id()}));
    EXPECT_EQ(pump.toolkit().runningTimerCount(), 0u);
}

// The calls are queued as 100, 0, 50 and must run as 0, 50, 100. One timer shared by them all
// would lose or reorder calls.
TEST_F(DeferredCallTest, EachCallHasItsOwnTimer) {
    std::vector<int> order;
    getWindowToolkit().invokeLater([&] { order.push_back(100); }, 100);
    getWindowToolkit().invokeLater([&] { order.push_back(0); }, 0);
    getWindowToolkit().invokeLater([&] { order.push_back(50); }, 50);
    pump.advanceTo(200ms);
    EXPECT_EQ(order, (std::vector<int>{0, 50, 100}));
}

// An owner ties a call to an object's lifetime: if it dies before the call is due, the call is
// dropped. A call given no owner runs regardless. In either case the stored function must be
// destroyed, along with whatever it captured.
TEST_F(DeferredCallTest, ACallWhoseOwnerDiedNeverRunsAndIsReleased) {
    struct Case {
        bool withOwner;
        bool ownerDies;
        bool runs;
    };
    // The clock runs on from case to case, each one taking 130 ms. That is more than the 60 ms a
    // call needs at most from queueing to its due time.
    for (const Case c : {Case{true, true, false}, Case{true, false, true}, Case{false, false, true}}) {
        SCOPED_TRACE(std::to_string(c.withOwner) + std::to_string(c.ownerDies));
        auto owner = std::make_shared<std::string>("owner");
        auto probe = std::make_shared<int>(0);
        // Expires only when the last copy of the stored function is gone, which makes the release
        // of the call observable.
        std::weak_ptr<int> released = probe;
        bool ran = false;
        getWindowToolkit().invokeLater([&ran, probe] { ran = true; }, 50, c.withOwner ? owner : nullptr);
        // Drops the test's own reference; from here on only the queued function keeps the probe
        // alive.
        probe.reset();
        // In the first case the timer was armed at 10 and is due at 60, so at 30 the call is
        // pending and the owner dies while its timer runs.
        pump.advance(30ms);
        if (c.ownerDies) owner.reset();
        pump.advance(100ms);
        EXPECT_EQ(ran, c.runs);
        EXPECT_TRUE(released.expired());  // the timer fired once and was released with the call
    }
}

// Exceptions must not leave the loop. One failure is a standard exception, logged with its text,
// and the other a thrown int, which has no text and is logged as unknown. The third call, due
// later, proves that the loop survived both.
TEST_F(DeferredCallTest, AThrowingCallIsLoggedOnceAndTheLoopGoesOn) {
    bool after = false;
    ::testing::internal::CaptureStderr();
    getWindowToolkit().invokeLater([] { throw std::runtime_error("deferred failure"); }, 0);
    getWindowToolkit().invokeLater([] { throw 42; }, 0);
    getWindowToolkit().invokeLater([&] { after = true; }, 5);
    pump.advanceTo(100ms);
    std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(after);
    EXPECT_EQ(countOf(log, "deferred failure"), 1) << log;
    EXPECT_EQ(countOf(log, "unknown exception"), 1) << log;
    // Two line ends in total: one line for each failure and nothing else written to stderr.
    EXPECT_EQ(countOf(log, "\n"), 2) << log;
}

// Stopping the service stops the tick that arms queued calls, but the queue still accepts them.
// The call made at 0 outlasts 500 ms of standstill and runs at 510, the first tick after the
// restart.
TEST_F(DeferredCallTest, ACallMadeWhileTheServiceIsStoppedWaitsForIt) {
    bool ran = false;
    pump.toolkit().killAllTimers();
    getWindowToolkit().invokeLater([&] { ran = true; }, 0);
    pump.advanceTo(500ms);
    EXPECT_FALSE(ran);
    // Restarts the service on the timer implementation itself, so the pump goes on driving it. The
    // call of the same name on getWindowToolkit() hands out an owner instead.
    static_cast<Win32TimerImpl&>(pump.toolkit()).startTimerService();
    pump.advanceTo(510ms);
    EXPECT_TRUE(ran);
}

// The refusal reaches the caller straight away, where the mistake was made, and not the loop when
// the call would be due.
TEST_F(DeferredCallTest, AnEmptyCallIsRefused) {
    EXPECT_THROW(getWindowToolkit().invokeLater(nullptr, 0), tarsel::com::exceptions::IllegalArgumentException);
}

TEST_F(DeferredCallTest, InvokeAndWaitOnTheGuiThreadRunsAtOnce) {
    // Nobody advances the pump during this call and the deadline is zero, so only running the
    // function directly can give 7.
    EXPECT_EQ(getWindowToolkit().invokeAndWait([] { return 7; }, 0ms), 7);
}

TEST_F(DeferredCallTest, InvokeAndWaitFromAnotherThreadRunsWhenThePumpRuns) {
    // The async policy forces a thread of its own. A deferred policy would run the function inside
    // get() on this thread, and nothing would cross threads.
    std::future<std::thread::id> result = std::async(std::launch::async, [] {
        return getWindowToolkit().invokeAndWait([] { return std::this_thread::get_id(); }, 10s);
    });
    // The worker blocks until the pump serves it, so this has to come before get(); the other way
    // round both would wait for each other until the deadline.
    ASSERT_TRUE(pump.waitAndRun(10s));
    EXPECT_EQ(result.get(), std::this_thread::get_id());
}

// Eight threads queue calls and switch timers while this thread pumps. Afterwards no call may be
// lost, none may have run on a worker, and a stopped timer must stay silent.
TEST_F(DeferredCallTest, ManyThreadsCallingAndStartingAndStoppingTimersAtOnce) {
    constexpr int threads = 8;
    constexpr int rounds = 200;
    std::atomic<int> ranOffThread{0};
    std::atomic<int> calls{0};
    std::atomic<int> finished{0};
    const std::thread::id guiThread = std::this_thread::get_id();
    auto shared = ToolkitGenericTimer::create(3);
    shared->setRepetitions(-1);
    std::vector<std::shared_ptr<ToolkitGenericTimer>> own;
    // Sized once, because atomics cannot be moved when a vector grows. The listeners keep a
    // reference to it and pick their slot by index.
    std::vector<std::atomic<int>> ownTicks(threads);
    for (int t = 0; t < threads; ++t) {
        own.push_back(ToolkitGenericTimer::create(2));
        own.back()->setRepetitions(-1);
        // The index is captured by value, since the loop variable changes and ends before the
        // first tick.
        own.back()->addEventListener([&ownTicks, t](void*, const TimerEvent&) { ++ownTicks[t]; });
    }
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < rounds; ++i) {
                getWindowToolkit().invokeLater(
                    [&] {
                        if (std::this_thread::get_id() != guiThread) ++ranOffThread;
                        ++calls;
                    },
                    i % 7);
                // The last round is 199, an odd number, so each worker leaves its own timer
                // stopped.
                i % 2 ? own[t]->stop() : own[t]->start();
                // Here all workers compete for one timer. As 199 % 3 is 1, the last thing each of
                // them does to it is a start.
                i % 3 ? shared->start() : shared->stop();
            }
            own[t]->stop();
            ++finished;
        });
    }
    while (finished.load() < threads) pump.advance(1ms);
    for (std::thread& worker : workers) worker.join();
    // The longest delay is 6 ms and arming waits for the next tick, so 100 ms is ample for the
    // calls still queued when the workers ended.
    pump.advance(100ms);
    // 8 threads times 200 rounds makes 1600 calls, each counted once.
    EXPECT_EQ(calls.load(), threads * rounds);
    EXPECT_EQ(ranOffThread.load(), 0);
    std::vector<int> ticksAfter;
    for (int t = 0; t < threads; ++t) {
        EXPECT_FALSE(own[t]->isRunning());
        ticksAfter.push_back(ownTicks[t].load());
    }
    // The shared timer's mark matches what the loop does with it.
    EXPECT_EQ(shared->isRunning(), pump.toolkit().runningTimerCount() == 1u);
    // By now the workers' own timers are stopped and those of the deferred calls are spent, so
    // only the shared one can still be counted.
    EXPECT_EQ(pump.toolkit().runningTimerCount(), shared->isRunning() ? 1u : 0u);
    // A timer of 2 ms that was marked as stopped but still armed would tick many times in this
    // span and change its count.
    pump.advance(100ms);
    for (int t = 0; t < threads; ++t) EXPECT_EQ(ownTicks[t].load(), ticksAfter[t]);
}

// ---- kept windows -----------------------------------------------------------------------------

/// The least a window must offer the toolkit: its close event.
struct TestWindow {
    tarsel::com::events::EventSender<OnCloseEvent> closeEvents;
    boost::signals2::connection addOnCloseListener(const std::function<void(void*, const OnCloseEvent&)>& listener) {
        return closeEvents.addEventListener(listener);
    }
    // Only tells the listeners. The window does not destroy itself; letting go of it is up to the
    // toolkit that listens.
    void close() { closeEvents.notifyListeners(this, OnCloseEvent{}); }
};

// The toolkit holds a registered window by itself until some time after its close event. Closed at
// 1000, the release is armed at tick 1010 and due at 1060, so at 1049 the window must still exist.
TEST_F(DeferredCallTest, ARegisteredWindowLivesUntil50msAfterItsClose) {
    auto window = std::make_shared<TestWindow>();
    std::weak_ptr<TestWindow> watch = window;
    getWindowToolkit().registerWindow(window);
    getWindowToolkit().registerWindow(window);  // one entry
    // Once the test's shared pointer is reset, this pointer is valid only because the toolkit
    // keeps the window.
    TestWindow* raw = window.get();
    window.reset();
    pump.advanceTo(1000ms);
    ASSERT_FALSE(watch.expired());  // open and held by nobody else
    raw->close();
    pump.advanceTo(1049ms);
    EXPECT_FALSE(watch.expired());
    pump.advanceTo(1060ms);  // 50 ms from the service tick that follows the close
    EXPECT_TRUE(watch.expired());
}

// Registering again has to cancel a pending release. The first close would free the window at 60,
// yet it is still there at 500; the second close at 500 is armed at 510 and frees it at 560.
TEST_F(DeferredCallTest, AWindowOpenedAgainBeforeItsReleaseStaysKept) {
    auto window = std::make_shared<TestWindow>();
    std::weak_ptr<TestWindow> watch = window;
    TestWindow* raw = window.get();
    getWindowToolkit().registerWindow(window);
    raw->close();  // its release is due at 60
    pump.advanceTo(20ms);
    getWindowToolkit().registerWindow(window);  // opened again
    // Given up only after the second registration, so that from here the toolkit alone decides how
    // long the window lives.
    window.reset();
    pump.advanceTo(500ms);
    EXPECT_FALSE(watch.expired());
    raw->close();
    pump.advanceTo(560ms);
    EXPECT_TRUE(watch.expired());
}

// ---- global slots -------------------------------------------------------------------------------

TEST(WindowToolkitSlots, GlobalPropertiesAreTypedValuesByKey) {
    static int round = 0;  // a key of its own on every run in one process
    const std::string key = "test.property." + std::to_string(++round);
    // An unset key reads as null. The later steps store a wrapped null pointer and then an int
    // under one key, so a value may be replaced by one of another type.
    EXPECT_EQ(getGlobalProperty(key), nullptr);
    auto first = tarsel::com::createObject<void*>(nullptr);
    setGlobalProperty(key, first);
    EXPECT_EQ(getGlobalProperty(key), first);
    auto second = tarsel::com::createObject<int>(3);
    setGlobalProperty(key, second);
    EXPECT_EQ(getGlobalProperty(key), second);
}

TEST(WindowToolkitSlots, TheMouseEventCreatorPrototypeIsMadeOnceAndReplaceable) {
    WindowToolkit& toolkit = getWindowToolkit();
    auto made = toolkit.getMouseEventCreatorPrototype();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(toolkit.getMouseEventCreatorPrototype(), made);
    auto other = std::make_shared<MouseEventCreator>();
    toolkit.setMouseEventCreatorPrototype(other);
    EXPECT_EQ(toolkit.getMouseEventCreatorPrototype(), other);
}

TEST(WindowToolkitSlots, SettingTheResourceManagerReturnsThePreviousOne) {
    // Made-up addresses that are only compared. Nothing may use the resource manager until the
    // last line of the test has put the earlier one back.
    auto* first = reinterpret_cast<tarsel::glint::IResourceManager*>(0x1000);
    auto* second = reinterpret_cast<tarsel::glint::IResourceManager*>(0x2000);
    tarsel::glint::IResourceManager* before = setResourceManager(first);
    EXPECT_EQ(getResourceManager(), first);
    EXPECT_EQ(setResourceManager(second), first);
    EXPECT_EQ(setResourceManager(before), second);
}

/// An Xvfb server of the given size on a display number it picks itself; DISPLAY points at it
/// while the object lives.
// NOLINTBEGIN(concurrency-mt-unsafe): a test's set-up and tear-down, while no other thread runs
class VirtualDisplay {
public:
    // Starts the server and waits until it reports its display number through a pipe. The wait
    // ends at the line end or when the pipe closes, so a server that dies early leaves the number
    // empty and the object not ready.
    explicit VirtualDisplay(const std::string& geometry) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        std::string fd = std::to_string(fds[1]);
        std::vector<std::string> args = {"Xvfb", "-displayfd", fd, "-screen", "0", geometry, "-nolisten", "tcp"};
        std::vector<char*> argv;
        // These pointers lead into the strings of args, which must stay unchanged until the spawn.
        // The list has to end with a null pointer.
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        // The pid is unspecified after a failed spawn. Zero marks that no server exists, which
        // skips the read below and the kill in the destructor; a kill with pid 0 would hit the
        // test's own process group.
        if (::posix_spawnp(&pid, "Xvfb", nullptr, nullptr, argv.data(), environ) != 0) pid = 0;
        ::close(fds[1]);
        std::string number;
        char c;
        while (pid && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        // Copied into a string before DISPLAY is overwritten, because the pointer from getenv may
        // not outlive the change.
        if (const char* old = std::getenv("DISPLAY")) previous = old;
        if (!number.empty()) {
            ::setenv("DISPLAY", (":" + number).c_str(), 1);
            // Set only once a number has arrived: a reply of 99 gives DISPLAY the value ":99".
            ready = true;
        }
    }
    // Ends the server and waits for it, so that no zombie process is left behind.
    ~VirtualDisplay() {
        previous ? ::setenv("DISPLAY", previous->c_str(), 1) : ::unsetenv("DISPLAY");
        if (pid) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }
    // To be checked before the display is used; while it is false, the constructor has not changed
    // DISPLAY.
    bool ready = false;

private:
    pid_t pid = 0;
    // Empty stands for a variable that was not set, which differs from one set to an empty text.
    std::optional<std::string> previous;
};
// NOLINTEND(concurrency-mt-unsafe)

TEST(WindowToolkitScreen, TheScreenSizeSpansEveryMonitorOfTheDisplay) {
    VirtualDisplay display("3200x900x24");  // two monitors of 1600 side by side
    // Xvfb is an external program that a machine may lack, so its absence skips the test instead
    // of failing it.
    if (!display.ready) GTEST_SKIP() << "Xvfb could not be started";
    EXPECT_EQ(getWindowToolkit().getScreenSize(), tarsel::glint::Dimension(3200, 900));
}

TEST(WindowToolkitScreen, WithoutADisplayTheHeadlessScreenIsReported) {
    // Removes DISPLAY for this scope only, whatever the machine running the test has set.
    const tarsel::com::testing::ScopedVariable display("DISPLAY", std::nullopt);
    EXPECT_EQ(getWindowToolkit().getScreenSize(), Win32WindowToolkit::headlessScreenSize);
}

TEST(WindowToolkitSlots, WithoutAnInstalledManagerTheFileResourceManagerServes) {
    // Null clears the slot. The next read then installs the file manager, which the final exchange
    // confirms by returning it as the previous one.
    tarsel::glint::IResourceManager* before = setResourceManager(nullptr);
    tarsel::glint::IResourceManager* files = &tarsel::glint::FileResourceManager::getInstance();
    EXPECT_EQ(getResourceManager(), files);
    EXPECT_EQ(getResourceManager(), files);
    EXPECT_EQ(setResourceManager(before), files);  // it stayed installed
}

TEST(WindowToolkitSlots, TheToolkitIsOneObject) { EXPECT_EQ(&getWindowToolkit(), &getWindowToolkit()); }

// ---- the dedicated GUI thread and the program's own loop (real time) ----------------------------

std::thread::id guiThreadId() {
    // Also serves as a barrier: it returns only after the GUI thread has taken its turn. The 10 s
    // are a limit for a hung thread, not an expected time.
    return getWindowToolkit().invokeAndWait([] { return std::this_thread::get_id(); }, 10s);
}

// Owners are counted: the first starts the thread, the second only adds to the count, and the
// thread ends with the last. The second round shows that it can be started afresh after it was
// joined.
TEST(GuiThread, StartsWithTheFirstOwnerAndIsJoinedWhenTheLastLeavesTwice) {
    // Shared with the abandoned call, so the flag exists for as long as the toolkit might still
    // hold that function.
    auto abandoned = std::make_shared<std::atomic<bool>>(false);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_FALSE(toolkit().getGuiThread().isThreadRunning());
        auto first = getWindowToolkit().startTimerService();
        EXPECT_TRUE(toolkit().getGuiThread().isThreadRunning());
        auto second = getWindowToolkit().startTimerService();
        std::thread::id gui = guiThreadId();
        EXPECT_NE(gui, std::this_thread::get_id());
        std::promise<std::thread::id> deferred;
        getWindowToolkit().invokeLater([&] { deferred.set_value(std::this_thread::get_id()); }, 0);
        auto ranOn = deferred.get_future();
        ASSERT_EQ(ranOn.wait_for(10s), std::future_status::ready);
        EXPECT_EQ(ranOn.get(), gui);
        first.reset();
        EXPECT_TRUE(toolkit().getGuiThread().isThreadRunning());
        EXPECT_EQ(guiThreadId(), gui);
        second.reset();  // joined before this returns
        EXPECT_FALSE(toolkit().getGuiThread().isThreadRunning());
        // Without a GUI thread nothing answers; the abandoned call never runs, not even later.
        EXPECT_THROW(getWindowToolkit().invokeAndWait([abandoned] { *abandoned = true; }, 20ms),
                     tarsel::com::DeadLockException);
    }
    // A new GUI thread would run anything left in the queue, so the abandoned call has its last
    // chance here before the flag is read.
    auto owner = getWindowToolkit().startTimerService();
    guiThreadId();
    EXPECT_FALSE(abandoned->load());
}

// Checks the right to touch windows from three sides: the thread that made the owner loses it at
// once, an unrelated thread never gets it, and the GUI thread has it. Fifty rounds vary how late
// the new thread is scheduled.
TEST(GuiThread, DrivesTheLoopBeforeItsFirstOwnerGetsIt) {
    // Whoever made the first owner may hand window work on at once: from then on no other thread
    // may touch windows, however soon it asks and however late the GUI thread is scheduled.
    for (int round = 0; round < 50; ++round) {
        EXPECT_TRUE(getWindowToolkit().mayTouchWindowsHere()) << "nobody drives: this thread may";
        auto owner = getWindowToolkit().startTimerService();
        EXPECT_TRUE(toolkit().getGuiLoop().hasDriver()) << round;
        EXPECT_FALSE(getWindowToolkit().mayTouchWindowsHere()) << round;
        bool elsewhere = false;
        // A plain bool suffices, as the join orders the write before the read.
        std::thread other([&] { elsewhere = getWindowToolkit().mayTouchWindowsHere(); });
        other.join();
        EXPECT_FALSE(elsewhere) << round;
        EXPECT_TRUE(getWindowToolkit().invokeAndWait([] { return getWindowToolkit().mayTouchWindowsHere(); }, 10s));
    }
}

/// A dialog program that waits until it is signalled (SIGUSR1 answers Yes, SIGUSR2 No) and writes
/// its process id into `pidFile` first.
std::string writeWaitingDialog(const std::string& folder, const std::string& pidFile) {
    // Builds a shell script that stands in for the dialog program. Its exit code carries the
    // answer, 0 for Yes and 1 for No. The short sleeps matter because a shell runs a trap only
    // after its current command has ended. An empty result means the file could not be created.
    const std::string path = folder + "/waiting-dialog";
    FILE* file = std::fopen(path.c_str(), "w");
    if (!file) return "";
    std::fprintf(file,
                 "#!/bin/sh\necho $$ > '%s'\ntrap 'exit 0' USR1\ntrap 'exit 1' USR2\n"
                 "while :; do sleep 0.02; done\n",
                 pidFile.c_str());
    // Has to be closed before it is run: the text may still be buffered, and Linux refuses to
    // execute a file open for writing.
    std::fclose(file);
    ::chmod(path.c_str(), 0755);
    return path;
}

// Polls up to 500 times with 10 ms between, about 5 s. Callers must check for -1 before they
// signal, since kill with -1 addresses every process it may reach.
pid_t waitForPidFile(const std::string& pidFile) {
    for (int i = 0; i < 500; ++i) {
        if (FILE* file = std::fopen(pidFile.c_str(), "r")) {
            int pid = 0;
            const int read = std::fscanf(file, "%d", &pid);
            std::fclose(file);
            // The shell creates the file before echo fills it, so a file that exists may still be
            // empty; only a complete positive number counts.
            if (read == 1 && pid > 0) return pid;
        }
        std::this_thread::sleep_for(10ms);
    }
    return -1;
}

TEST(GuiThread, ADialogOnTheGuiThreadLetsItServeWhileThePersonAnswers) {
    char folderTemplate[] = "/tmp/gw-dialog-XXXXXX";
    ASSERT_NE(::mkdtemp(folderTemplate), nullptr);
    const std::string folder = folderTemplate;
    const std::string pidFile = folder + "/pid";
    const std::string program = writeWaitingDialog(folder, pidFile);
    ASSERT_FALSE(program.empty());
    auto owner = getWindowToolkit().startTimerService();
    const std::thread::id gui = guiThreadId();

    ::com::DesktopDialogs dialogs(::com::DesktopDialogs::Environment{program, true});
    std::promise<::com::DialogAnswer> answered;
    // Posted rather than waited for, because show() returns only once the dialog is answered and
    // this thread has to give that answer.
    toolkit().getGuiLoop().post([&] {
        answered.set_value(dialogs.show(::com::DialogRequest{::com::DialogKind::Question, "Q", "?", "", 0}));
    });
    const pid_t child = waitForPidFile(pidFile);
    ASSERT_GT(child, 0) << "the dialog program did not start";

    // The person has not answered: calls handed to the GUI thread, timers and later calls run.
    for (int i = 0; i < 20; ++i) {
        // Each round trip is timed by itself, so a GUI thread that served only now and then would
        // be noticed.
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(guiThreadId(), gui);
        EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
    }
    std::promise<void> ticked;
    getWindowToolkit().invokeLater([&] { ticked.set_value(); }, 20);
    EXPECT_EQ(ticked.get_future().wait_for(5s), std::future_status::ready);
    auto answer = answered.get_future();
    // Makes sure the dialog is still open, so that the confirmation checked below can only come
    // from the signal.
    EXPECT_EQ(answer.wait_for(50ms), std::future_status::timeout) << "answered before the person did";

    ::kill(child, SIGUSR1);
    ASSERT_EQ(answer.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(answer.get().outcome, ::com::DialogAnswer::Outcome::Confirmed);
    std::filesystem::remove_all(folder);
}

TEST(GuiThread, CancellingTheOpenDialogsAnswersThemAsCancelled) {
    char folderTemplate[] = "/tmp/gw-dialog-XXXXXX";
    ASSERT_NE(::mkdtemp(folderTemplate), nullptr);
    const std::string folder = folderTemplate;
    const std::string pidFile = folder + "/pid";
    const std::string program = writeWaitingDialog(folder, pidFile);
    auto owner = getWindowToolkit().startTimerService();
    ::com::DesktopDialogs dialogs(::com::DesktopDialogs::Environment{program, true});
    // One asked on the GUI thread, which serves meanwhile, one on a thread of its own, which waits.
    std::promise<::com::DialogAnswer> onGui;
    toolkit().getGuiLoop().post([&] {
        onGui.set_value(dialogs.show(::com::DialogRequest{::com::DialogKind::InputText, "T", "x", "", 0}));
    });
    ASSERT_GT(waitForPidFile(pidFile), 0);
    // Both dialogs write to the same file. Without the removal the next wait would read the first
    // dialog's id and go on before the second had started.
    std::filesystem::remove(pidFile);
    std::promise<::com::DialogAnswer> elsewhere;
    std::thread asker([&] {
        elsewhere.set_value(dialogs.show(::com::DialogRequest{::com::DialogKind::Warning, "W", "!", "", 0}));
    });
    ASSERT_GT(waitForPidFile(pidFile), 0);

    const auto started = std::chrono::steady_clock::now();
    ::com::cancelOpenDialogs();
    auto first = onGui.get_future();
    auto second = elsewhere.get_future();
    // Waiting with a limit before the join turns a dialog that was not cancelled into a failed
    // check instead of an endless wait.
    ASSERT_EQ(first.wait_for(5s), std::future_status::ready);
    ASSERT_EQ(second.wait_for(5s), std::future_status::ready);
    asker.join();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
    const ::com::DialogAnswer a = first.get(), b = second.get();
    EXPECT_EQ(a.outcome, ::com::DialogAnswer::Outcome::Declined);
    // A cancelled text input must not hand over any text.
    EXPECT_EQ(a.text, "");
    EXPECT_EQ(b.outcome, ::com::DialogAnswer::Outcome::Declined);
    std::filesystem::remove_all(folder);
}

TEST(GuiThread, InvokeAndWaitReturnsTheResultAndRethrowsWhatTheCallThrew) {
    auto owner = getWindowToolkit().startTimerService();
    EXPECT_EQ(getWindowToolkit().invokeAndWait([] { return std::string("done"); }, 10s), "done");
    // The exception is thrown on the GUI thread and must arrive here with its own type, not as a
    // general failure of the wait.
    EXPECT_THROW(getWindowToolkit().invokeAndWait([]() -> int { throw std::out_of_range("x"); }, 10s),
                 std::out_of_range);
    // Nested on the GUI thread: runs at once instead of waiting for itself.
    int nested = getWindowToolkit().invokeAndWait(
        [] { return getWindowToolkit().invokeAndWait([] { return 5; }, 10s) + 1; }, 10s);
    EXPECT_EQ(nested, 6);
}

TEST(GuiThread, ABusyGuiThreadMakesTheWaitEndAtItsDeadline) {
    auto owner = getWindowToolkit().startTimerService();
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> busy;
    // Occupies the GUI thread until the test releases it. The shared future is captured by value,
    // so the function has its own handle to wait on.
    toolkit().getGuiLoop().post([&busy, released] {
        busy.set_value();
        released.wait();
    });
    // Without this wait the next call might be served before the blocking one began, and no
    // deadline would pass.
    busy.get_future().wait();
    auto lateCall = std::make_shared<std::atomic<bool>>(false);
    auto started = std::chrono::steady_clock::now();
    EXPECT_THROW(getWindowToolkit().invokeAndWait([lateCall] { *lateCall = true; }, 30ms),
                 tarsel::com::DeadLockException);
    EXPECT_GE(std::chrono::steady_clock::now() - started, 30ms);
    // Has to come before guiThreadId(), which needs the GUI thread free again.
    release.set_value();
    guiThreadId();  // runs after the abandoned call's turn
    EXPECT_FALSE(lateCall->load());
}

TEST(GuiThread, MainLoopRunsTheLoopOnTheCallingThreadUntilQuit) {
    std::promise<std::thread::id> loopThread;
    std::thread program([&] {
        loopThread.set_value(std::this_thread::get_id());
        // Blocks this thread until quit(), which is why the program gets a thread of its own in
        // the test.
        getWindowToolkit().mainLoop();
    });
    std::thread::id expected = loopThread.get_future().get();
    // May be asked before mainLoop() has begun; the call then waits in the queue until the loop
    // serves it.
    EXPECT_EQ(guiThreadId(), expected);
    // Owners taken meanwhile only count: the program's thread stays the GUI thread.
    auto owner = getWindowToolkit().startTimerService();
    EXPECT_FALSE(toolkit().getGuiThread().isThreadRunning());
    // The loop already has a thread driving it, so a second one is turned away instead of sharing
    // it.
    EXPECT_THROW(getWindowToolkit().mainLoop(), tarsel::com::exceptions::IllegalStateException);
    getWindowToolkit().quit();
    program.join();
    // The owner left over gets the dedicated thread.
    EXPECT_TRUE(toolkit().getGuiThread().isThreadRunning());
    EXPECT_NE(guiThreadId(), expected);
    owner.reset();
    EXPECT_FALSE(toolkit().getGuiThread().isThreadRunning());
}

TEST(GuiThread, ThreadsCallingLaterAndWaitingAtOnce) {
    auto owner = getWindowToolkit().startTimerService();
    const std::thread::id gui = guiThreadId();
    constexpr int threads = 8;
    constexpr int rounds = 50;
    std::atomic<int> deferred{0};
    std::atomic<int> offThread{0};
    std::promise<void> allDeferred;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            auto timer = ToolkitGenericTimer::create(1);
            timer->setRepetitions(-1);
            for (int i = 0; i < rounds; ++i) {
                getWindowToolkit().invokeLater(
                    [&] {
                        if (std::this_thread::get_id() != gui) ++offThread;
                        // The increment gives each call a different number, so exactly one sees 8
                        // * 50 = 400 and the promise is set once; setting it twice would throw.
                        if (++deferred == threads * rounds) allDeferred.set_value();
                    },
                    i % 3);
                i % 2 ? timer->stop() : timer->start();
                // Rounds 0, 10, 20, 30 and 40 also wait for an answer, which mixes blocking calls
                // with the deferred ones.
                if (i % 10 == 0) {
                    EXPECT_EQ(getWindowToolkit().invokeAndWait([] { return std::this_thread::get_id(); }, 10s), gui);
                }
            }
            timer->stop();
        });
    }
    for (std::thread& worker : workers) worker.join();
    // The workers may be done while their calls are still queued. Those calls refer to locals of
    // this test, so it must not end before the last has run.
    ASSERT_EQ(allDeferred.get_future().wait_for(10s), std::future_status::ready);
    EXPECT_EQ(offThread.load(), 0);
}

}  // namespace
