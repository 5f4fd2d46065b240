// What a session's worker knows of the pace at which its requests come, so that it polls around
// the time the next one is due and sleeps otherwise. Requests that follow a steady pace (an
// audio block each period) come late now and then: on a loaded machine, or behind the blocks of
// other plug-ins that the audio thread serves first, whose own round trips vary. The phase is
// therefore taken from the earliest arrivals: a request that comes early sets it at once, one
// that comes late moves it only a little (an eighth of its lateness, at most half the window),
// and widens the window after the due time by how late requests have lately come. After the due
// time the worker polls at least a 16th of the pace (at most `shortestPatience`): polling for a
// request that is late costs only until it comes, and a request that finds the worker asleep
// waits for the system to wake it, which a loaded machine does late. So one late request does not
// put the next period's window after its request (that request would find the worker asleep, be
// late in its turn, and carry the lateness on), and a worker that serves one of several plug-ins
// in a row keeps polling through the spread of the round trips before its own.
//
// Requests that follow one another closely (a block's MIDI transfer and the block, a transfer's
// chunks) are one burst: the pace is that of the bursts' first requests, the ones to be awake for.
//
// The times are those at which the requests were posted, on the system's steady clock, not those
// at which the worker saw them: a worker woken from its sleep sees a request late by its wake-up.
#pragma once

#include <algorithm>
#include <chrono>

#include "processing/interprocess/ShmSync.h"

namespace gwl::processing::interprocess {

class RequestPace {
public:
    using Clock = shm::Clock;

    /// Polling before and after a due time, before the widening.
    static constexpr std::chrono::microseconds window{25};
    /// A request closer than this to the one before belongs to its burst.
    static constexpr std::chrono::microseconds shortestPace{40};
    /// Requests further apart than this are not taken as a pace.
    static constexpr std::chrono::milliseconds longestPace{200};
    /// The widening before the due time: at most a 32nd of the pace and this (polling before the
    /// due time is paid in every period).
    static constexpr std::chrono::microseconds longestWidening{200};
    /// The polling after the due time: at least a 16th of the pace up to this, at most a quarter
    /// of the pace and `longestPatience`.
    static constexpr std::chrono::microseconds shortestPatience{100};
    static constexpr std::chrono::microseconds longestPatience{400};

    /// A request was posted at `posted`.
    void arrived(Clock::time_point posted) noexcept;
    /// The worker's sleep before the due time, which was to end at `asked`, ended at `woke`: a
    /// machine that wakes threads late opens the window earlier.
    void woke(Clock::time_point asked, Clock::time_point woke) noexcept;

    /// Whether requests come at a pace.
    bool steady() const noexcept { return pace != Clock::duration{}; }
    Clock::duration period() const noexcept { return pace; }
    /// When the next request is likely posted (only while steady).
    Clock::time_point due() const noexcept { return next; }
    /// The window in which the worker polls for the next request (only while steady).
    Clock::time_point opens() const noexcept { return next - window - wakeLead; }
    Clock::time_point closes() const noexcept { return next + window + std::max(lateBy, patience()); }

private:
    void forget() noexcept;
    void restart(Clock::time_point posted, Clock::duration since) noexcept;
    Clock::duration widest() const noexcept;
    Clock::duration patience() const noexcept;
    Clock::duration mostPatience() const noexcept;

    Clock::time_point last{};    // when the last burst began
    Clock::time_point latest{};  // when the last request was posted
    Clock::duration pace{};      // the steady distance; zero: no pace
    Clock::time_point next{};    // when the next one is due
    Clock::duration lateBy{};    // how late requests came lately
    Clock::duration wakeLead{};  // how late the worker's sleeps lately ended
    int offSide = 0;             // the side the last distances were off the pace to (-1, 0, 1)
    int offCount = 0;            // how many in a row
};

}  // namespace gwl::processing::interprocess
