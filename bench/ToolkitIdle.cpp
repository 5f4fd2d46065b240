// CPU use of the GUI thread's loop while nothing is due (it must sleep), and with one 33 ms toolkit
// timer running (a redraw updater), over 2 s of wall time each.
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <memory>
#include <thread>

#include "tarsel/glint/components/ToolkitTimer.h"
#include "tarsel/glint/components/windowImpl/Win32WindowToolkit.h"

namespace {

using namespace std::chrono_literals;
using namespace tarsel::glint::components;

// The clock counts only the thread that reads it, so the read has to run on the GUI thread itself.
// The probe also wakes the loop, and so adds a little to what it measures.
double guiThreadCpuSeconds() {
    return getWindowToolkit().invokeAndWait(
        [] {
            timespec used{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
            return used.tv_sec + used.tv_nsec / 1e9;
        },
        10s);
}

void measure(benchmark::State& state, int timerIntervalMs) {
    auto owner = getWindowToolkit().startTimerService();
    auto& toolkit = static_cast<Win32WindowToolkit&>(getWindowToolkit());
    std::shared_ptr<ToolkitGenericTimer> timer;
    long ticks = 0;
    if (timerIntervalMs > 0) {
        timer = ToolkitGenericTimer::create(timerIntervalMs);
        timer->setRepetitions(-1);
        timer->addEventListener([&ticks](void*, const TimerEvent&) { ++ticks; });
        timer->start();
    }
    // The result is dropped: the call makes sure the GUI thread answers before the settling pause
    // starts.
    guiThreadCpuSeconds();
    std::this_thread::sleep_for(200ms);  // settled
    for (auto _ : state) {
        const double cpuBefore = guiThreadCpuSeconds();
        const auto turnsBefore = toolkit.getGuiLoop().turnCount();
        const auto wallBefore = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(2s);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
        const double cpu = guiThreadCpuSeconds() - cpuBefore;
        // The turns are read after the closing probe, so wakeups it causes can fall in this count,
        // while wall ends before it. 60 turns in 2 s give 30 wakeups per second.
        const auto turns = toolkit.getGuiLoop().turnCount() - turnsBefore;
        state.SetIterationTime(wall);
        state.counters["gui_cpu_percent"] = 100.0 * cpu / wall;
        state.counters["gui_cpu_us_per_s"] = 1e6 * cpu / wall;
        state.counters["wakeups_per_s"] = static_cast<double>(turns) / wall;
    }
    if (timer) {
        timer->stop();
        // The listener writes to ticks, a local of this function. After stop(), the empty call has
        // to get through the GUI thread, so a tick still running there is over before ticks goes
        // away.
        getWindowToolkit().invokeAndWait([] {}, 10s);
    }
}

void IdleLoop(benchmark::State& state) { measure(state, 0); }
BENCHMARK(IdleLoop)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void LoopWithA33msTimer(benchmark::State& state) { measure(state, 33); }
BENCHMARK(LoopWithA33msTimer)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
