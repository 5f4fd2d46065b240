// What a Lua plug-in costs per block on the audio thread: a graph (start -> node -> end) whose node
// runs the pass-through script (lcProcess reads both input channels into tables with getChannel
// and writes them back with setChannel), against the same graph with the graph's own pass-through
// adapter in the node's place, and a plain copy of the same stereo block, all in one run at 2x64 and
// 2x512 frames. Batches of the three kinds alternate, so all see the same machine.
//
// Counters: median and 99th percentile per block of each kind, ns per sample (the block's two
// channels) of the script graph and of the graph alone, the heap allocations the script's blocks
// made after warm-up (operator new and malloc replaced and counted; must be 0), the requests of
// the script's Lua memory pool that reached the system allocator after warm-up (must be 0), and
// the Lua memory in use. Garbage collection is included: Lua collects incrementally while the
// script allocates its tables (inside the timed blocks); one full cycle per 32 blocks is forced
// besides and timed on its own.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

#include "bench/HostBuffers.h"
#include "bench/Percentiles.h"
#include "processing/Frames.h"
#include "processing/pluginTypes/LuaImpl.h"
#include "processing/testing/GraphRig.h"
#include "tarsel/com/TimedLock.h"
#include "tarsel/com/testing/AllocationCounter.h"
#include "tarsel/lua/LuaState.h"

TARSEL_COUNT_OPERATOR_NEW();
TARSEL_COUNT_MALLOC();

namespace {

constexpr int batch = 32;
constexpr int batches = 400;

using benchkit::HostBuffers;
using benchkit::PassThrough;

void BM_LuaPassThrough(benchmark::State& state) {
    const auto n = static_cast<std::uint32_t>(state.range(0));
    gwl::processing::registerPluginNodes();
    gwl::processing::registerLuaPlugin();
    auto host = std::make_shared<processing::testkit::TestHost>();
    host->blockSize = static_cast<std::int32_t>(n);
    host->sampleRate = 48000.0f;
    processing::PluginInfo info;
    info.location = std::string(GRIDWELL_SOURCE_DIR) + "/processing/pluginTypes/tests/lua/pass-through.lua";
    info.plugin_type = processing::PluginInfo::Lua;
    auto scriptGraph = processing::Graph::create(host);
    auto node = gwl::processing::ModelFactory::instance().createPlugin(info.getTypeName(), host);
    auto impl = node ? std::dynamic_pointer_cast<gwl::processing::LuaImpl>(node->getImpl()) : nullptr;
    if (!impl || !impl->isValid()) {
        state.SkipWithError("the pass-through script does not load");
        return;
    }
    processing::testkit::wire(*scriptGraph, node);
    auto road = processing::Graph::create(host);
    auto pass = processing::makePObject<PassThrough>(host);
    {
        auto j = road->getJanitor();
        j->addProcessAdapter(pass);
        j->connect(road->getStartNode(), pass->getInputNode(0));
        j->connect(pass->getOutputNode(0), road->getEndNode());
    }
    HostBuffers scriptIo(n), roadIo(n), copyIo(n);
    auto run = [n](processing::Graph& graph, HostBuffers& io) {
        processing::Frames input(io.in, n);
        graph.processBlock(&input, io.out, n);
    };
    auto fullCollection = [&] {
        TARSEL_TIMED_LOCK(lock, impl->getMainLock(), tarsel::com::lockTimeouts::thirtySeconds,
                          tarsel::com::LockFailure::InHouse);
        lua_gc(impl->getLuaState(), LUA_GCCOLLECT, 0);
    };
    auto copyBlock = [&] {
        for (int c = 0; c < 2; ++c) std::memcpy(copyIo.out[c], copyIo.in[c], n * sizeof(float));
        benchmark::ClobberMemory();
    };
    for (int i = 0; i < 500; ++i) {
        run(*scriptGraph, scriptIo);
        run(*road, roadIo);
        copyBlock();
    }
    fullCollection();

    const auto& pool = tarsel::lua::memoryPoolOf(impl->getLuaState());
    const std::uint64_t poolBefore = pool.systemAllocations();
    // Each script and graph block is timed on its own (the 99th percentile is per block); the copy
    // is too short for the clock and is timed per batch; the forced full collection on its own.
    std::vector<double> scriptNs, roadNs, copyNs, collectNs;
    long allocations = 0;
    auto since = [](std::chrono::steady_clock::time_point t) {
        return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t).count();
    };
    for (auto _ : state) {
        scriptNs.clear();
        roadNs.clear();
        copyNs.clear();
        collectNs.clear();
        for (int b = 0; b < batches; ++b) {
            const long before = tarsel::com::testing::allocationCounter::total();
            for (int i = 0; i < batch; ++i) {
                const auto t = std::chrono::steady_clock::now();
                run(*scriptGraph, scriptIo);
                scriptNs.push_back(since(t));
            }
            allocations += tarsel::com::testing::allocationCounter::total() - before;
            const auto tc = std::chrono::steady_clock::now();
            fullCollection();
            collectNs.push_back(since(tc));
            for (int i = 0; i < batch; ++i) {
                const auto t = std::chrono::steady_clock::now();
                run(*road, roadIo);
                roadNs.push_back(since(t));
            }
            const auto t = std::chrono::steady_clock::now();
            for (int i = 0; i < batch; ++i) copyBlock();
            copyNs.push_back(since(t) / batch);
        }
    }
    const double samples = 2.0 * n;
    state.counters["script_ns_median"] = benchkit::percentile(scriptNs, 0.5);
    state.counters["script_ns_p99"] = benchkit::percentile(scriptNs, 0.99);
    state.counters["graph_ns_median"] = benchkit::percentile(roadNs, 0.5);
    state.counters["graph_ns_p99"] = benchkit::percentile(roadNs, 0.99);
    state.counters["copy_ns_median"] = benchkit::percentile(copyNs, 0.5);
    state.counters["copy_ns_p99"] = benchkit::percentile(copyNs, 0.99);
    state.counters["full_gc_ns_median"] = benchkit::percentile(collectNs, 0.5);
    state.counters["script_ns_per_sample"] = benchkit::percentile(scriptNs, 0.5) / samples;
    state.counters["graph_ns_per_sample"] = benchkit::percentile(roadNs, 0.5) / samples;
    state.counters["heap_allocs_after_warmup"] = static_cast<double>(allocations);
    state.counters["lua_pool_system_allocs"] = static_cast<double>(pool.systemAllocations() - poolBefore);
    state.counters["lua_kib_in_use"] = static_cast<double>(pool.bytesInUse()) / 1024.0;
    state.counters["skipped_blocks"] = static_cast<double>(impl->getSkippedBlocks());
    double difference = 0;
    for (int c = 0; c < 2; ++c)
        for (std::uint32_t k = 0; k < n; ++k)
            difference = std::max<double>(difference, std::fabs(scriptIo.out[c][k] - roadIo.out[c][k]));
    state.counters["max_output_difference"] = difference;
}

BENCHMARK(BM_LuaPassThrough)->Arg(64)->Arg(512)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
