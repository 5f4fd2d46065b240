// ctest-label: subsystem-1
// The timer template's own bookkeeping, with a recording implementation policy.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tarsel/com/GenericTimer.h"
#include "tarsel/com/events/EventSender.h"

namespace {

using namespace tarsel::com;

// Drives the timer template with two policies mixed in: one turns a fire into an event for
// listeners, the other only records start and stop calls. No clock runs here, so a timer fires
// just when a test calls fire, and the count is raised by hand. The recording policy keeps the
// shared pointer it is handed, and as it is itself part of that timer, a test that starts an owned
// timer has to reset the pointer at its end.
struct Tick {
    int count;
};

struct TickPolicy : events::EventSender<Tick> {
    using Event = Tick;
    template <class Timer>
    void fireEvent(Timer& timer) {
        // The cast fixes which base address listeners receive as their void pointer; a listener
        // test compares against the same cast.
        notifyListeners(static_cast<events::EventSender<Tick>*>(this), Tick{timer.getNumCalled()});
    }
};

struct RecordingPolicy {
    std::vector<std::string> calls;
    std::shared_ptr<ITimer> lastTimer;
    int delayAtStart = 0;
    bool runningAtCall = false;

    void startTimer(std::shared_ptr<ITimer> timer) {
        calls.push_back("start");
        delayAtStart = timer->getInitialDelay();
        // Read during the call, which shows whether the timer changed its flag before or after
        // handing over to the policy.
        runningAtCall = timer->isRunning();
        // Moved last, as the lines above still read through the pointer.
        lastTimer = std::move(timer);
    }
    void stopTimer(std::shared_ptr<ITimer> timer) {
        calls.push_back("stop");
        runningAtCall = timer->isRunning();
        lastTimer = std::move(timer);
    }
};

using TestTimer = GenericTimer<TickPolicy, RecordingPolicy>;

TEST(GenericTimer, CreateGivesAnIdleOwnedTimer) {
    auto timer = TestTimer::create(250);
    EXPECT_EQ(timer->getPtr(), timer);
    EXPECT_EQ(timer->getInterval(), 250);
    // -1 marks a delay not set yet; the first start replaces it with the interval.
    EXPECT_EQ(timer->getInitialDelay(), -1);
    EXPECT_EQ(timer->getRepetitions(), 0);
    EXPECT_EQ(timer->getNumCalled(), 0);
    EXPECT_FALSE(timer->isRunning());
    EXPECT_TRUE(timer->hasNoListeners());
    EXPECT_TRUE(timer->calls.empty());
}

TEST(GenericTimer, StartFixesTheUnsetInitialDelayOnce) {
    auto timer = TestTimer::create(100);
    // A count other than zero, so that the reset done by start can be seen.
    timer->callCounter() = 7;
    timer->start();
    EXPECT_TRUE(timer->isRunning());
    EXPECT_EQ(timer->getNumCalled(), 0);
    EXPECT_EQ(timer->delayAtStart, 100);
    EXPECT_TRUE(timer->runningAtCall);
    EXPECT_EQ(timer->lastTimer.get(), static_cast<ITimer*>(timer.get()));

    // The delay is already 100 by now, so the new interval must leave it alone. Setting the delay
    // back to -1 further down makes the next start take over 50.
    timer->setInterval(50);
    timer->start();
    EXPECT_EQ(timer->getInitialDelay(), 100);  // fixed at the first start
    timer->setInitialDelay(-1);
    timer->start();
    EXPECT_EQ(timer->getInitialDelay(), 50);
    EXPECT_EQ(timer->calls, (std::vector<std::string>{"start", "start", "start"}));
    timer->lastTimer.reset();  // the policy is part of the timer: break the cycle
}

TEST(GenericTimer, StopClearsRunningBeforeThePolicyRuns) {
    auto timer = TestTimer::create(10);
    timer->start();
    timer->stop();
    EXPECT_FALSE(timer->isRunning());
    // The start call recorded true here; false can only come from the stop call.
    EXPECT_FALSE(timer->runningAtCall);
    EXPECT_EQ(timer->calls, (std::vector<std::string>{"start", "stop"}));
    timer->lastTimer.reset();
}

TEST(GenericTimer, StartWithoutOwnerIsRefusedAndStopIsHarmless) {
    // Built without create, so no shared pointer owns it and getPtr is empty. Start throws and
    // leaves the running flag false, and neither call reaches the policy.
    TestTimer timer;
    EXPECT_THROW(timer.start(), exceptions::IllegalStateException);
    EXPECT_FALSE(timer.isRunning());
    timer.stop();
    EXPECT_TRUE(timer.calls.empty());
    EXPECT_FALSE(timer.getPtr());
}

TEST(GenericTimer, FireReachesListenersAndTrackedOnesLapse) {
    auto timer = TestTimer::create(10);
    std::vector<int> seen;
    const void* sender = nullptr;
    // Only the lifetime of this object matters; its value is never read.
    auto owner = std::make_shared<int>(0);
    timer->addTrackedEventListener(
        [&](void* s, const Tick& t) {
            sender = s;
            seen.push_back(t.count);
        },
        std::weak_ptr<int>(owner));
    EXPECT_FALSE(timer->hasNoListeners());
    // Fire passes on the count as it finds it: raised to 1 here, it arrives as Tick{1}.
    ++timer->numCalledRef();
    timer->fire();
    EXPECT_EQ(seen, std::vector<int>{1});
    EXPECT_EQ(sender, static_cast<events::EventSender<Tick>*>(timer.get()));
    owner.reset();
    // Asked before the next fire: the lapse shows without a send in between.
    EXPECT_TRUE(timer->hasNoListeners());
    timer->fire();
    EXPECT_EQ(seen.size(), 1u);
}

TEST(GenericTimer, SettersStoreValues) {
    auto timer = TestTimer::create(1);
    timer->setRepetitions(-1);
    timer->setInitialDelay(5);
    timer->setRunning(true);
    EXPECT_EQ(timer->getRepetitions(), -1);
    EXPECT_EQ(timer->getInitialDelay(), 5);
    EXPECT_TRUE(timer->isRunning());
}

}  // namespace
