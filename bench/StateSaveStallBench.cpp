// What a save costs the audio thread: a real-time audio thread (SCHED_FIFO when the system permits
// it) wakes for one block of 64 or 512 frames every 100 µs per 64 frames through a chain of 200 or
// 1,000 processors (volume and pan in turn, every tenth driven by a host parameter), while a
// saving thread of normal priority takes the host's chunk again and again, 20 ms apart. The audio
// thread is pinned to a core of its own (GRIDWELL_BENCH_CORE, else the last one; run the program
// on other cores, as `taskset -c 4-12` with GRIDWELL_BENCH_CORE=13), the saving thread runs on the
// others. Each block is timed and counted as one that met a save when a save was under way at any
// moment of it. The counters give the median, 99th and 99.9th percentile of both kinds of block
// and the difference at the 99.9th percentile: the time a save adds to a block, against the same
// run's blocks that met none; and, since each save meets thousands of blocks, the median over the
// saves of the worst block each met ("worst_per_save_us").
//
// Two baselines in the same run: "held", the save keeps blocks out from its start to its end, as
// every save did before it copied what blocks change at one block boundary; "another instance",
// the saving thread saves a second instance with the same circuit that does not play, so that the
// blocks meet the same work on another core (its load on the caches and the memory) but nothing of
// their own graph's save.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "bench/HostBuffers.h"
#include "bench/Percentiles.h"
#include "bench/RealTimeThreads.h"
#include "bench/StateCircuit.h"
#include "processing/Graph.h"
#include "processing/Janitor.h"

namespace {

using gwl::gui::testkit::ShellHost;
using SaveClock = std::chrono::steady_clock;

void BM_BlockThatMeetsASave(benchmark::State& state) {
    const auto frames = static_cast<std::uint32_t>(state.range(1));
    const auto mode = state.range(2);  // 0 held, 1 copied at a boundary, 2 another instance
    const bool held = mode == 0;
    state.SetLabel(held ? "held" : mode == 1 ? "copied at a boundary" : "another instance");
    ShellHost host, other;
    host.start(48000.0f, static_cast<std::int32_t>(frames));
    benchkit::buildStateCircuit(host, static_cast<int>(state.range(0)));
    ShellHost& saved = mode == 2 ? other : host;
    if (mode == 2) {
        other.start(48000.0f, static_cast<std::int32_t>(frames));
        benchkit::buildStateCircuit(other, static_cast<int>(state.range(0)));
    }
    const unsigned core = benchkit::benchCore();
    bool realTime = false;
    std::size_t saves = 0;
    double saveMedian = 0.0;

    for (auto _ : state) {
        std::atomic<std::uint64_t> saving{0};  // odd while a save is under way
        std::atomic<bool> stop{false};
        std::vector<double> met, clean, saveTimes;
        std::vector<std::pair<std::uint64_t, double>> metBySave;  // (the save, the block's time)
        met.reserve(100000);
        clean.reserve(100000);
        metBySave.reserve(100000);
        std::thread audio([&] {
            benchkit::pinTo(core);
            realTime = benchkit::makeRealTime();
            benchkit::HostBuffers io(frames);
            benchkit::BlockClock clock(frames);
            while (!stop.load(std::memory_order_relaxed)) {
                clock.waitForNextBlock();
                const std::uint64_t before = saving.load(std::memory_order_seq_cst);
                const auto begin = SaveClock::now();
                host.process(io.in, io.out, static_cast<std::int32_t>(frames));
                const auto end = SaveClock::now();
                const std::uint64_t after = saving.load(std::memory_order_seq_cst);
                const double us = std::chrono::duration<double, std::micro>(end - begin).count();
                if (before % 2 == 1 || after != before) {
                    met.push_back(us);
                    metBySave.emplace_back((before + 1) / 2, us);
                } else {
                    clean.push_back(us);
                }
            }
        });
        std::thread saver([&] {
            const auto until = SaveClock::now() + std::chrono::seconds(4);
            void* data = nullptr;
            while (SaveClock::now() < until) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                saving.fetch_add(1, std::memory_order_seq_cst);
                const auto begin = SaveClock::now();
                {
                    // The save joins this thread's session, which keeps blocks out throughout.
                    const auto graph = saved.plug().getGraph();
                    const auto session = held ? graph->getJanitor() : nullptr;
                    if (session) session->holdProcessing();
                    benchmark::DoNotOptimize(saved.plug().getChunk(&data));
                }
                saveTimes.push_back(std::chrono::duration<double, std::milli>(SaveClock::now() - begin).count());
                saving.fetch_add(1, std::memory_order_seq_cst);
            }
            stop.store(true);
        });
        saver.join();
        audio.join();
        saves = saveTimes.size();
        saveMedian = benchkit::percentile(saveTimes, 0.5);
        std::map<std::uint64_t, double> worst;
        for (const auto& [save, us] : metBySave) worst[save] = std::max(worst[save], us);
        std::vector<double> worstPerSave;
        for (const auto& entry : worst) worstPerSave.push_back(entry.second);
        state.counters["worst_per_save_us"] = benchkit::percentile(worstPerSave, 0.5);
        benchkit::reportStall(state, met, clean);
    }
    state.counters["saves"] = static_cast<double>(saves);
    state.counters["save_median_ms"] = saveMedian;
    state.counters["realtime"] = realTime ? 1.0 : 0.0;
}

// Processors, frames, held (0), copied at a boundary (1) or another instance saved (2).
BENCHMARK(BM_BlockThatMeetsASave)
    ->ArgsProduct({{200, 1000}, {64, 512}, {0, 1, 2}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
