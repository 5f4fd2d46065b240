#include "processing/interprocess/RequestPace.h"

#include <algorithm>

namespace gwl::processing::interprocess {

void RequestPace::forget() noexcept {
    pace = {};
    next = {};
    lateBy = {};
    wakeLead = {};
    offSide = 0;
    offCount = 0;
}

RequestPace::Clock::duration RequestPace::widest() const noexcept {
    return std::min<Clock::duration>(pace / 32, longestWidening);
}

RequestPace::Clock::duration RequestPace::patience() const noexcept {
    return std::min<Clock::duration>(pace / 16, shortestPatience);
}

RequestPace::Clock::duration RequestPace::mostPatience() const noexcept {
    return std::min<Clock::duration>(pace / 4, longestPatience);
}

void RequestPace::arrived(Clock::time_point posted) noexcept {
    const bool first = latest == Clock::time_point{};
    const auto gap = posted - latest;
    latest = posted;
    if (!first && gap < shortestPace) return;  // within the burst
    const auto since = posted - last;
    last = posted;
    if (first || since > longestPace) {
        forget();
        return;
    }
    if (!steady()) {
        restart(posted, since);
        return;
    }
    // A distance off the pace by more than half the window, three times in a row to the same
    // side, is a new pace (a host that changed its block length or its sample rate); once, or to
    // either side in turn, it is a request late behind others, and the pace stays.
    const auto off = since - pace;
    if (off > window / 2 || off < -(window / 2)) {
        const int side = off > Clock::duration{} ? 1 : -1;
        offCount = side == offSide ? offCount + 1 : 1;
        offSide = side;
        if (offCount >= 3) {
            restart(posted, since);
            return;
        }
    } else {
        offSide = 0;
        offCount = 0;
        pace += off / 16;
    }
    Clock::time_point phase = posted;
    if (posted > next) {
        // A lasting shift is followed, by at most half the window a request: one late request
        // leaves the next one inside the window.
        const auto late = posted - next;
        phase = next + std::min<Clock::duration>(late / 8, window / 2);
        lateBy = std::max<Clock::duration>(late, lateBy - lateBy / 8);
    } else {
        lateBy -= lateBy / 8;
    }
    lateBy = std::min(lateBy, mostPatience());
    wakeLead = std::min(wakeLead, widest());
    next = phase + pace;
}

void RequestPace::restart(Clock::time_point posted, Clock::duration since) noexcept {
    pace = since;
    next = posted + pace;
    lateBy = {};
    offSide = 0;
    offCount = 0;
    wakeLead = std::min(wakeLead, widest());
}

void RequestPace::woke(Clock::time_point asked, Clock::time_point woke) noexcept {
    if (!steady() || woke < asked) return;
    // The latest wake counts at once; the lead shrinks again slowly, an eighth a wake, when the
    // sleeps end in time.
    const auto late = woke - asked;
    wakeLead = late > wakeLead ? late : wakeLead - wakeLead / 8;
    wakeLead = std::min(wakeLead, widest());
}

}  // namespace gwl::processing::interprocess
