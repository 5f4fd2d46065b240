// ctest-label: subsystem-12
// Refresh marks on the manual pump's fake clock: a mark made at 0 has its timer armed by the
// service at 10, so a 30 ms mark ticks at 40, 70, 100 ... Requests come from other threads, as the
// audio thread's would; the race of a request with the mark's destruction also runs under the
// thread sanitizer.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tarsel/com/testing/AllocationCounter.h"
#include "tarsel/glint/components/RefreshMark.h"
#include "tarsel/glint/components/windowImpl/ManualGuiPump.h"

TARSEL_COUNT_OPERATOR_NEW();

namespace refreshMarkTest {

using namespace std::chrono_literals;
using tarsel::glint::RefreshMark;
using tarsel::glint::components::ManualGuiPump;

struct RefreshMarkTest : ::testing::Test {
    ManualGuiPump pump;

    long now() const { return static_cast<long>(pump.elapsed().count()); }

    /// Runs `work` on a thread of its own and waits for it.
    static void onOtherThread(const std::function<void()>& work) { std::thread(work).join(); }
};

TEST_F(RefreshMarkTest, RequestsFromAnotherThreadRunTheActionOnceAtTheNextTickOnTheGuiThread) {
    std::vector<long> runs;
    std::vector<bool> onGuiThread;
    const std::thread::id gui = std::this_thread::get_id();
    RefreshMark mark(30ms, [&] {
        runs.push_back(now());
        onGuiThread.push_back(std::this_thread::get_id() == gui);
    });
    pump.advanceTo(5ms);
    onOtherThread([&] {
        for (int i = 0; i < 5; ++i) mark.request();
    });
    EXPECT_TRUE(mark.isPending());
    pump.advanceTo(39ms);
    EXPECT_TRUE(runs.empty());
    pump.advanceTo(40ms);
    EXPECT_EQ(runs, (std::vector<long>{40}));
    EXPECT_FALSE(mark.isPending());
    pump.advanceTo(200ms);
    EXPECT_EQ(runs.size(), 1u);  // ticks without a request run nothing
    onOtherThread([&] { mark.request(); });
    pump.advanceTo(300ms);
    EXPECT_EQ(runs, (std::vector<long>{40, 220}));
    EXPECT_EQ(onGuiThread, (std::vector<bool>{true, true}));
}

TEST_F(RefreshMarkTest, MarksOfOnePeriodShareOneTimerThatStopsWithTheLastMark) {
    struct Case {
        const char* name;
        std::vector<int> periods;
        std::size_t timers;
    };
    const std::vector<Case> cases = {
        {"one mark", {30}, 1},
        {"three of one period", {30, 30, 30}, 1},
        {"two periods", {5, 30, 5, 30}, 2},
        {"below one millisecond counts as one", {0, 1}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::vector<std::unique_ptr<RefreshMark>> marks;
            for (int period : c.periods)
                marks.push_back(std::make_unique<RefreshMark>(std::chrono::milliseconds(period), [] {}));
            pump.advance(10ms);
            EXPECT_EQ(pump.toolkit().runningTimerCount(), c.timers);
            for (int period : c.periods) EXPECT_TRUE(RefreshMark::isTimerRunning(std::chrono::milliseconds(period)));
        }
        pump.advance(10ms);
        EXPECT_EQ(pump.toolkit().runningTimerCount(), 0u);
        for (int period : c.periods) EXPECT_FALSE(RefreshMark::isTimerRunning(std::chrono::milliseconds(period)));
    }
}

TEST_F(RefreshMarkTest, EachMarkIsServedAtTheTickOfItsOwnPeriod) {
    std::vector<std::string> runs;
    RefreshMark fast(5ms, [&] { runs.push_back("fast@" + std::to_string(now())); });
    RefreshMark slow(30ms, [&] { runs.push_back("slow@" + std::to_string(now())); });
    RefreshMark idle(30ms, [&] { runs.push_back("idle@" + std::to_string(now())); });
    pump.advanceTo(12ms);
    onOtherThread([&] {
        fast.request();
        slow.request();
    });
    pump.advanceTo(100ms);
    EXPECT_EQ(runs, (std::vector<std::string>{"fast@15", "slow@40"}));
}

TEST_F(RefreshMarkTest, ServeNowRunsAPendingRequestOnceAndTheTickThenHasNothingLeft) {
    int runs = 0;
    RefreshMark mark(30ms, [&] { ++runs; });
    mark.serveNow();
    EXPECT_EQ(runs, 0);  // nothing was asked for
    onOtherThread([&] { mark.request(); });
    mark.serveNow();
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(mark.isPending());
    mark.serveNow();
    pump.advanceTo(100ms);
    EXPECT_EQ(runs, 1);
    const RefreshMark::Handle handle = mark.handle();  // what a value listener keeps
    onOtherThread([&] { handle.request(); });
    handle.serveNow();
    EXPECT_EQ(runs, 2);
}

TEST_F(RefreshMarkTest, AHandleOfADestroyedMarkDoesNothingAlsoWhenItsSlotIsReused) {
    int oldRuns = 0, newRuns = 0;
    auto old = std::make_unique<RefreshMark>(30ms, [&] { ++oldRuns; });
    const RefreshMark::Handle stale = old->handle();
    stale.request();
    old.reset();  // destroyed while pending
    RefreshMark next(30ms, [&] { ++newRuns; });
    ASSERT_TRUE(stale.sharesSlotWith(next.handle()));
    onOtherThread([&] { stale.request(); });
    EXPECT_FALSE(next.isPending());
    pump.advanceTo(100ms);
    EXPECT_EQ(oldRuns, 0);
    EXPECT_EQ(newRuns, 0);
    stale.serveNow();  // nor is it served through the stale handle
    EXPECT_EQ(oldRuns, 0);
    RefreshMark::Handle().request();  // a default handle belongs to no mark
    RefreshMark::Handle().serveNow();
    next.request();
    pump.advanceTo(130ms);
    EXPECT_EQ(newRuns, 1);
}

TEST_F(RefreshMarkTest, AnActionMayDestroyItsOwnMarkOrAnotherAndTheRestAreStillServed) {
    std::vector<std::string> runs;
    std::vector<std::unique_ptr<RefreshMark>> marks(4);
    marks[0] = std::make_unique<RefreshMark>(30ms, [&] {
        runs.push_back("a");
        marks[0].reset();  // itself, while it runs
        marks[1].reset();  // another one, pending as well
    });
    marks[1] = std::make_unique<RefreshMark>(30ms, [&] { runs.push_back("b"); });
    marks[2] = std::make_unique<RefreshMark>(30ms, [&] { runs.push_back("c"); });
    marks[3] = std::make_unique<RefreshMark>(30ms, [&] { runs.push_back("d"); });
    onOtherThread([&] {
        for (auto& mark : marks) mark->request();
    });
    pump.advanceTo(100ms);
    std::sort(runs.begin(), runs.end());
    EXPECT_EQ(runs, (std::vector<std::string>{"a", "c", "d"}));
    EXPECT_FALSE(marks[0] || marks[1]);
}

TEST_F(RefreshMarkTest, AThrowingActionIsReportedOnceAndTheOtherMarksAreServed) {
    int thrown = 0, served = 0;
    RefreshMark failing(30ms, [&] {
        ++thrown;
        throw std::runtime_error("refresh failure");
    });
    RefreshMark other(30ms, [&] { ++served; });
    pump.advanceTo(45ms);  // past the first tick: each round below holds one
    ::testing::internal::CaptureStderr();
    for (int round = 0; round < 3; ++round) {
        onOtherThread([&] {
            failing.request();
            other.request();
        });
        pump.advance(30ms);
    }
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(thrown, 3);
    EXPECT_EQ(served, 3);
    EXPECT_LE(std::count(log.begin(), log.end(), '\n'), 1) << log;  // once per process
}

TEST_F(RefreshMarkTest, ARequestTakesNothingFromTheHeap) {
    std::vector<std::unique_ptr<RefreshMark>> marks;
    for (int i = 0; i < 64; ++i) marks.push_back(std::make_unique<RefreshMark>(30ms, [] {}));
    std::vector<RefreshMark::Handle> handles;
    for (auto& mark : marks) handles.push_back(mark->handle());
    marks.resize(32);  // half of the handles are stale now
    long allocations = -1;
    onOtherThread([&] {
        allocations = tarsel::com::testing::allocationCounter::countOnThisThread([&] {
            for (int round = 0; round < 100; ++round)
                for (const RefreshMark::Handle& handle : handles) handle.request();
        });
    });
    EXPECT_EQ(allocations, 0);
    for (auto& mark : marks) EXPECT_TRUE(mark->isPending());
}

// One thread requests through the handles it was given, as the audio thread does, while the GUI
// thread destroys those marks and at once makes new ones that reuse their slots and that nobody
// asks for. A stale request must never reach a new mark, and nothing may race (thread sanitizer).
TEST_F(RefreshMarkTest, RequestsRacingTheDestructionOfTheirMarkNeverReachTheMarkThatReusesTheSlot) {
    constexpr int rounds = 400;
    constexpr int perRound = 8;
    std::mutex handed;
    std::vector<RefreshMark::Handle> published;  // guarded by handed
    std::atomic<bool> done{false};
    std::atomic<long> requests{0};
    std::thread requester([&] {
        std::vector<RefreshMark::Handle> mine;
        while (!done.load()) {
            {
                std::lock_guard<std::mutex> hold(handed);
                mine = published;
            }
            for (int i = 0; i < 50; ++i)
                for (const RefreshMark::Handle& handle : mine) handle.request();
            requests.fetch_add(static_cast<long>(mine.size()) * 50);
        }
    });
    int askedRuns = 0, unaskedRuns = 0;
    // On a loaded machine the requester may not be scheduled before the rounds are over; they go
    // on until it has asked at least once, so that the race is run and not only the rounds.
    const auto giveUp = std::chrono::steady_clock::now() + 20s;
    for (int round = 0; round < rounds || (requests.load() == 0 && std::chrono::steady_clock::now() < giveUp);
         ++round) {
        std::vector<std::unique_ptr<RefreshMark>> asked;
        for (int i = 0; i < perRound; ++i) asked.push_back(std::make_unique<RefreshMark>(30ms, [&] { ++askedRuns; }));
        {
            std::lock_guard<std::mutex> hold(handed);
            published.clear();
            for (auto& mark : asked) published.push_back(mark->handle());
        }
        std::this_thread::yield();
        pump.advance(10ms);
        asked.clear();  // the requester may be asking through their handles right now
        std::vector<std::unique_ptr<RefreshMark>> unasked;
        for (int i = 0; i < perRound; ++i)
            unasked.push_back(std::make_unique<RefreshMark>(30ms, [&] { ++unaskedRuns; }));
        pump.advance(30ms);
        for (auto& mark : unasked) EXPECT_FALSE(mark->isPending());
    }
    done.store(true);
    requester.join();
    EXPECT_EQ(unaskedRuns, 0);
    EXPECT_GT(requests.load(), 0);
}

}  // namespace refreshMarkTest
