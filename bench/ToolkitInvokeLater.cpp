// Latency from a thread's call to the GUI thread running it, with 4 threads calling at once:
// `invokeLater(call, 0)` is carried out at the next tick of the 10 ms timer service, so its latency
// depends on where in the period the call falls: measured back to back (each call made just after
// the tick that ran the previous one: the worst phase) and at random phases (a random pause of
// 0-10 ms, not timed, before each call). `invokeAndWait` is a posted call: the loop wakes at once.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "tarsel/glint/components/windowImpl/WindowToolkit.h"

namespace {

using Clock = std::chrono::steady_clock;
using tarsel::glint::components::getWindowToolkit;
using tarsel::glint::components::WindowToolkit;

std::shared_ptr<WindowToolkit::GuiThreadOwner> guiThread;
std::mutex collectedMutex;
std::vector<double> collected;  // microseconds, every thread's samples

void startGuiThread(const benchmark::State&) {
    guiThread = getWindowToolkit().startTimerService();
    getWindowToolkit().invokeAndWait([] {}, std::chrono::seconds(10));  // it runs
    collected.clear();
}

void report(const char* what) {
    std::sort(collected.begin(), collected.end());
    auto at = [](double q) { return collected[static_cast<std::size_t>(q * (collected.size() - 1))]; };
    double sum = 0;
    for (double v : collected) sum += v;
    std::printf("%s, %zu calls from 4 threads: mean %.1f us, p50 %.1f us, p99 %.1f us, max %.1f us\n", what,
                collected.size(), sum / collected.size(), at(0.5), at(0.99), collected.back());
}

void stopAfterInvokeLater(const benchmark::State&) {
    report("invokeLater(call, 0) back to back");
    guiThread.reset();
}

void stopAfterInvokeAndWait(const benchmark::State&) {
    report("invokeAndWait");
    guiThread.reset();
}

void record(benchmark::State& state, std::vector<double>& mine, Clock::duration latency) {
    double us = std::chrono::duration<double, std::micro>(latency).count();
    mine.push_back(us);
    state.SetIterationTime(us / 1e6);
}

void collect(const std::vector<double>& mine) {
    std::lock_guard<std::mutex> lock(collectedMutex);
    collected.insert(collected.end(), mine.begin(), mine.end());
}

void invokeLaterLatency(benchmark::State& state, bool randomPhase) {
    std::vector<double> mine;
    std::minstd_rand random(static_cast<unsigned>(state.thread_index() + 1));
    std::uniform_int_distribution<int> pause(0, 9999);
    for (auto _ : state) {
        if (randomPhase) {
            state.PauseTiming();
            std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
            state.ResumeTiming();
        }
        std::atomic<long long> ranAt{0};
        const Clock::time_point called = Clock::now();
        getWindowToolkit().invokeLater(
            [&ranAt] {
                ranAt.store(Clock::now().time_since_epoch().count());
                ranAt.notify_one();
            },
            0);
        ranAt.wait(0);
        record(state, mine, Clock::time_point(Clock::duration(ranAt.load())) - called);
    }
    collect(mine);
}

void stopAfterInvokeLaterAtRandomPhases(const benchmark::State&) {
    report("invokeLater(call, 0) at random phases");
    guiThread.reset();
}

void InvokeLaterLatencyBackToBack(benchmark::State& state) { invokeLaterLatency(state, false); }
BENCHMARK(InvokeLaterLatencyBackToBack)
    ->Threads(4)
    ->Iterations(300)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Setup(startGuiThread)
    ->Teardown(stopAfterInvokeLater);

void InvokeLaterLatencyRandomPhase(benchmark::State& state) { invokeLaterLatency(state, true); }
BENCHMARK(InvokeLaterLatencyRandomPhase)
    ->Threads(4)
    ->Iterations(300)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Setup(startGuiThread)
    ->Teardown(stopAfterInvokeLaterAtRandomPhases);

void InvokeAndWaitLatency(benchmark::State& state) {
    std::vector<double> mine;
    for (auto _ : state) {
        const Clock::time_point called = Clock::now();
        Clock::time_point ranAt =
            getWindowToolkit().invokeAndWait([] { return Clock::now(); }, std::chrono::seconds(10));
        record(state, mine, ranAt - called);
    }
    collect(mine);
}
BENCHMARK(InvokeAndWaitLatency)
    ->Threads(4)
    ->Iterations(3000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Setup(startGuiThread)
    ->Teardown(stopAfterInvokeAndWait);

}  // namespace
