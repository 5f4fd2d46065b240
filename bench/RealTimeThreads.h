// What the stall benchmarks share: threads pinned to a core, a real-time audio thread that sleeps
// between blocks as under a sound card's interrupt, the core to pin to, and the counters.
#pragma once

#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/Percentiles.h"

namespace benchkit {

/// The `k`-th core of GRIDWELL_BENCH_CORE (one core or a list, as "13,14"; the cores after a
/// short list's last one follow it), else the `k`-th from the last core.
inline unsigned benchCore(unsigned k = 0) {
    const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
    if (const char* named = std::getenv("GRIDWELL_BENCH_CORE"); named && *named) {
        std::vector<unsigned> list;
        for (const char* at = named; *at;) {
            char* end = nullptr;
            list.push_back(static_cast<unsigned>(std::strtoul(at, &end, 10)));
            if (end == at) break;
            at = *end == ',' ? end + 1 : end;
        }
        if (k < list.size()) return list[k];
        return (list.back() + k - static_cast<unsigned>(list.size()) + 1) % cores;
    }
    return cores - 1 - std::min(k, cores - 1);
}

inline void pinTo(unsigned core) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(core % std::max(1u, std::thread::hardware_concurrency()), &set);
    pthread_setaffinity_np(pthread_self(), sizeof(set), &set);
}

/// SCHED_FIFO at priority 80 for the calling thread; false when the system does not permit it.
inline bool makeRealTime() {
    sched_param param{};
    param.sched_priority = 80;
    return pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
}

/// Wakes at a fixed period: by default one block of `frames` every 100 µs per 64 frames, or every
/// `periodMicroseconds`. A real-time thread that spun all the time would be throttled by the
/// kernel for 50 ms of every second.
class BlockClock {
public:
    explicit BlockClock(std::uint32_t frames, long periodMicroseconds = 0)
        : period(periodMicroseconds > 0 ? periodMicroseconds * 1000 : 100'000 * static_cast<long>(frames / 64)) {
        clock_gettime(CLOCK_MONOTONIC, &next);
    }
    /// Returns how late the wake came, in microseconds: the machine's own scheduling delay, the
    /// floor under anything a thread woken at that moment can do.
    double waitForNextBlock() {
        next.tv_nsec += period;
        if (next.tv_nsec >= 1'000'000'000) {
            next.tv_nsec -= 1'000'000'000;
            ++next.tv_sec;
        }
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr) == EINTR) {
        }
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return static_cast<double>(now.tv_sec - next.tv_sec) * 1e6 +
               static_cast<double>(now.tv_nsec - next.tv_nsec) / 1e3;
    }

private:
    long period;
    timespec next{};
};

/// The counters of a stall benchmark: the median, 99th and 99.9th percentile and the longest of the
/// blocks that met the work and of those that did not, and what the work added at the 99.9th
/// percentile.
inline void reportStall(benchmark::State& state, const std::vector<double>& met, const std::vector<double>& clean) {
    state.counters["met_median_us"] = percentile(met, 0.5);
    state.counters["met_p99_us"] = percentile(met, 0.99);
    state.counters["met_p999_us"] = percentile(met, 0.999);
    state.counters["met_max_us"] = percentile(met, 1.0);
    state.counters["clean_median_us"] = percentile(clean, 0.5);
    state.counters["clean_p99_us"] = percentile(clean, 0.99);
    state.counters["clean_p999_us"] = percentile(clean, 0.999);
    state.counters["clean_max_us"] = percentile(clean, 1.0);
    state.counters["added_p999_us"] = percentile(met, 0.999) - percentile(clean, 0.999);
    state.counters["blocks_met"] = static_cast<double>(met.size());
    state.counters["blocks_clean"] = static_cast<double>(clean.size());
}

}  // namespace benchkit
