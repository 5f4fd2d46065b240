// ctest-label: subsystem-1
// Asynchronous timers on the timer service. Intervals are a few milliseconds; waits for an
// expected tick end at a generous deadline that only a failing test reaches.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

#include "tarsel/com/AsyncTimer.h"

namespace {

using namespace tarsel::com;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Bounds each wait for something that must happen. A passing run goes on as soon as its condition
// holds, so a long bound costs nothing and a loaded machine does not fail the test.
constexpr auto deadline = 10s;

// Counts ticks on the service thread and lets the test thread wait for them. The count only grows,
// over restarts too, so a test that starts a timer again asks for the total so far plus the new
// ticks.
struct Ticks {
    std::mutex m;
    std::condition_variable cv;
    int n = 0;

    // Notifies under the lock: a waiter that wakes may destroy the counter right after.
    void tick() {
        std::lock_guard<std::mutex> lock(m);
        ++n;
        cv.notify_all();
    }
    // The predicate looks at the count before it sleeps, so ticks that came before the call are
    // not missed. Answers false if `k` ticks have not come by the deadline; more than `k` also
    // count as true.
    bool waitFor(int k) {
        std::unique_lock<std::mutex> lock(m);
        return cv.wait_for(lock, deadline, [&] { return n >= k; });
    }
    int get() {
        std::lock_guard<std::mutex> lock(m);
        return n;
    }
};

// The listener keeps a plain reference to `ticks`, so the caller must keep the counter alive for
// as long as the timer can still fire. The timer comes back not yet started.
std::shared_ptr<AsyncTimer> countingTimer(int interval, int repetitions, Ticks& ticks) {
    auto timer = AsyncTimer::create(interval);
    timer->setRepetitions(repetitions);
    timer->addEventListener([&ticks](void*, const BoostTimerIIEvent&) { ticks.tick(); });
    return timer;
}

// Starts and stops are carried out on the service thread in order: once a timer started now has
// ticked, every start and stop made before has been carried out.
void flushTimerService() {
    auto barrier = AsyncTimer::create(0);
    // The listener shares ownership of the promise, so a barrier that ticks late, after the
    // assertion below gave up, still finds it alive. The barrier is left at its default of one
    // tick per start; a second `set_value` would throw.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> ticked = done->get_future();
    barrier->addEventListener([done](void*, const BoostTimerIIEvent&) { done->set_value(); });
    barrier->start();
    // A failed assertion here returns from this helper only: the calling test is marked as failed
    // but goes on.
    ASSERT_EQ(ticked.wait_for(deadline), std::future_status::ready);
}

TEST(AsyncTimer, TicksPerRepetitionCount) {
    struct Case {
        int repetitions;
        int ticks;
    };
    // Repetitions of 0 and of 1 both give a single tick; from there on the count is taken as it
    // is, so 3 gives 3.
    for (const Case c : {Case{0, 1}, Case{1, 1}, Case{3, 3}}) {
        Ticks ticks;
        auto timer = countingTimer(2, c.repetitions, ticks);
        timer->start();
        ASSERT_TRUE(ticks.waitFor(c.ticks)) << c.repetitions;
        std::this_thread::sleep_for(20ms);  // ten more intervals: no further tick
        EXPECT_EQ(ticks.get(), c.ticks) << c.repetitions;
        EXPECT_EQ(timer->getNumCalled(), c.ticks) << c.repetitions;
        EXPECT_TRUE(timer->isRunning()) << "a timer that ran out keeps its running mark";
    }
}

// A repetition count of -1 sets no end, so the timer ticks until `stop`.
TEST(AsyncTimer, EndlessUntilStopped) {
    Ticks ticks;
    auto timer = countingTimer(1, -1, ticks);
    timer->start();
    ASSERT_TRUE(ticks.waitFor(5));
    timer->stop();
    // `stop` only hands the request to the service thread, so a tick may still come after it
    // returns. The count is final, and worth reading, only once the barrier has ticked.
    flushTimerService();
    const int atStop = ticks.get();
    std::this_thread::sleep_for(10ms);
    EXPECT_EQ(ticks.get(), atStop);
    EXPECT_FALSE(timer->isRunning());
}

// The first start fixes the delay at the interval of that moment, 40 ms. Changing the interval to
// 5 ms later leaves the delay alone, so the second start must again take at least 40 ms to its
// first tick.
TEST(AsyncTimer, InitialDelayIsFixedAtTheFirstStart) {
    Ticks ticks;
    auto timer = countingTimer(40, 0, ticks);
    // The time is taken before `start`, so the measured span covers the whole delay. Only a lower
    // bound is checked, since a busy machine can make a tick late but not early.
    auto started = Clock::now();
    timer->start();
    ASSERT_TRUE(ticks.waitFor(1));
    EXPECT_GE(Clock::now() - started, 40ms);
    EXPECT_EQ(timer->getInitialDelay(), 40);

    timer->setInterval(5);
    started = Clock::now();
    timer->start();
    // The counter still holds the tick of the first start, so 2 means the first tick of the second
    // start.
    ASSERT_TRUE(ticks.waitFor(2));
    EXPECT_GE(Clock::now() - started, 40ms);
}

TEST(AsyncTimer, StopInsideATickEndsTheEvents) {
    Ticks ticks;
    auto timer = AsyncTimer::create(1);
    timer->setRepetitions(-1);
    // The listener belongs to the timer, so a shared pointer to the timer inside it would be a
    // cycle that keeps both alive for good.
    std::weak_ptr<AsyncTimer> weak = timer;
    timer->addEventListener([&ticks, weak](void*, const BoostTimerIIEvent&) {
        ticks.tick();
        if (ticks.get() == 3) weak.lock()->stop();
    });
    timer->start();
    ASSERT_TRUE(ticks.waitFor(3));
    // The wait above can end as soon as the third tick is counted, before the listener has reached
    // its `stop`. The flush lets that listener call finish first.
    flushTimerService();
    std::this_thread::sleep_for(10ms);
    EXPECT_EQ(ticks.get(), 3);
}

TEST(AsyncTimer, RestartInsideATickAndAfterRunningOut) {
    Ticks ticks;
    auto timer = AsyncTimer::create(2);  // one tick per start
    std::weak_ptr<AsyncTimer> weak = timer;
    timer->addEventListener([&ticks, weak](void*, const BoostTimerIIEvent&) {
        ticks.tick();
        // The ticks that bring the count to 1 and 2 each start the timer again; the third does
        // not. One start from outside thus gives three ticks in all.
        if (ticks.get() < 3) weak.lock()->start();
    });
    timer->start();
    ASSERT_TRUE(ticks.waitFor(3));
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(ticks.get(), 3);

    timer->start();  // ran out: a new start runs it again, counting from 0
    ASSERT_TRUE(ticks.waitFor(4));
    std::this_thread::sleep_for(10ms);
    // The counter of the test stands at 4 by now, but the timer's own count began anew with the
    // last start and holds that one tick.
    EXPECT_EQ(timer->getNumCalled(), 1);
}

TEST(AsyncTimer, ATimerWhoseTrackedListenerDiedStopsAndIsReleased) {
    Ticks ticks;
    // The value is never read: the object only serves as the lifetime that the listener is tied
    // to.
    auto owner = std::make_shared<int>(0);
    auto timer = AsyncTimer::create(1);
    timer->setRepetitions(-1);
    timer->addTrackedEventListener([&ticks](void*, const BoostTimerIIEvent&) { ticks.tick(); },
                                   std::weak_ptr<int>(owner));
    timer->start();
    ASSERT_TRUE(ticks.waitFor(3));
    std::weak_ptr<AsyncTimer> weak = timer;
    timer.reset();  // the pending wait keeps it alive
    EXPECT_FALSE(weak.expired());
    owner.reset();  // nobody listens: one more expiry, then no more waits and no holder left
    const auto until = Clock::now() + deadline;
    // The last reference is dropped on the service thread, which signals nobody, so the test has
    // to poll. The time limit turns a timer that is never released into a failure instead of a
    // hang.
    while (!weak.expired() && Clock::now() < until) {
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_TRUE(weak.expired());
}

TEST(AsyncTimer, ARunningTimerOutlivesItsOwners) {
    Ticks ticks;
    auto timer = AsyncTimer::create(1);
    timer->setRepetitions(-1);
    std::weak_ptr<AsyncTimer> weak = timer;
    timer->addEventListener([&ticks, weak](void*, const BoostTimerIIEvent&) {
        ticks.tick();
        // The test gives up its pointer right after the start, so this `lock` relies on the
        // running timer being kept alive by its own wait. Once stopped, it has no further wait to
        // hold it, and the weak pointer expires.
        if (ticks.get() == 5) weak.lock()->stop();
    });
    timer->start();
    timer.reset();
    ASSERT_TRUE(ticks.waitFor(5));
    flushTimerService();
    const auto until = Clock::now() + deadline;
    while (!weak.expired() && Clock::now() < until) {
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(ticks.get(), 5);
}

TEST(AsyncTimer, AThrowingListenerIsLoggedOnceAndTheServiceGoesOn) {
    Ticks ticks;
    auto timer = AsyncTimer::create(1);
    timer->setRepetitions(-1);
    timer->addEventListener([&ticks](void*, const BoostTimerIIEvent&) {
        ticks.tick();
        throw std::runtime_error("listener failure");
    });
    ::testing::internal::CaptureStderr();
    timer->start();
    // Four ticks mean that at least three exceptions have already been thrown and survived, while
    // the log may hold their text only once.
    ASSERT_TRUE(ticks.waitFor(4));  // the throwing timer goes on ticking
    timer->stop();
    Ticks other;
    // A second timer with a listener that does not throw shows that the service still serves
    // others, not just the timer that failed.
    auto second = countingTimer(1, 2, other);
    second->start();
    EXPECT_TRUE(other.waitFor(2));
    flushTimerService();
    const std::string log = ::testing::internal::GetCapturedStderr();
    const auto first = log.find("listener failure");
    ASSERT_NE(first, std::string::npos);
    // The search starts one character past the first hit, so it finds any second entry.
    EXPECT_EQ(log.find("listener failure", first + 1), std::string::npos) << log;
}

TEST(AsyncTimer, StopAllTimersThenStartAgain) {
    Ticks ticks;
    auto timer = countingTimer(1, -1, ticks);
    timer->start();
    ASSERT_TRUE(ticks.waitFor(3));
    stopAllTimers();
    flushTimerService();
    const int atStop = ticks.get();
    std::this_thread::sleep_for(10ms);
    EXPECT_EQ(ticks.get(), atStop);
    EXPECT_TRUE(timer->isRunning());  // the timers' own fields are left alone

    timer->start();
    // The new ticks add to the old count: with 7 ticks at the stop, this waits for 10.
    EXPECT_TRUE(ticks.waitFor(atStop + 3));
    timer->stop();
}

// Eight threads start, stop, retune, make and drop timers at once, shared ones and their own.
// Afterwards every timer that is still alive (a dropped one lives on while it waits) is stopped:
// from then on nothing fires.
TEST(AsyncTimer, EightThreadsStartingAndStoppingTimers) {
    std::vector<std::shared_ptr<AsyncTimer>> shared;
    std::atomic<int> fired{0};
    for (int i = 0; i < 4; ++i) {
        auto t = AsyncTimer::create(1);
        t->setRepetitions(-1);
        t->addEventListener([&fired](void*, const BoostTimerIIEvent&) { ++fired; });
        shared.push_back(t);
    }
    // Each thread writes to its own list, so the lists need no lock. They hold weak pointers so
    // that noting a timer does not prolong its life.
    std::vector<std::vector<std::weak_ptr<AsyncTimer>>> made(8);
    std::vector<std::thread> threads;
    for (int n = 0; n < 8; ++n) {
        threads.emplace_back([&shared, &fired, &mine = made[static_cast<std::size_t>(n)], n] {
            // The thread's number is the seed, so each thread draws the same steps on every run;
            // only the interleaving differs.
            std::mt19937 random(static_cast<unsigned>(n));
            std::shared_ptr<AsyncTimer> own;
            for (int i = 0; i < 300; ++i) {
                auto& t = shared[random() % shared.size()];
                switch (random() % 6) {
                    case 0: t->start(); break;
                    case 1: t->stop(); break;
                    case 2: t->setInterval(static_cast<int>(random() % 3)); break;
                    case 3:
                        own = AsyncTimer::create(static_cast<int>(random() % 2));
                        // Gives -1 to 2: a draw of 0 makes an endless timer, a draw of 3 one with
                        // two repetitions.
                        own->setRepetitions(static_cast<int>(random() % 4) - 1);  // endless ones too
                        own->addEventListener([&fired](void*, const BoostTimerIIEvent&) { ++fired; });
                        own->start();
                        mine.push_back(own);
                        break;
                    case 4: own.reset(); break;
                    // The answers do not matter; the reads are there to run against the starts and
                    // stops of the other threads.
                    default:
                        (void)t->isRunning();
                        (void)t->getNumCalled();
                        break;
                }
            }
        });
    }
    for (auto& t : threads) t.join();
    shared[0]->start();  // whatever the threads left: the timers tick
    const auto until = Clock::now() + deadline;
    while (fired.load() == 0 && Clock::now() < until) std::this_thread::sleep_for(1ms);
    EXPECT_GT(fired.load(), 0);
    for (auto& t : shared) t->stop();
    for (auto& list : made) {
        for (auto& weak : list) {
            // An expired pointer means that the timer is gone already and has nothing left to
            // stop.
            if (auto t = weak.lock()) t->stop();
        }
    }
    flushTimerService();  // a tick that was running when the timers were stopped has ended
    const int atStop = fired.load();
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(fired.load(), atStop);
    for (auto& t : shared) EXPECT_FALSE(t->isRunning());
}

TEST(TimerService, FirstOwnerStartsItLastOwnerStopsEveryTimer) {
    // The exact counts in this test hold only if no other owner is alive in the process when it
    // begins.
    EXPECT_EQ(TimerServiceOwner::count(), 0);
    Ticks ticks;
    auto timer = countingTimer(1, -1, ticks);
    {
        TimerServiceOwner first;
        EXPECT_EQ(TimerServiceOwner::count(), 1);
        EXPECT_EQ(startTimerService(), nullptr);  // the first owner holds it
        EXPECT_NE(getTimerService(), nullptr);
        {
            TimerServiceOwner second;
            EXPECT_EQ(TimerServiceOwner::count(), 2);
            timer->start();
            ASSERT_TRUE(ticks.waitFor(3));
        }
        EXPECT_EQ(TimerServiceOwner::count(), 1);
        const int before = ticks.get();
        EXPECT_TRUE(ticks.waitFor(before + 2)) << "one owner going stops nothing";
    }
    EXPECT_EQ(TimerServiceOwner::count(), 0);
    // No flush here: its barrier is a timer too, and starting it would bring up a new service.
    const int atStop = ticks.get();
    std::this_thread::sleep_for(10ms);
    EXPECT_EQ(ticks.get(), atStop);

    timer->start();  // a new service comes up for it
    EXPECT_TRUE(ticks.waitFor(atStop + 2));
    timer->stop();
}

TEST(TimerService, OwnersComingAndGoingOnEightThreads) {
    Ticks ticks;
    auto timer = countingTimer(1, -1, ticks);
    TimerServiceOwner keeper;
    timer->start();
    std::vector<std::thread> threads;
    for (int n = 0; n < 8; ++n) {
        threads.emplace_back([] {
            for (int i = 0; i < 200; ++i) {
                TimerServiceOwner owner;
                // The keeper and this thread's own owner make at least 2; with all eight threads
                // inside, the count reaches 9.
                EXPECT_GE(TimerServiceOwner::count(), 2);
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(TimerServiceOwner::count(), 1);
    const int now = ticks.get();
    EXPECT_TRUE(ticks.waitFor(now + 2)) << "the keeper's service kept running";
    timer->stop();
}

TEST(TimerService, StartTimerServiceHandsOutThePendingReferenceOnce) {
    std::shared_ptr<WorkerThread> first = startTimerService();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first.get(), getTimerService());
    EXPECT_EQ(startTimerService(), nullptr);
    first.reset();  // the service goes; the next call makes a new one
    std::shared_ptr<WorkerThread> second = startTimerService();
    EXPECT_NE(second, nullptr);
}

}  // namespace
