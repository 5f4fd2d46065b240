// How long a call under a script deadline kept its thread: wall-clock time and the thread's own
// processor time. On a busy machine the thread can lose the processor around the deadline; the
// call then overran in wall-clock time by time it did not run. A call keeps to a deadline when
// either measure is within the budget plus the allowed overrun, in the best of a few attempts.
#pragma once

#include <algorithm>
#include <chrono>
#include <ctime>

namespace luatiming {

using namespace std::chrono_literals;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr std::chrono::nanoseconds overrunAllowed = 20ms;  // instrumented code is slower
#else
inline constexpr std::chrono::nanoseconds overrunAllowed = 1ms;
#endif

struct Elapsed {
    std::chrono::nanoseconds wall{std::chrono::hours(1)};
    std::chrono::nanoseconds processor{std::chrono::hours(1)};
    /// The smaller of the two: what the call itself cost past its start.
    std::chrono::nanoseconds kept() const { return std::min(wall, processor); }
    double milliseconds() const { return std::chrono::duration<double, std::milli>(kept()).count(); }
};

inline std::chrono::nanoseconds threadTime() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

template <class Call>
Elapsed measure(Call&& call) {
    const auto wallStart = std::chrono::steady_clock::now();
    const auto processorStart = threadTime();
    call();
    return Elapsed{std::chrono::steady_clock::now() - wallStart, threadTime() - processorStart};
}

/// Runs `call` up to `attempts` times until one keeps to `budget`; the best measurement.
template <class Call>
Elapsed bestOf(int attempts, std::chrono::nanoseconds budget, Call&& call) {
    Elapsed best;
    for (int i = 0; i < attempts && best.kept() > budget + overrunAllowed; ++i) {
        const Elapsed e = measure(call);
        if (e.kept() < best.kept()) best = e;
    }
    return best;
}

}  // namespace luatiming
