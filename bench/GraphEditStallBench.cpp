// What an edit costs the audio thread: a real-time audio thread (SCHED_FIFO when the system
// permits it, else a normal thread; both pinned to the last two cores, or together to the one
// GRIDWELL_BENCH_CORE names) wakes for one block of 64
// or 512 frames every 100 µs per 64 frames through a chain of 200 or 1,000 nodes while an editing
// thread of normal priority adds an adapter and wires it in, or removes it again, every 2 ms. Each
// block is timed, lock included, and counted as one that met an edit when an edit was under way at
// any moment of it. The counters give the median and the 99.9th percentile of both kinds of block
// and the difference at the 99.9th percentile: the time an edit adds to a block, against the same
// run's blocks that met none.
//
// The baseline in the same run ("held"): every session keeps blocks out from its opening to the
// end of its close, as all of them did before edits handed a new order over.
//
// BM_ConnectsWhileAudioRuns: what a script's run of 101 connections costs the editing thread, each
// connection its own session as the controller makes it, with blocks of 512 frames at their real
// pace at 48 kHz (one every 10.7 ms) on the real-time audio thread, and without audio in the same
// run: an edit session returns once its order is handed over, without waiting for a block.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "bench/HostBuffers.h"
#include "bench/Percentiles.h"
#include "bench/RealTimeThreads.h"
#include "processing/Graph.h"
#include "processing/Janitor.h"
#include "processing/ProcessAdapter.h"

namespace {

using namespace processing;
using benchkit::PassThrough;
using Clock = std::chrono::steady_clock;

class BenchHost : public IHostInfo {
public:
    explicit BenchHost(std::uint32_t frames) : frames(frames) {}
    float getSampleRate() override { return 48000.0f; }
    std::int32_t getBlockSize() override { return static_cast<std::int32_t>(frames); }
    tarsel::dsp::TimeInfo* getTimeInfo(std::uint32_t) override { return nullptr; }
    boost::signals2::connection addHostIOChangedListener(const HostIOListener&, const std::weak_ptr<void>&) override {
        return {};
    }

private:
    std::uint32_t frames;
};

void BM_BlockThatMeetsAnEdit(benchmark::State& state) {
    const auto frames = static_cast<std::uint32_t>(state.range(1));
    const bool held = state.range(2) == 0;
    state.SetLabel(held ? "held" : "handed over");
    auto host = std::make_shared<BenchHost>(frames);
    auto graph = Graph::create(host);
    std::shared_ptr<ProcessorNode> last = graph->getStartNode();
    {
        auto j = graph->getJanitor();
        for (std::int64_t i = 0; 2 + 3 * i < state.range(0); ++i) {
            auto a = makePObject<PassThrough>(host);
            j->addProcessAdapter(a);
            j->connect(last, a->getInputNode(0));
            last = a->getOutputNode(0);
        }
        j->connect(last, graph->getEndNode());
    }
    const unsigned audioCore = benchkit::benchCore(0), editCore = benchkit::benchCore(1);
    bool realTime = false;

    for (auto _ : state) {
        std::atomic<std::uint64_t> edits{0};  // odd while an edit is under way
        std::atomic<bool> stop{false};
        std::vector<double> met, clean;
        met.reserve(40000);
        clean.reserve(40000);
        std::thread audio([&] {
            benchkit::pinTo(audioCore);
            realTime = benchkit::makeRealTime();
            benchkit::HostBuffers io(frames);
            benchkit::BlockClock clock(frames);
            while (!stop.load(std::memory_order_relaxed)) {
                clock.waitForNextBlock();
                Frames input(io.in, frames);
                const std::uint64_t before = edits.load(std::memory_order_seq_cst);
                const auto begin = Clock::now();
                graph->processBlock(&input, io.out, frames);
                const auto end = Clock::now();
                const std::uint64_t after = edits.load(std::memory_order_seq_cst);
                const double us = std::chrono::duration<double, std::micro>(end - begin).count();
                ((before % 2 == 1 || after != before) ? met : clean).push_back(us);
            }
        });
        std::thread editor([&] {
            benchkit::pinTo(editCore);
            const auto until = Clock::now() + std::chrono::seconds(3);
            std::shared_ptr<PassThrough> added;
            while (Clock::now() < until) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                if (!added) added = makePObject<PassThrough>(host);
                edits.fetch_add(1, std::memory_order_seq_cst);
                {
                    auto j = graph->getJanitor();
                    if (held) j->holdProcessing();
                    if (added->isOwned()) {
                        j->removeProcessAdapter(added);
                    } else {
                        j->addProcessAdapter(added);
                        j->connect(last, added->getInputNode(0));
                        j->connect(added->getOutputNode(0), graph->getEndNode());
                    }
                }
                edits.fetch_add(1, std::memory_order_seq_cst);
                if (!added->isOwned()) added.reset();
            }
            stop.store(true);
        });
        editor.join();
        audio.join();
        benchkit::reportStall(state, met, clean);
    }
    state.counters["realtime"] = realTime ? 1.0 : 0.0;
    state.counters["nodes"] = static_cast<double>(graph->getNumVertices());
}

/// Arguments: frames per block (at 48 kHz), and whether blocks run (1) or not (0).
void BM_ConnectsWhileAudioRuns(benchmark::State& state) {
    const auto frames = static_cast<std::uint32_t>(state.range(0));
    const bool audioRuns = state.range(1) != 0;
    state.SetLabel(audioRuns ? "with audio" : "without audio");
    constexpr int connects = 101;
    auto host = std::make_shared<BenchHost>(frames);
    const unsigned audioCore = benchkit::benchCore(0), editCore = benchkit::benchCore(1);
    std::vector<double> totals;
    bool realTime = false;
    for (auto _ : state) {
        auto graph = Graph::create(host);
        std::vector<std::shared_ptr<PassThrough>> adapters;
        {
            auto j = graph->getJanitor();
            j->connect(graph->getStartNode(), graph->getEndNode());
            for (int i = 0; i < connects; ++i) {
                adapters.push_back(makePObject<PassThrough>(host));
                j->addProcessAdapter(adapters.back());
                j->connect(adapters.back()->getOutputNode(0), graph->getEndNode());
            }
        }
        std::atomic<bool> stop{false};
        std::atomic<bool> running{false};
        std::thread audio;
        if (audioRuns) {
            audio = std::thread([&] {
                benchkit::pinTo(audioCore);
                realTime = benchkit::makeRealTime();
                benchkit::HostBuffers io(frames);
                benchkit::BlockClock clock(frames, 1'000'000L * frames / 48'000);
                while (!stop.load(std::memory_order_relaxed)) {
                    Frames input(io.in, frames);
                    graph->processBlock(&input, io.out, frames);
                    running.store(true);
                    clock.waitForNextBlock();
                }
            });
            while (!running.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        double total = 0.0;
        std::thread editor([&] {
            benchkit::pinTo(editCore);
            const auto begin = Clock::now();
            for (auto& adapter : adapters) {
                auto j = graph->getJanitor();
                j->connect(graph->getStartNode(), adapter->getInputNode(0));
            }
            total = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
        });
        editor.join();
        stop.store(true);
        if (audio.joinable()) audio.join();
        totals.push_back(total);
    }
    state.counters["connects"] = connects;
    state.counters["total_ms"] = benchkit::percentile(totals, 0.5);
    state.counters["realtime"] = realTime ? 1.0 : 0.0;
}

// Nodes, frames, held (0) or handed over (1).
BENCHMARK(BM_BlockThatMeetsAnEdit)
    ->ArgsProduct({{200, 1000}, {64, 512}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConnectsWhileAudioRuns)->Args({512, 1})->Args({512, 0})->Args({4096, 1})->Iterations(5)->UseRealTime();

}  // namespace
