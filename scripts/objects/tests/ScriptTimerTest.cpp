// ctest-label: subsystem-25
// Script timers in real time on their instance's timer thread: a count of ticks and then the stop, one tick for
// a count of 0, ticking until "stop", a restart, a failing text reported once while it ticks on, a
// global function's name, and a timer that stops once Lua collected its object.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "scripts/objects/LuaTimer.h"
#include "scripts/objects/tests/ObjectTestPrelude.h"
#include "tarsel/lua/LuaState.h"

namespace gwl::scripts::objects {
namespace scriptTimerTest {

using namespace std::chrono_literals;

// Gives each test its own timer service and collects the messages of failing timers. Ticks arrive
// on the service's thread while the test thread reads results, so failures are guarded by a mutex
// and counts are read from Lua globals through the rig.
class TimerTest : public testing::ScriptObjectTest {
protected:
    // The destructor's body runs before the members and the base class are destroyed. The service
    // is thus shut down while the mutex, the list of failures and the rig, all used by ticking
    // timers, still exist.
    ~TimerTest() override { service->shutDown(1s); }

    const std::shared_ptr<ScriptTimerService> service = ScriptTimerService::create();

    /// A new stopped timer in the global `name`.
    std::shared_ptr<LuaTimer> makeTimer(const std::string& name, const std::string& text, int intervalMs,
                                        int repetitions) {
        // Keeps the script lock while the stack is used, since an earlier timer may already be
        // ticking in the same Lua state.
        const std::shared_ptr<void> held = rig.context().lockProvider();
        std::shared_ptr<LuaTimer> made;
        // create leaves the new object on top of the stack, and lua_setglobal pops it into the
        // global. An error in Lua is caught by runProtected and does not escape from an
        // unprotected call.
        tarsel::lua::runProtected(rig.L(), [&](lua_State* L) {
            made = LuaTimer::create(service, rig.luaState(), rig.context().lockProvider, text, intervalMs, repetitions);
            lua_setglobal(L, name.c_str());
        });
        // The timer is still stopped here, so no failure can come before the listener is in place.
        // The listener captures this, which is why the service must end before the fixture does.
        made->failureEvents().addEventListener([this](void*, const TimerExecFailed& failed) {
            std::lock_guard<std::mutex> guard(failuresMutex);
            failures.push_back(failed.message);
        });
        return made;
    }

    /// The global as a number (-1 when it is none).
    int number(const std::string& name) {
        // A missing global gives text that stoi rejects, which ends as -1. Tests therefore count
        // from 0 upwards and never wait for -1.
        const std::string text = rig.global(name);
        try {
            return std::stoi(text);
        } catch (...) {
            return -1;
        }
    }

    // Asks done before it looks at the clock, so a condition that already holds returns without a
    // wait. Otherwise it polls every 5 ms and gives up after the timeout.
    bool eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout = 3s) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(5ms);
        }
        return true;
    }

    // Returns a copy, so the caller can walk through it without the lock.
    std::vector<std::string> failuresNow() {
        std::lock_guard<std::mutex> guard(failuresMutex);
        return failures;
    }

    std::mutex failuresMutex;
    std::vector<std::string> failures;
};

TEST_F(TimerTest, ThreeTicksThenTheTimerStopsByItself) {
    rig.run("count = 0");
    const auto timer = makeTimer("t", "count = count + 1", 20, 3);
    lua("same(tostring(t), 'lua_timer')");
    // Three intervals of 20 ms: a timer that started when it was made would have counted by now.
    std::this_thread::sleep_for(60ms);
    EXPECT_EQ(number("count"), 0) << "made stopped";
    const auto started = std::chrono::steady_clock::now();
    lua("t:start()");
    ASSERT_TRUE(eventually([&] { return number("count") == 3; }));
    // Three ticks of 20 ms take 60 ms, with 5 ms allowed for rounding. If the first tick came at
    // once, the third would be due after 40 ms and this would fail.
    EXPECT_GE(std::chrono::steady_clock::now() - started, 55ms);
    // Five more intervals, in which a fourth tick would show.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(number("count"), 3);
    EXPECT_FALSE(timer->isRunning());
    EXPECT_EQ(timer->ticks(), 3u);
}

TEST_F(TimerTest, ACountOfZeroTicksOnceAndMinusOneUntilStop) {
    rig.run("once, endless = 0, 0");
    makeTimer("single", "once = once + 1", 10, 0);
    makeTimer("forever", "endless = endless + 1", 10, -1);
    lua("single:start() forever:start()");
    // Five ticks of the endless timer take about 50 ms, enough for the single one to tick more
    // than once if it wrongly went on.
    ASSERT_TRUE(eventually([&] { return number("endless") >= 5; }));
    // The second stop meets a timer that is already stopped and must do nothing.
    lua("forever:stop() forever:stop()");
    const int stopped = number("endless");
    std::this_thread::sleep_for(80ms);
    EXPECT_EQ(number("endless"), stopped);
    EXPECT_EQ(number("once"), 1);
}

TEST_F(TimerTest, ARestartBeginsTheCountAnewAndAStoppedTimerStartsAgain) {
    rig.run("count = 0");
    const auto timer = makeTimer("t", "count = count + 1", 15, 2);
    // Stopping a timer that never ran is allowed. The second start replaces the first run, so two
    // ticks follow and not four.
    lua("t:stop() t:start() t:start()");
    ASSERT_TRUE(eventually([&] { return number("count") == 2; }));
    std::this_thread::sleep_for(60ms);
    EXPECT_EQ(number("count"), 2);
    // A finished timer gets its full count again: 2 ticks before and 2 now make 4.
    lua("t:start()");
    ASSERT_TRUE(eventually([&] { return number("count") == 4; }));
}

TEST_F(TimerTest, AFailingTextIsReportedOnceWhileTheTimerTicksOn) {
    rig.run("ticks = 0");
    // The counter goes up before the failing call, so it shows that the timer ticks on after
    // errors.
    makeTimer("t", "ticks = ticks + 1; notDefinedAnywhere()", 10, -1);
    makeTimer("broken", "this is not lua", 10, 3);
    lua("t:start() broken:start()");
    ASSERT_TRUE(eventually([&] { return number("ticks") >= 5; }));
    lua("t:stop()");
    const auto reported = failuresNow();
    // One message from each timer, although t failed at least five times.
    ASSERT_EQ(reported.size(), 2u);
    for (const auto& message : reported) EXPECT_EQ(message.rfind("timer execution failed: ", 0), 0u) << message;
    bool named = false;
    for (const auto& message : reported) named = named || message.find("notDefinedAnywhere") != std::string::npos;
    EXPECT_TRUE(named);
}

TEST_F(TimerTest, AGlobalFunctionsNameCallsTheFunction) {
    // A bare name is no valid Lua statement, so the text "tick" can only work by being taken as a
    // function's name; the empty list of failures confirms that.
    rig.run("calls = 0 function tick() calls = calls + 1 end");
    makeTimer("t", "tick", 10, 2);
    lua("t:start()");
    ASSERT_TRUE(eventually([&] { return number("calls") == 2; }));
    EXPECT_TRUE(failuresNow().empty());
}

TEST_F(TimerTest, ACollectedTimerStopsTicking) {
    rig.run("count = 0");
    // Only a weak pointer is kept, so Lua's object alone decides how long the timer lives.
    std::weak_ptr<LuaTimer> weak = makeTimer("t", "count = count + 1", 10, -1);
    // Read now, because the object cannot be asked once it is collected.
    const std::string uid = weak.lock()->getUID();
    lua("t:start()");
    ASSERT_TRUE(eventually([&] { return number("count") >= 2; }));
    lua("t = nil");
    rig.collect();
    EXPECT_FALSE(LuaTimerBase::isRegistered(uid));
    EXPECT_TRUE(eventually([&] { return weak.expired(); }));
    // Lets a tick that was already under way finish before the count is read.
    std::this_thread::sleep_for(30ms);
    const int after = number("count");
    std::this_thread::sleep_for(80ms);
    EXPECT_EQ(number("count"), after);
}

TEST_F(TimerTest, AStateThatHasGoneMakesNoTimer) {
    std::weak_ptr<lua_State> gone;
    {
        // The state is closed at the end of this block, which leaves gone expired.
        auto state = std::shared_ptr<lua_State>(luaL_newstate(), lua_close);
        gone = state;
    }
    try {
        LuaTimer::create(service, gone, nullptr, "x = 1", 10, 1);
        FAIL() << "a timer without a state";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "luastate == NULL");
    }
}

}  // namespace scriptTimerTest
}  // namespace gwl::scripts::objects
