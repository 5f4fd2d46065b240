// What a save costs the audio thread: a real-time audio thread (SCHED_FIFO when the system permits
// it) wakes for one block of 64 or 512 frames at a fixed period through a chain of 200 or 1,000
// processors (volume and pan in turn, every tenth driven by a host parameter), while a saving
// thread of normal priority takes the host's chunk again and again, 20 ms apart, for 6 s or 50,000
// blocks, whichever is longer. The period is 100 µs per 64 frames where the clean circuit keeps up
// with that, and longer where it does not (see the cases below): a block that starts late because
// the one before overran would be counted against whatever it met.
//
// The two threads are pinned to cores of their own: GRIDWELL_BENCH_CORE names the audio thread's
// core and the saving thread's after it (as "13,14"; else the last two cores). Each block is timed
// and counted as one that met a save when a save was under way at any moment of it. The counters
// give the median, 99th and 99.9th percentile of both kinds of block and the differences at the
// median and the 99.9th percentile ("added_p999_us": what a save adds to a block, against the same
// run's blocks that met none), and over the saves the median and the longest of the worst block
// each met.
//
// What a block that meets a save pays, apart:
// - the audio thread's part of the copy of the running state, at the start of one block per save
//   (the values set since the saving thread copied them, and the objects' running state): its
//   own duration ("copy_median_us", "copy_max_us") and the blocks that made it;
// - the other blocks that met the save while the saving thread walked the objects the audio
//   thread works on ("walk_added_p999_us" and "walk_added_median_us": their 99.9th percentile
//   and median against the clean blocks');
// - noise: "no save" marks spans as long as one save, at the same pace, and saves nothing, so its
//   "added" figures are what splitting the blocks into two kinds gives by chance.
//
// Baselines in the same program: "held", the save keeps blocks out from its start to its end, as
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

enum SaveMode : std::int64_t { held = 0, copied = 1, anotherInstance = 2, noSave = 3 };

const char* modeLabel(std::int64_t mode) {
    switch (mode) {
        case held: return "held";
        case copied: return "copied at a boundary";
        case anotherInstance: return "another instance";
        default: return "no save";
    }
}

/// One block that met a save: which save, how long, whether it made the save's copy.
struct MetBlock {
    std::uint64_t save;
    double us;
    bool copy;
};

void BM_BlockThatMeetsASave(benchmark::State& state) {
    const auto frames = static_cast<std::uint32_t>(state.range(1));
    const auto mode = state.range(2);
    const long periodUs = static_cast<long>(state.range(3));
    state.SetLabel(modeLabel(mode));
    ShellHost host, other;
    host.start(48000.0f, static_cast<std::int32_t>(frames));
    benchkit::buildStateCircuit(host, static_cast<int>(state.range(0)));
    ShellHost& saved = mode == anotherInstance ? other : host;
    if (mode == anotherInstance) {
        other.start(48000.0f, static_cast<std::int32_t>(frames));
        benchkit::buildStateCircuit(other, static_cast<int>(state.range(0)));
    }
    const std::shared_ptr<processing::Graph> graph = host.plug().getGraph();
    // Without saves the marked spans last as long as one save of this circuit.
    auto span = std::chrono::milliseconds(1);
    std::int32_t chunkBytes = 0;
    if (mode == noSave) {
        void* data = nullptr;
        const auto begin = SaveClock::now();
        chunkBytes = host.plug().getChunk(&data);
        span = std::max(span, std::chrono::duration_cast<std::chrono::milliseconds>(SaveClock::now() - begin));
    }
    // At least 50,000 blocks (20,000 for the held baseline, whose blocks that meet a save wait for
    // all of it), so that the 99.9th percentile of either kind rests on a few dozen blocks and not
    // on the longest two or three: about a third of the blocks meet no save.
    const long effectivePeriodUs = periodUs > 0 ? periodUs : 100 * static_cast<long>(frames / 64);
    const long blocks = mode == held ? 20000 : 50000;
    const auto runFor = std::max<std::chrono::microseconds>(std::chrono::seconds(6),
                                                            std::chrono::microseconds(blocks * effectivePeriodUs));
    const unsigned audioCore = benchkit::benchCore(0), savingCore = benchkit::benchCore(1);
    bool realTime = false;
    std::size_t saves = 0;
    double saveMedian = 0.0;

    for (auto _ : state) {
        std::atomic<std::uint64_t> saving{0};  // odd while a save is under way
        std::atomic<bool> stop{false};
        std::vector<double> met, clean, saveTimes, copyTimes;
        std::vector<MetBlock> metBlocks;
        met.reserve(200000);
        clean.reserve(200000);
        metBlocks.reserve(200000);
        copyTimes.reserve(20000);
        std::thread audio([&] {
            benchkit::pinTo(audioCore);
            realTime = benchkit::makeRealTime();
            benchkit::HostBuffers io(frames);
            benchkit::BlockClock clock(frames, periodUs);
            while (!stop.load(std::memory_order_relaxed)) {
                clock.waitForNextBlock();
                const std::uint64_t before = saving.load(std::memory_order_seq_cst);
                const std::uint64_t capturesBefore = graph->getBlockCaptures();
                const auto begin = SaveClock::now();
                host.process(io.in, io.out, static_cast<std::int32_t>(frames));
                const auto end = SaveClock::now();
                const std::uint64_t after = saving.load(std::memory_order_seq_cst);
                const bool copy = graph->getBlockCaptures() != capturesBefore;
                const double us = std::chrono::duration<double, std::micro>(end - begin).count();
                if (copy) copyTimes.push_back(static_cast<double>(graph->getLastBlockCaptureNanoseconds()) / 1000.0);
                if (before % 2 == 1 || after != before) {
                    met.push_back(us);
                    // Saves count from 1; a block that began before one met that one.
                    metBlocks.push_back({before % 2 == 1 ? (before + 1) / 2 : before / 2 + 1, us, copy});
                } else {
                    clean.push_back(us);
                }
            }
        });
        std::thread saver([&] {
            benchkit::pinTo(savingCore);
            const auto until = SaveClock::now() + runFor;
            void* data = nullptr;
            while (SaveClock::now() < until) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                saving.fetch_add(1, std::memory_order_seq_cst);
                const auto begin = SaveClock::now();
                if (mode == noSave) {
                    std::this_thread::sleep_for(span);
                } else {
                    // The save joins this thread's session, which keeps blocks out throughout.
                    const auto savedGraph = saved.plug().getGraph();
                    const auto session = mode == held ? savedGraph->getJanitor() : nullptr;
                    if (session) session->holdProcessing();
                    chunkBytes = saved.plug().getChunk(&data);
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
        std::vector<double> walk, copyBlocks;
        for (const MetBlock& block : metBlocks) {
            worst[block.save] = std::max(worst[block.save], block.us);
            (block.copy ? copyBlocks : walk).push_back(block.us);
        }
        std::vector<double> worstPerSave;
        for (const auto& entry : worst) worstPerSave.push_back(entry.second);
        benchkit::reportStall(state, met, clean);
        const double cleanP999 = benchkit::percentile(clean, 0.999);
        state.counters["worst_per_save_us"] = benchkit::percentile(worstPerSave, 0.5);
        state.counters["worst_per_save_max_us"] = benchkit::percentile(worstPerSave, 1.0);
        state.counters["copy_median_us"] = benchkit::percentile(copyTimes, 0.5);
        state.counters["copy_max_us"] = benchkit::percentile(copyTimes, 1.0);
        state.counters["copy_block_median_us"] = benchkit::percentile(copyBlocks, 0.5);
        state.counters["copy_block_max_us"] = benchkit::percentile(copyBlocks, 1.0);
        state.counters["added_median_us"] = benchkit::percentile(met, 0.5) - benchkit::percentile(clean, 0.5);
        state.counters["walk_added_p999_us"] = benchkit::percentile(walk, 0.999) - cleanP999;
        state.counters["walk_added_median_us"] = benchkit::percentile(walk, 0.5) - benchkit::percentile(clean, 0.5);
    }
    state.counters["saves"] = static_cast<double>(saves);
    state.counters["save_median_ms"] = saveMedian;
    state.counters["chunk_kb"] = static_cast<double>(chunkBytes) / 1024.0;
    state.counters["period_us"] = static_cast<double>(effectivePeriodUs);
    state.counters["realtime"] = realTime ? 1.0 : 0.0;
}

// Processors, frames, how the save is made (SaveMode), the block period in µs. 200 processors
// keep up with 100 µs per 64 frames (a block takes about 30 µs at 64 frames, 110 µs at 512). 1,000
// processors do not: a block takes about 190 µs at 64 frames and 560 µs at 512 here, with a 99th
// percentile near 330 µs and 800 µs on a quiet machine, so they run at 400 µs and 1,600 µs.
void saveStallCases(benchmark::internal::Benchmark* b) {
    for (const std::int64_t mode : {held, copied, anotherInstance, noSave}) {
        b->Args({200, 64, mode, 100});
        b->Args({1000, 64, mode, 400});
        b->Args({200, 512, mode, 800});
        b->Args({1000, 512, mode, 1600});
    }
}

BENCHMARK(BM_BlockThatMeetsASave)->Apply(saveStallCases)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
