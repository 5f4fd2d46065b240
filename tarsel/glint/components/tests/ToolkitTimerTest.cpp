// ctest-label: subsystem-10
// Toolkit timers on a manual pump with a fake clock: every time below is exact. The service ticks
// at 10, 20, 30 ... ms after the pump began, so a timer started at 0 is armed at 10.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tarsel/glint/components/ToolkitTimer.h"
#include "tarsel/glint/components/testing/ToolkitAccess.h"
#include "tarsel/glint/components/windowImpl/ManualGuiPump.h"

namespace {

using namespace std::chrono_literals;
using namespace tarsel::glint::components;

int countOf(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t from = text.find(part); from != std::string::npos; from = text.find(part, from + part.size()))
        ++count;
    return count;
}

struct Tick {
    long at;
    bool running;
    int numCalled;
    bool operator==(const Tick&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Tick& tick) {
    return out << "{" << tick.at << ", " << tick.running << ", " << tick.numCalled << "}";
}

class ToolkitTimerTest : public ::testing::Test {
protected:
    ManualGuiPump pump;

    long now() const { return static_cast<long>(pump.elapsed().count()); }

    /// A timer that records every tick (time, running mark, count) in `ticks`.
    std::shared_ptr<ToolkitGenericTimer> recordingTimer(int interval, int repetitions, std::vector<Tick>& ticks) {
        auto timer = ToolkitGenericTimer::create(interval);
        timer->setRepetitions(repetitions);
        timer->addEventListener([this, &ticks](void*, const TimerEvent& event) {
            ticks.push_back(Tick{now(), event.timer->isRunning(), event.timer->getNumCalled()});
        });
        return timer;
    }

    static std::vector<long> times(const std::vector<Tick>& ticks) {
        std::vector<long> result;
        for (const Tick& tick : ticks) result.push_back(tick.at);
        return result;
    }
};

TEST_F(ToolkitTimerTest, ACountOfNGivesNPlusOneTicksAndTheLastOneReportsNotRunning) {
    struct Case {
        int repetitions;
        std::vector<Tick> expected;
    };
    const std::vector<Case> cases = {
        {0, {{43, false, 1}}},
        {2, {{43, true, 1}, {76, true, 2}, {109, false, 3}}},
        {-2, {{43, false, 1}}},  // below -1 is not endless: one tick
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("repetitions " + std::to_string(c.repetitions));
        pump.advanceTo(std::chrono::milliseconds(now() / 1000 * 1000 + 1000));  // a fresh second
        const long base = now();
        std::vector<Tick> ticks;
        auto timer = recordingTimer(33, c.repetitions, ticks);
        timer->start();
        EXPECT_TRUE(timer->isRunning());
        pump.advance(1000ms);
        for (Tick& tick : ticks) tick.at -= base;
        EXPECT_EQ(ticks, c.expected);
        EXPECT_FALSE(timer->isRunning());
        EXPECT_EQ(pump.toolkit().runningTimerCount(), 0u);
    }
}

TEST_F(ToolkitTimerTest, AnEndlessTimerTicksUntilStopped) {
    std::vector<Tick> ticks;
    auto timer = recordingTimer(20, -1, ticks);
    timer->start();
    pump.advanceTo(75ms);
    EXPECT_EQ(times(ticks), (std::vector<long>{30, 50, 70}));
    timer->stop();
    EXPECT_FALSE(timer->isRunning());  // at once, before the stop is carried out at 80
    pump.advanceTo(1000ms);
    EXPECT_EQ(ticks.size(), 3u);
    EXPECT_EQ(pump.toolkit().runningTimerCount(), 0u);
}

TEST_F(ToolkitTimerTest, TheInitialDelayComesFirstThenTheInterval) {
    std::vector<Tick> ticks;
    auto timer = recordingTimer(100, -1, ticks);
    timer->setInitialDelay(1000);  // an auto-repeat button
    timer->start();
    pump.advanceTo(1210ms);
    EXPECT_EQ(times(ticks), (std::vector<long>{1010, 1110, 1210}));
}

TEST_F(ToolkitTimerTest, AnUnsetInitialDelayIsFixedToTheIntervalAtTheFirstStart) {
    std::vector<Tick> ticks;
    auto timer = recordingTimer(33, -1, ticks);
    timer->start();
    EXPECT_EQ(timer->getInitialDelay(), 33);
    pump.advanceTo(50ms);
    EXPECT_EQ(times(ticks), (std::vector<long>{43}));
    timer->stop();
    pump.advanceTo(100ms);
    timer->setInterval(50);
    timer->start();
    pump.advanceTo(250ms);
    // Armed at 110: the first tick still waits 33 ms, then every 50 ms.
    EXPECT_EQ(times(ticks), (std::vector<long>{43, 143, 193, 243}));
}

TEST_F(ToolkitTimerTest, RequestsWithinOnePeriodAreCarriedOutInTheOrderTheyWereMade) {
    struct Case {
        const char* name;
        bool runningBefore;
        std::vector<bool> requests;  // true: start, false: stop
        bool runningAfter;
    };
    const std::vector<Case> cases = {
        {"start then stop", false, {true, false}, false},
        {"stop then start", false, {false, true}, true},
        {"stop then start of a running timer", true, {false, true}, true},
        {"start then stop of a running timer", true, {true, false}, false},
        {"stop of a stopped timer", false, {false}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Tick> ticks;
        auto timer = recordingTimer(25, -1, ticks);
        if (c.runningBefore) {
            timer->start();
            pump.advance(10ms);
        }
        pump.advance(3ms);  // between two service ticks
        for (bool start : c.requests) start ? timer->start() : timer->stop();
        EXPECT_EQ(timer->isRunning(), c.runningAfter);
        pump.advance(7ms);  // the next service tick carries them out
        std::size_t before = ticks.size();
        pump.advance(100ms);
        EXPECT_EQ(timer->isRunning(), c.runningAfter);
        EXPECT_EQ(ticks.size() > before, c.runningAfter);
        EXPECT_EQ(pump.toolkit().runningTimerCount(), c.runningAfter ? 1u : 0u);
        timer->stop();
        pump.advance(10ms);
    }
}

TEST_F(ToolkitTimerTest, StartingARunningTimerReArmsItAndCountsAfresh) {
    std::vector<Tick> ticks;
    auto timer = recordingTimer(100, -1, ticks);
    timer->start();
    pump.advanceTo(150ms);
    timer->start();
    pump.advanceTo(400ms);
    // Ticks at 110, then re-armed at 160: 260, 360, counted from 1 again.
    EXPECT_EQ(ticks, (std::vector<Tick>{{110, true, 1}, {260, true, 1}, {360, true, 2}}));
    EXPECT_EQ(pump.toolkit().runningTimerCount(), 1u);
}

TEST_F(ToolkitTimerTest, ATimerThatRanOutStartsAgain) {
    std::vector<Tick> ticks;
    auto timer = recordingTimer(20, 0, ticks);
    timer->start();
    pump.advanceTo(100ms);
    ASSERT_FALSE(timer->isRunning());
    timer->start();
    EXPECT_TRUE(timer->isRunning());
    pump.advanceTo(200ms);
    EXPECT_EQ(times(ticks), (std::vector<long>{30, 130}));
}

TEST_F(ToolkitTimerTest, AListenerMayRestartItsOwnTimerOnItsLastTick) {
    std::vector<long> ticks;
    auto timer = ToolkitGenericTimer::create(20);
    timer->addEventListener([&](void*, const TimerEvent& event) {
        ticks.push_back(now());
        if (ticks.size() < 3) event.timer->start();
    });
    timer->start();
    pump.advanceTo(200ms);
    // Restarted at 30 and 50; the service tick of the same instant follows the timers, so each
    // restart is armed at once.
    EXPECT_EQ(ticks, (std::vector<long>{30, 50, 70}));
    EXPECT_FALSE(timer->isRunning());
}

TEST_F(ToolkitTimerTest, AFailedStartIsDroppedWithOneLogLineAndTheOthersGoOn) {
    std::vector<Tick> failedTicks, otherTicks;
    auto failing = recordingTimer(20, -1, failedTicks);
    auto other = recordingTimer(20, 0, otherTicks);
    tarsel::glint::components::testing::ToolkitAccess::refuseTimerArms(pump.loop(), 1);
    ::testing::internal::CaptureStderr();
    failing->start();
    other->start();
    pump.advanceTo(100ms);
    std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(countOf(log, "\n"), 1) << log;
    EXPECT_EQ(countOf(log, "could'nt create timer (GetLastError=12)"), 1) << log;
    EXPECT_FALSE(failing->isRunning());
    EXPECT_TRUE(failedTicks.empty());
    EXPECT_EQ(times(otherTicks), (std::vector<long>{30}));
    // Not retried by itself; a new start works.
    failing->start();
    pump.advanceTo(135ms);
    EXPECT_EQ(times(failedTicks), (std::vector<long>{130}));
}

TEST_F(ToolkitTimerTest, AThrowingListenerIsLoggedOnceAndTheTimersGoOn) {
    int thrown = 0;
    auto thrower = ToolkitGenericTimer::create(10);
    thrower->setRepetitions(-1);
    thrower->addEventListener([&](void*, const TimerEvent&) {
        ++thrown;
        throw std::runtime_error("listener failure");
    });
    std::vector<Tick> ticks;
    auto other = recordingTimer(10, -1, ticks);
    ::testing::internal::CaptureStderr();
    thrower->start();
    other->start();
    pump.advanceTo(100ms);
    std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(thrown, 9);
    EXPECT_EQ(ticks.size(), 9u);
    EXPECT_TRUE(thrower->isRunning());
    EXPECT_EQ(countOf(log, "listener failure"), 1) << log;
    EXPECT_EQ(countOf(log, "\n"), 1) << log;
}

TEST_F(ToolkitTimerTest, ATimerLivesUntilItsTickEndsWhenAListenerDropsItsLastReference) {
    auto timer = ToolkitGenericTimer::create(20);
    std::weak_ptr<ToolkitGenericTimer> watch = timer;
    std::shared_ptr<ToolkitGenericTimer> holder = timer;
    bool secondSawIt = false;
    timer->addEventListener([&](void*, const TimerEvent&) { holder.reset(); });
    timer->addEventListener([&](void*, const TimerEvent& event) { secondSawIt = !watch.expired() && event.timer; });
    timer->start();
    timer.reset();
    pump.advanceTo(100ms);
    EXPECT_TRUE(secondSawIt);
    EXPECT_TRUE(watch.expired());
}

TEST_F(ToolkitTimerTest, ATimerReleasedByItsJobMayQueueRequestsAsItDies) {
    // Its listener holds an object whose destruction asks for a deferred call: the job that drops
    // the timer's last reference must not hold the queue's lock then.
    struct AsksOnDestruction {
        AsksOnDestruction(std::vector<long>* calls, ManualGuiPump* pump) : calls(calls), pump(pump) {}
        std::vector<long>* calls;
        ManualGuiPump* pump;
        ~AsksOnDestruction() {
            getWindowToolkit().invokeLater(
                [c = calls, p = pump] { c->push_back(static_cast<long>(p->elapsed().count())); }, 0);
        }
    };
    std::vector<long> calls;
    auto timer = ToolkitGenericTimer::create(20);
    auto asker = std::make_shared<AsksOnDestruction>(&calls, &pump);
    timer->addEventListener([asker](void*, const TimerEvent&) {});
    asker.reset();
    timer->stop();
    timer.reset();  // only the queued stop holds it now
    pump.advanceTo(100ms);
    EXPECT_EQ(calls, (std::vector<long>{20}));  // queued at 10 while the job died, run at 20
}

TEST_F(ToolkitTimerTest, KillingAllTimersEndsThemAndKeepsQueuedRequests) {
    std::vector<Tick> a, b, queued;
    auto first = recordingTimer(20, -1, a);
    auto second = recordingTimer(30, -1, b);
    first->start();
    second->start();
    pump.advanceTo(15ms);
    auto third = recordingTimer(20, 0, queued);
    third->start();
    pump.toolkit().killAllTimers();
    EXPECT_EQ(pump.toolkit().runningTimerCount(), 0u);
    EXPECT_FALSE(pump.toolkit().isTimerServiceRunning());
    EXPECT_FALSE(first->isRunning());
    EXPECT_FALSE(second->isRunning());
    EXPECT_TRUE(third->isRunning());  // its start still waits
    pump.advanceTo(200ms);
    EXPECT_TRUE(a.empty() && b.empty() && queued.empty());
    static_cast<Win32TimerImpl&>(pump.toolkit()).startTimerService();
    pump.advanceTo(300ms);
    EXPECT_EQ(times(queued), (std::vector<long>{230}));
    EXPECT_TRUE(a.empty() && b.empty());
}

// A start still queued when a test's pump ends is dropped with the pump; the timer must not go on
// reporting that it runs, or code that starts it again only when it does not run would wait for
// ticks forever under the next pump.
TEST(ToolkitTimerAfterAPump, AStartDroppedWithThePumpLeavesTheTimerNotRunning) {
    int ticks = 0;
    auto timer = ToolkitGenericTimer::create(10);
    timer->setRepetitions(-1);
    timer->addEventListener([&ticks](void*, const TimerEvent&) { ++ticks; });
    {
        ManualGuiPump first;
        timer->start();
        EXPECT_TRUE(timer->isRunning());  // its start waits for the service
    }
    EXPECT_FALSE(timer->isRunning());
    EXPECT_EQ(ticks, 0);
    ManualGuiPump next;
    if (!timer->isRunning()) timer->start();
    next.advanceTo(100ms);
    EXPECT_EQ(ticks, 9);  // armed at 10, ticks at 20, 30 ... 100
}

TEST_F(ToolkitTimerTest, StartingTheServiceAgainKeepsItsTicks) {
    pump.advanceTo(5ms);
    static_cast<Win32TimerImpl&>(pump.toolkit()).startTimerService();
    std::vector<Tick> ticks;
    auto timer = recordingTimer(1, 0, ticks);
    timer->start();
    pump.advanceTo(100ms);
    EXPECT_EQ(times(ticks), (std::vector<long>{11}));
}

TEST_F(ToolkitTimerTest, AnIntervalBelowOneMillisecondTicksEveryMillisecond) {
    std::vector<Tick> ticks;
    auto timer = recordingTimer(0, -1, ticks);
    timer->start();
    pump.advanceTo(14ms);
    EXPECT_EQ(times(ticks), (std::vector<long>{10, 11, 12, 13, 14}));
}

}  // namespace
