// How long a call under a script deadline kept its thread: wall-clock time and the thread's own
// processor time. On a busy machine the thread can lose the processor around the deadline; the
// call then overran in wall-clock time by time it did not run. A call keeps to a deadline when
// either measure is within the budget plus the allowed overrun, in the best of a few attempts.
// On a machine that runs more than it has processors, even the processor time stretches (caches
// and memory are shared): the allowed overrun is then ten times larger.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <thread>

namespace luatiming {

using namespace std::chrono_literals;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr std::chrono::nanoseconds overrunPromised = 20ms;  // instrumented code is slower
#else
inline constexpr std::chrono::nanoseconds overrunPromised = 1ms;
#endif

/// Whether the machine runs more than it has processors (the load of the last minute).
inline bool overloaded() {
    double load[1] = {0.0};
    return getloadavg(load, 1) == 1 && load[0] > static_cast<double>(std::max(1u, std::thread::hardware_concurrency()));
}

inline const std::chrono::nanoseconds overrunAllowed = overloaded() ? 10 * overrunPromised : overrunPromised;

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
