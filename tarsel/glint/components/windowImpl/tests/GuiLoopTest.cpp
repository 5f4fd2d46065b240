// ctest-label: subsystem-10
// The GUI loop's own mechanics on loops of their own: native timers, the service grid, posted
// calls, descriptors and the idle wait.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tarsel/com/Exception.h"
#include "tarsel/glint/components/testing/ToolkitAccess.h"
#include "tarsel/glint/components/windowImpl/GuiLoop.h"

namespace {

using namespace std::chrono_literals;
using tarsel::glint::components::GuiLoop;

/// A loop driven by the test thread with a fake clock; times are in ms since the start.
struct FakeLoop {
    // Members are initialised in this order and destroyed in reverse: the scope needs a living
    // loop, and the start is read once the scope has put the fake clock in place.
    GuiLoop loop;
    GuiLoop::DriveScope drive{loop, true};
    GuiLoop::TimePoint start = loop.now();

    long at() const {
        // The cast cuts to whole milliseconds, which loses nothing here because the fake clock is
        // moved by whole milliseconds.
        return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(loop.now() - start).count());
    }
    void advanceTo(long ms) { loop.advanceTo(start + std::chrono::milliseconds(ms)); }
};

// Counts the occurrences of a part that do not overlap, so a part of "\n" gives the number of
// finished lines. The part must not be empty: the search position moves on by its size.
int countLines(const std::string& text, const std::string& part) {
    int count = 0;
    std::size_t from = 0;
    while ((from = text.find(part, from)) != std::string::npos) {
        ++count;
        from += part.size();
    }
    return count;
}

// Over 60 ms the 30 ms timer is due at 30 and 60, the 20 ms one at 20, 40 and 60. At 60 both are
// due, and the test pins that a comes before b.
TEST(GuiLoop, NativeTimersTickPeriodicallyInDueOrderUntilKilled) {
    FakeLoop f;
    std::vector<std::string> ticks;
    auto record = [&](const char* name) {
        return [&ticks, &f, name](GuiLoop::TimerId) { ticks.push_back(name + std::to_string(f.at())); };
    };
    // An id of 0 asks for a new timer. The id that comes back is never 0 on success, since 0
    // reports a refused arm.
    GuiLoop::TimerId a = f.loop.setTimer(0, 30, record("a"));
    GuiLoop::TimerId b = f.loop.setTimer(0, 20, record("b"));
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, a);
    f.advanceTo(60);
    EXPECT_EQ(ticks, (std::vector<std::string>{"b20", "a30", "b40", "a60", "b60"}));
    EXPECT_TRUE(f.loop.killTimer(a));
    EXPECT_FALSE(f.loop.killTimer(a));
    ticks.clear();
    // Killing a leaves the rhythm of b alone: its last tick was at 60, so the next ones fall at 80
    // and 100.
    f.advanceTo(100);
    EXPECT_EQ(ticks, (std::vector<std::string>{"b80", "b100"}));
}

TEST(GuiLoop, ArmingAnArmedTimerAgainKeepsItsIdAndRestartsItsPeriod) {
    FakeLoop f;
    std::vector<long> ticks;
    GuiLoop::TimerId id = f.loop.setTimer(0, 50, [&](GuiLoop::TimerId) { ticks.push_back(f.at()); });
    f.advanceTo(40);
    // Armed at 0, the timer would tick at 50 and 100. Arming it again at 40 moves the next tick to
    // 40 + 50 = 90, and the one after, at 140, lies beyond the end of the test.
    EXPECT_EQ(f.loop.setTimer(id, 50, [&](GuiLoop::TimerId) { ticks.push_back(f.at()); }), id);
    f.advanceTo(100);
    EXPECT_EQ(ticks, (std::vector<long>{90}));
    EXPECT_EQ(f.loop.armedTimerCount(), 1u);
}

// The second timer records negative times to tell the two apart. It ticks at 15 and arms itself
// with 100 ms, which gives 115 and 215; 315 would be past the 300 reached here. The first kills
// itself at 10 and never shows up again.
TEST(GuiLoop, ATimerCallbackMayKillOrReArmItsOwnTimer) {
    FakeLoop f;
    std::vector<long> ticks;
    GuiLoop::TimerId once = 0;
    once = f.loop.setTimer(0, 10, [&](GuiLoop::TimerId id) {
        ticks.push_back(f.at());
        f.loop.killTimer(id);
    });
    f.loop.setTimer(0, 15, [&](GuiLoop::TimerId id) {
        ticks.push_back(-f.at());
        // The new callback takes the place of the one that is running at this moment, under the
        // same id.
        f.loop.setTimer(id, 100, [&](GuiLoop::TimerId) { ticks.push_back(-f.at()); });
    });
    f.advanceTo(300);
    EXPECT_EQ(ticks, (std::vector<long>{10, -15, -115, -215}));
    EXPECT_FALSE(f.loop.killTimer(once));
}

TEST(GuiLoop, AZeroPeriodIsDueAtOnceAndThenRepeatsEveryMillisecond) {
    FakeLoop f;
    std::vector<long> ticks;
    f.loop.setTimer(0, 0, [&](GuiLoop::TimerId) { ticks.push_back(f.at()); });
    // The tick at 0 comes although the clock has not moved yet. After it the period counts as 1
    // ms, so the clock can get past 0 instead of finding the timer due for ever.
    f.advanceTo(3);
    EXPECT_EQ(ticks, (std::vector<long>{0, 1, 2, 3}));
}

TEST(GuiLoop, ARefusedArmReturnsZeroAndTheError) {
    FakeLoop f;
    // Makes just the next arm fail, so the second one below shows that a refusal leaves the loop
    // usable.
    tarsel::glint::components::testing::ToolkitAccess::refuseTimerArms(f.loop, 1);
    EXPECT_EQ(f.loop.setTimer(0, 10, [](GuiLoop::TimerId) {}), 0u);
    EXPECT_EQ(f.loop.lastError(), ENOMEM);
    EXPECT_NE(f.loop.setTimer(0, 10, [](GuiLoop::TimerId) {}), 0u);
}

// With a period of 10 started at 0 the grid is 10, 20, 30 and so on. The request at 3 is served at
// 10, the one at 10 at 20, the one at 35 at 40. Grid ticks without a request, such as 30, run
// nothing.
TEST(GuiLoop, TheServiceRunsOnlyOnTicksOfItsGridThatHaveWork) {
    FakeLoop f;
    std::vector<long> runs;
    ASSERT_TRUE(f.loop.startService(10, [&] { runs.push_back(f.at()); }));
    // Idle: nothing is due, so a real loop would sleep until it is woken.
    EXPECT_FALSE(f.loop.nextDue().has_value());
    f.advanceTo(3);
    f.loop.requestServiceTick();
    f.advanceTo(10);
    EXPECT_EQ(runs, (std::vector<long>{10}));
    // Work that comes after a run waits for the next tick of the grid.
    f.loop.requestServiceTick();
    f.advanceTo(35);
    f.loop.requestServiceTick();  // after a long idle time: the grid tick at 40, not at once
    f.advanceTo(39);
    EXPECT_EQ(runs, (std::vector<long>{10, 20}));
    f.advanceTo(100);
    EXPECT_EQ(runs, (std::vector<long>{10, 20, 40}));
    // Once the request is served nothing is due any more, so the loop is idle again.
    EXPECT_FALSE(f.loop.nextDue().has_value());
}

TEST(GuiLoop, WorkQueuedWhileTheServiceIsStoppedWaitsForItsStart) {
    FakeLoop f;
    std::vector<long> runs;
    f.loop.requestServiceTick();
    f.advanceTo(50);
    // The request made at 0 is kept, and the grid counts from this start: 50 + 10 = 60. One
    // request gives one run, hence nothing at 70 or later.
    ASSERT_TRUE(f.loop.startService(10, [&] { runs.push_back(f.at()); }));
    f.advanceTo(100);
    EXPECT_EQ(runs, (std::vector<long>{60}));
}

TEST(GuiLoop, PostedCallsRunInOrderOnTheDrivingThreadAndAThrowDoesNotStopThem) {
    FakeLoop f;
    std::vector<int> order;
    std::thread::id ranOn;
    std::thread poster([&] {
        f.loop.post([&] { order.push_back(1); });
        f.loop.post([] { throw std::runtime_error("posted failure"); });
        f.loop.post([&] {
            order.push_back(2);
            ranOn = std::this_thread::get_id();
        });
    });
    // Joining first makes sure that all three calls are queued before the turn below, and that no
    // other thread touches the captured locals while they run.
    poster.join();
    ::testing::internal::CaptureStderr();
    f.loop.runTurn();
    std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    // One line in all, and it carries the text of the exception: the failure is logged once and
    // the two good calls log nothing.
    EXPECT_EQ(countLines(log, "\n"), 1);
    EXPECT_EQ(countLines(log, "posted failure"), 1);
}

TEST(GuiLoop, OnlyTheDrivingThreadMayUseTheGuiSide) {
    FakeLoop f;
    EXPECT_TRUE(f.loop.isGuiThread());
    std::thread other([&] {
        EXPECT_FALSE(f.loop.isGuiThread());
        EXPECT_THROW(f.loop.setTimer(0, 10, [](GuiLoop::TimerId) {}), tarsel::com::exceptions::IllegalStateException);
        // The loop already has a driver in this test's thread, so a second scope from another
        // thread is refused too.
        EXPECT_THROW(GuiLoop::DriveScope(f.loop, false), tarsel::com::exceptions::IllegalStateException);
    });
    other.join();
}

/// A loop driven by a thread of its own on the real clock.
struct ThreadLoop {
    GuiLoop loop;
    std::atomic<bool> stop{false};
    // Declared last because the thread starts during construction and uses the loop and the flag
    // at once.
    std::thread thread{[this] {
        GuiLoop::DriveScope drive(loop, false);
        loop.runUntil(stop);
    }};
    ~ThreadLoop() {
        // The flag is set by a posted call because posting also wakes a sleeping loop. The join
        // then keeps the loop and the flag alive until the thread is done with them.
        loop.post([this] { stop = true; });
        thread.join();
    }
};

TEST(GuiLoop, AWatchedDescriptorWakesTheLoop) {
    ThreadLoop t;
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::promise<std::thread::id> readOn;
    // Watching belongs to the GUI side, so it is posted to the thread that drives the loop.
    t.loop.post([&] {
        t.loop.watchDescriptor(fds[0], [&] {
            char byte;
            ASSERT_EQ(::read(fds[0], &byte, 1), 1);
            // The watch ends before the promise is fulfilled, because the test thread closes the
            // descriptor soon after that.
            t.loop.unwatchDescriptor(fds[0]);
            readOn.set_value(std::this_thread::get_id());
        });
    });
    // The write may come before the watch is set. The byte stays in the pipe, so the descriptor is
    // still readable when the loop first waits on it.
    ASSERT_EQ(::write(fds[1], "x", 1), 1);
    auto done = readOn.get_future();
    ASSERT_EQ(done.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(done.get(), t.thread.get_id());
    ::close(fds[0]);
    ::close(fds[1]);
}

TEST(GuiLoop, AnIdleLoopSleepsUntilItIsWoken) {
    ThreadLoop t;
    std::promise<void> started;
    t.loop.post([&] {
        t.loop.startService(10, [] {});
        started.set_value();
    });
    started.get_future().wait();
    std::uint64_t before = t.loop.turnCount();
    std::this_thread::sleep_for(50ms);  // five service periods: an idle service does not tick
    // At most one turn for a wake-up that came while the call above was being taken.
    EXPECT_LE(t.loop.turnCount() - before, 1u);
    std::promise<void> ran;
    t.loop.post([&] { ran.set_value(); });
    EXPECT_EQ(ran.get_future().wait_for(10s), std::future_status::ready);
}

TEST(GuiLoop, ARealTimerIsNotEarly) {
    ThreadLoop t;
    std::promise<std::chrono::steady_clock::duration> fired;
    // Taken before the post, so the measured time includes any delay of the post and can only be
    // longer than the timer's own. There is no tight upper bound, as a busy machine may be late.
    auto armed = std::chrono::steady_clock::now();
    t.loop.post([&] {
        t.loop.setTimer(0, 20, [&](GuiLoop::TimerId id) {
            // Timers are periodic: without the kill a second tick would set the promise again,
            // which throws.
            t.loop.killTimer(id);
            fired.set_value(std::chrono::steady_clock::now() - armed);
        });
    });
    auto late = fired.get_future();
    ASSERT_EQ(late.wait_for(10s), std::future_status::ready);
    EXPECT_GE(late.get(), 20ms);
}

}  // namespace
