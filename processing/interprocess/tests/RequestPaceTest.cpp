// ctest-label: subsystem-7
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "processing/interprocess/RequestPace.h"

using gwl::processing::interprocess::RequestPace;
using namespace std::chrono_literals;
using Clock = RequestPace::Clock;

namespace {

// 64 frames at 48 kHz.
constexpr Clock::duration period = 1'333us;
const Clock::time_point start = Clock::time_point{} + 10s;

/// Requests posted once a period, the k-th `offsets[k]` after its period's start.
RequestPace paced(const std::vector<Clock::duration>& offsets, Clock::duration every = period) {
    RequestPace pace;
    for (std::size_t k = 0; k < offsets.size(); ++k) pace.arrived(start + static_cast<int>(k) * every + offsets[k]);
    return pace;
}

/// Whether a request posted at `at` finds the worker polling.
bool inWindow(const RequestPace& pace, Clock::time_point at) { return pace.opens() <= at && at <= pace.closes(); }

std::vector<Clock::duration> onTime(std::size_t n) { return std::vector<Clock::duration>(n, Clock::duration{}); }

}  // namespace

// The worker polls a little before the due time and longer after it: a request that is late
// costs polling only until it comes.
TEST(RequestPace, RequestsAStepApartAreDueAStepLaterWithinTheWindow) {
    struct Case {
        std::string what;
        Clock::duration every;
        Clock::duration after;  // polled after the due time beyond the window
    };
    for (const Case& c : {Case{"64 frames at 48 kHz", period, period / 16},
                          Case{"512 frames at 48 kHz", 10'667us, RequestPace::shortestPatience}}) {
        SCOPED_TRACE(c.what);
        const RequestPace pace = paced(onTime(10), c.every);
        ASSERT_TRUE(pace.steady());
        EXPECT_EQ(pace.period(), c.every);
        const auto due = start + 10 * c.every;
        EXPECT_EQ(pace.due(), due);
        EXPECT_EQ(pace.opens(), due - RequestPace::window);
        EXPECT_EQ(pace.closes(), due + RequestPace::window + c.after);
    }
}

TEST(RequestPace, BurstsAndRareRequestsAreNoPace) {
    struct Case {
        std::string what;
        Clock::duration every;
    };
    for (const Case& c : {Case{"a burst", 10us}, Case{"further apart than a pace", 300ms}}) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(paced(onTime(6), c.every).steady());
    }
    EXPECT_FALSE(paced(onTime(1)).steady()) << "one request";
}

// A block that carries MIDI comes behind its transfer's requests: the pace is that of the first
// request of each period, and the ones behind it neither break the pace nor move the window.
TEST(RequestPace, TheRequestsOfABurstFollowItsFirst) {
    for (const int behind : {1, 3, 12}) {
        SCOPED_TRACE(std::to_string(behind) + " requests behind the first");
        RequestPace pace;
        for (int k = 0; k < 10; ++k) {
            const auto first = start + k * period;
            pace.arrived(first);
            for (int r = 1; r <= behind; ++r) pace.arrived(first + r * 8us);
        }
        ASSERT_TRUE(pace.steady());
        EXPECT_EQ(pace.period(), period);
        EXPECT_EQ(pace.due(), start + 10 * period);
    }
}

// The posted times come from the other process: one that lies before the last does no harm.
TEST(RequestPace, ATimeBeforeTheLastOneIsTakenAsPartOfItsBurst) {
    RequestPace pace = paced(onTime(10));
    const auto due = pace.due();
    pace.arrived(start - 1s);
    EXPECT_TRUE(pace.steady());
    EXPECT_EQ(pace.due(), due);
    pace.arrived(due);
    EXPECT_EQ(pace.period(), period);
    EXPECT_EQ(pace.due(), due + period);
}

// A worker that serves the third of several bridged plug-ins meets its request late whenever a
// round trip before it was slow; the next period's request comes on time again.
TEST(RequestPace, ALateRequestLeavesTheNextOnTimeOneInsideTheWindow) {
    for (const Clock::duration late : {30us, 300us, 900us}) {
        SCOPED_TRACE(std::to_string(late.count()) + " ns late");
        std::vector<Clock::duration> offsets = onTime(10);
        offsets.push_back(late);
        const RequestPace pace = paced(offsets);
        ASSERT_TRUE(pace.steady());
        EXPECT_EQ(pace.period(), period);
        EXPECT_TRUE(inWindow(pace, start + 11 * period));
        // And the window after the due time stays open as long for a while, up to a quarter of
        // the pace.
        EXPECT_GE(pace.closes() - pace.due(), RequestPace::window + std::min<Clock::duration>(late, period / 4));
    }
}

TEST(RequestPace, LateAndEarlyInTurnKeepThePace) {
    std::vector<Clock::duration> offsets = onTime(8);
    for (int k = 0; k < 12; ++k) offsets.push_back(k % 2 == 0 ? 200us : 0us);
    const RequestPace pace = paced(offsets);
    ASSERT_TRUE(pace.steady());
    EXPECT_EQ(pace.period(), period);
    EXPECT_TRUE(inWindow(pace, start + static_cast<int>(offsets.size()) * period));
}

TEST(RequestPace, AnEarlyRequestSetsThePhaseAtOnce) {
    std::vector<Clock::duration> offsets(10, 100us);
    offsets.push_back(0us);
    const RequestPace pace = paced(offsets);
    EXPECT_EQ(pace.due(), start + 11 * period);
}

TEST(RequestPace, ALastingShiftIsFollowed) {
    std::vector<Clock::duration> offsets = onTime(10);
    for (int k = 0; k < 40; ++k) offsets.push_back(150us);
    const RequestPace pace = paced(offsets);
    const auto nextOnShift = start + static_cast<int>(offsets.size()) * period + 150us;
    EXPECT_TRUE(inWindow(pace, nextOnShift));
    EXPECT_LE(pace.closes() - pace.due(), RequestPace::window + period / 16 + 10us) << "the widening shrinks again";
}

TEST(RequestPace, AnotherPaceIsTaken) {
    struct Case {
        std::string what;
        Clock::duration to;
        std::size_t after;  // requests from the first at the new distance until it is known
    };
    for (const Case& c : {Case{"a longer block", 4 * period, 3}, Case{"another sample rate", 1'451us, 3}}) {
        SCOPED_TRACE(c.what);
        RequestPace pace;
        Clock::time_point at = start;
        pace.arrived(at);
        for (int k = 0; k < 10; ++k) pace.arrived(at += period);
        for (std::size_t k = 0; k < c.after; ++k) pace.arrived(at += c.to);
        ASSERT_TRUE(pace.steady());
        EXPECT_EQ(pace.period(), c.to);
        EXPECT_TRUE(inWindow(pace, at + c.to));
    }
}

TEST(RequestPace, TheWidestWindowIsBoundedByThePace) {
    std::vector<Clock::duration> offsets = onTime(10);
    offsets.push_back(600us);
    RequestPace pace = paced(offsets);
    EXPECT_LE(pace.closes() - pace.due(), RequestPace::window + period / 4);
    for (int k = 0; k < 10; ++k) pace.woke(start + 5s, start + 5s + 1ms);
    EXPECT_LE(pace.due() - pace.opens(), RequestPace::window + period / 32);
}

TEST(RequestPace, LateWakesOpenTheWindowEarlierAndLessSoOnceTheyEndInTime) {
    RequestPace pace = paced(onTime(10));
    const auto asked = start + 20s;
    pace.woke(asked, asked + 40us);
    const auto widened = pace.due() - pace.opens();
    EXPECT_EQ(widened, RequestPace::window + 40us);
    for (int k = 0; k < 20; ++k) pace.woke(asked, asked);
    EXPECT_LT(pace.due() - pace.opens(), widened);
    pace.woke(asked + 1ms, asked);  // woken before its time (by a request): no lateness
    EXPECT_LT(pace.due() - pace.opens(), widened);
}
