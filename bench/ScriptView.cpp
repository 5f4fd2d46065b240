// What the circuit view costs a script, and how steady a script timer ticks.
//
// Lists: the shared circuit of the script-object tests grown to 500 circuit components (volumes
// with their pins, knobs and connections), then gwl.view:getObjects() and gwl.view:getByType("*")
// (each followed by a full collection that takes the new objects back) against walking the
// content pane in C++ (every child cast to a circuit component) and against the collection alone.
// Counters: per_call (seconds per call). Ten repetitions, reported as mean, median and p99.
//
// Adds: gwl.view:add("internal.Volume") 1,200 times into an empty circuit, each add timed on its
// own. Counters: the median add among the first 50 and among the last 50 (milliseconds), their
// ratio (the aim: at most 1.5, an add costs the same in a small and in a large circuit), and the
// circuit components there are at the end.
//
// Connects: 101 gwl.view:connect calls in one script run, from the circuit's entry to a Volume's
// input each, while the instance runs blocks of 512 frames at their real pace on an audio thread,
// and without audio in the same run. Counters: the whole run in milliseconds (the aim: at most
// 100 ms with audio), the connections made.
//
// Timer: a script timer of 10 ms whose text calls a C function that stamps the time, 200 ticks,
// alone on the timer service and beside a busy timer of the same service (every 7 ms a tick that
// works 3 ms). Counters: the jitter (interval minus 10 ms) of the ticks in microseconds, median and
// p99, and the mean interval.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <lua5.2/lua.hpp>

#include "bench/Percentiles.h"
#include "bench/RealTimeThreads.h"
#include "gui/GwlComponentFactory.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlComponent.h"
#include "gui/components/GwlProcessorNode.h"
#include "platform/vst2/Vst2Abi.h"
#include "scripts/ScriptTimerService.h"
#include "scripts/objects/LuaGwlView.h"
#include "scripts/objects/LuaTimer.h"
#include "scripts/testing/ScriptObjectRig.h"
#include "tarsel/com/AsyncTimer.h"
#include "tarsel/lua/LuaExecution.h"
#include "tarsel/lua/LuaState.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t componentCount = 500;

std::size_t circuitComponents(const std::shared_ptr<gwl::gui::components::GwlCircuidView>& view) {
    std::size_t n = 0;
    for (const auto& reference : view->getContentPane()->getComponents())
        if (std::dynamic_pointer_cast<gwl::gui::components::GwlComponent>(reference.lock())) ++n;
    return n;
}

/// The shared circuit grown to `components` circuit components, with gwl.view over it.
struct ViewBenchRig {
    gwl::scripts::testkit::ScriptObjectRig rig;

    explicit ViewBenchRig(std::size_t components = componentCount) {
        const auto view = rig.circuit.view();
        auto& factory = gwl::gui::components::GwlComponentFactory::instance(view);
        while (circuitComponents(view) < components) {
            auto node = std::dynamic_pointer_cast<gwl::gui::components::GwlProcessorNode>(
                factory.getProcessorCreator("internal.Volume")(view));
            rig.circuit.control()->addProcessor(view, node);
        }
        const std::shared_ptr<void> held = rig.context().lockProvider();
        tarsel::lua::runProtected(rig.L(), [view](lua_State* L) {
            lua_getglobal(L, "gwl");
            gwl::scripts::objects::LuaGwlView::create(L, [view] { return view; });
            lua_setfield(L, -2, "view");
            lua_pop(L, 1);
        });
    }

    void run(const std::string& text) { rig.run(text); }
};

void runScript(benchmark::State& state, const std::string& text) {
    ViewBenchRig bench;
    bench.run("benchBody = function() " + text + " end");
    bench.run("benchBody()");
    for (auto _ : state) bench.run("benchBody()");
    state.counters["per_call"] =
        benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_WalkContentPaneInCpp(benchmark::State& state) {
    ViewBenchRig bench;
    const auto view = bench.rig.circuit.view();
    for (auto _ : state) benchmark::DoNotOptimize(circuitComponents(view));
    state.counters["per_call"] =
        benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
void BM_FullCollectionAlone(benchmark::State& state) { runScript(state, "collectgarbage()"); }
void BM_GetObjectsOf500(benchmark::State& state) {
    runScript(state, "local t = gwl.view:getObjects() t = nil collectgarbage()");
}
void BM_GetByTypeStarOf500(benchmark::State& state) {
    runScript(state, "local t = gwl.view:getByType('*') t = nil collectgarbage()");
}

void BM_ViewAddUpTo1200(benchmark::State& state) {
    constexpr int adds = 1'200, window = 50;
    std::vector<double> ms;
    std::size_t components = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ViewBenchRig bench(0);
        ms.clear();
        state.ResumeTiming();
        for (int i = 0; i < adds; ++i) {
            const auto begin = Clock::now();
            bench.run("gwl.view:add('internal.Volume')");
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
        }
        state.PauseTiming();
        components = circuitComponents(bench.rig.circuit.view());
        state.ResumeTiming();
    }
    const std::vector<double> first(ms.begin(), ms.begin() + window), last(ms.end() - window, ms.end());
    const double early = benchkit::percentile(first, 0.5), late = benchkit::percentile(last, 0.5);
    state.counters["first_add_ms"] = early;
    state.counters["last_add_ms"] = late;
    state.counters["last_over_first"] = early > 0 ? late / early : 0.0;
    state.counters["components"] = static_cast<double>(components);
}

/// 101 gwl.view:connect calls from the entry to a Volume's input each (the Volumes' outputs lead to
/// the exit), one script run, with the instance's blocks of 512 frames at their real pace at 48 kHz
/// (one every 10.7 ms) on an audio thread of their own, and without audio in the same run. Each
/// connect is an edit session of its own, as the controller makes it. Counters: the whole run
/// (milliseconds), the connections made, and the blocks run during it that were not silent.
void BM_ViewConnectsWhileAudioRuns(benchmark::State& state) {
    constexpr int connects = 101;
    constexpr std::int32_t frames = 512;
    const bool audioRuns = state.range(0) != 0;
    state.SetLabel(audioRuns ? "with audio" : "without audio");
    std::vector<double> totals;
    double made = 0;
    bool realTime = false;
    std::atomic<int> heard{0};
    for (auto _ : state) {
        state.PauseTiming();
        ViewBenchRig bench(0);
        auto& host = bench.rig.circuit.rig.host;
        host.dispatch(effMainsChanged, 0, 0);
        host.dispatch(effSetSampleRate, 0, 0, nullptr, 48000.0f);
        host.dispatch(effSetBlockSize, 0, frames);
        host.dispatch(effMainsChanged, 0, 1);
        bench.rig.circuit.control()->createEntryAndExit(bench.rig.circuit.view());
        // Each Volume's output leads to the exit already, so that each connect brings one more
        // into the order the blocks run.
        const std::string count = std::to_string(connects);
        bench.run("entry, exit = gwl.view:getEntry(), gwl.view:getExit() inputs = {} for i = 1, " + count +
                  " do local volume = gwl.view:add('internal.Volume') inputs[i] = volume:getInputs()[1] "
                  "assert(gwl.view:connect(volume:getOutputs()[1], exit)) end made = 0");
        std::atomic<bool> stop{false}, running{false}, timing{false};
        std::thread audio;
        if (audioRuns) {
            audio = std::thread([&] {
                benchkit::pinTo(benchkit::benchCore(0));
                realTime = benchkit::makeRealTime();
                std::vector<float> in(2 * frames, 0.25f), out(2 * frames);
                float* inputs[2] = {in.data(), in.data() + frames};
                float* outputs[2] = {out.data(), out.data() + frames};
                benchkit::BlockClock clock(frames, 1'000'000L * frames / 48'000);
                while (!stop.load(std::memory_order_relaxed)) {
                    host.process(inputs, outputs, frames);
                    if (timing.load() && out[frames - 1] != 0.0f) heard.fetch_add(1);
                    running.store(true);
                    clock.waitForNextBlock();
                }
            });
            while (!running.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        state.ResumeTiming();
        timing.store(true);
        const auto begin = Clock::now();
        bench.run("for i = 1, #inputs do if gwl.view:connect(entry, inputs[i]) then made = made + 1 end end");
        totals.push_back(std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
        state.PauseTiming();
        timing.store(false);
        stop.store(true);
        if (audio.joinable()) audio.join();
        lua_State* L = bench.rig.L();
        {
            const std::shared_ptr<void> held = bench.rig.context().lockProvider();
            lua_getglobal(L, "made");
            made = lua_tonumber(L, -1);
            lua_pop(L, 1);
        }
        state.ResumeTiming();
    }
    state.counters["total_ms"] = benchkit::percentile(totals, 0.5);
    state.counters["connections"] = made;
    state.counters["blocks_heard"] = heard.load() / static_cast<double>(totals.size());
    state.counters["realtime"] = realTime ? 1.0 : 0.0;
}

BENCHMARK(BM_WalkContentPaneInCpp)->Iterations(200)->Apply(benchkit::percentiles);
BENCHMARK(BM_FullCollectionAlone)->Iterations(50)->Apply(benchkit::percentiles);
BENCHMARK(BM_GetObjectsOf500)->Iterations(50)->Apply(benchkit::percentiles);
BENCHMARK(BM_GetByTypeStarOf500)->Iterations(50)->Apply(benchkit::percentiles);
BENCHMARK(BM_ViewAddUpTo1200)->Iterations(1)->Unit(benchmark::kSecond);
// With audio (1), without (0).
BENCHMARK(BM_ViewConnectsWhileAudioRuns)->Arg(1)->Arg(0)->Iterations(3)->Unit(benchmark::kMillisecond);

// ---- the timer ---------------------------------------------------------------------------------

std::mutex stampsMutex;
std::vector<Clock::time_point> stamps;  // guarded by stampsMutex

int stamp(lua_State*) {
    std::lock_guard<std::mutex> guard(stampsMutex);
    stamps.push_back(Clock::now());
    return 0;
}

void timerJitter(benchmark::State& state, bool busyNeighbour) {
    constexpr int ticks = 200;
    constexpr int intervalMs = 10;
    gwl::scripts::testkit::ScriptObjectRig rig;
    // An instance's timers tick on its own service; the benchmark is that instance.
    const auto service = gwl::scripts::ScriptTimerService::create();
    std::shared_ptr<tarsel::com::AsyncTimer> busy;
    if (busyNeighbour) {
        busy = tarsel::com::AsyncTimer::create(7);
        busy->setRepetitions(-1);
        const auto work = std::chrono::milliseconds(3);
        busy->addEventListener([work](void*, const tarsel::com::BoostTimerIIEvent&) {
            const auto until = Clock::now() + work;
            while (Clock::now() < until) {
            }
        });
        busy->start();
    }
    std::vector<double> jitterUs;
    double meanMs = 0;
    for (auto _ : state) {
        {
            std::lock_guard<std::mutex> guard(stampsMutex);
            stamps.clear();
        }
        std::shared_ptr<gwl::scripts::objects::LuaTimer> timer;
        {
            const std::shared_ptr<void> held = rig.context().lockProvider();
            tarsel::lua::runProtected(rig.L(), [&](lua_State* L) {
                lua_pushcfunction(L, stamp);
                lua_setglobal(L, "stamp");
                timer = gwl::scripts::objects::LuaTimer::create(service, rig.luaState(), rig.context().lockProvider,
                                                                "stamp()", intervalMs, ticks);
                lua_setglobal(L, "benchTimer");
            });
        }
        timer->start(nullptr);
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            std::lock_guard<std::mutex> guard(stampsMutex);
            if (stamps.size() >= static_cast<std::size_t>(ticks)) break;
        }
        std::lock_guard<std::mutex> guard(stampsMutex);
        for (std::size_t i = 1; i < stamps.size(); ++i) {
            const double us = std::chrono::duration<double, std::micro>(stamps[i] - stamps[i - 1]).count();
            jitterUs.push_back(us - intervalMs * 1000.0);
        }
        meanMs = std::chrono::duration<double, std::milli>(stamps.back() - stamps.front()).count() /
                 static_cast<double>(stamps.size() - 1);
    }
    if (busy) busy->stop();
    service->shutDown(std::chrono::seconds(1));
    std::sort(jitterUs.begin(), jitterUs.end());
    state.counters["jitter_median_us"] = jitterUs[jitterUs.size() / 2];
    state.counters["jitter_p99_us"] = jitterUs[static_cast<std::size_t>(0.99 * (jitterUs.size() - 1))];
    state.counters["interval_mean_ms"] = meanMs;
}

void BM_ScriptTimer10msAlone(benchmark::State& state) { timerJitter(state, false); }
void BM_ScriptTimer10msBesideABusyTick(benchmark::State& state) { timerJitter(state, true); }

BENCHMARK(BM_ScriptTimer10msAlone)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptTimer10msBesideABusyTick)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
