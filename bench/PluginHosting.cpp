// What hosting costs on top of the plug-in itself: a plug-in as a node in a graph (start -> node ->
// end, processing lock, pins, the node's buffers) against the same plug-in loaded by the stand-in
// host and called directly on the host's buffers, at 64, 256 and 512 frames and with the host's
// buffers at three placements (as the graph's own blocks, as neighbouring heap blocks, and off
// their alignment with each output 4 KB after its input; bench/HostBuffers.h), in one run. Batches of
// blocks of either kind alternate, so both see the same machine; the counters give the median and
// the 99th percentile per block of each, their ratio, the heap allocations of the graph's blocks
// after warm-up (a replaced operator new counts them; the figure must be 0), and the cost of the
// graph's road alone (a pass-through adapter in the plug-in's place), which leaves the plug-in
// node's own share.
//
// The plug-ins: the gain fixture (the plug-in costs next to nothing: the figure shows hosting's own
// cost) and Debian's 3-band equaliser (a real plug-in; skipped when dpf-plugins-vst is missing).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <vector>

#include "bench/HostBuffers.h"
#include "bench/Percentiles.h"
#include "platform/host/HostedEffect.h"
#include "processing/Frames.h"
#include "processing/testing/GraphRig.h"
#include "tarsel/com/testing/AllocationCounter.h"

TARSEL_COUNT_OPERATOR_NEW();

namespace {

using namespace processing::testkit;

constexpr int batch = 32;     // blocks per timed batch
constexpr int batches = 400;  // batches of each kind per benchmark iteration

using benchkit::HostBuffers;
using benchkit::PassThrough;
using benchkit::Placement;

void compare(benchmark::State& state, const std::string& path) {
    if (!std::filesystem::exists(path)) {
        state.SkipWithError((path + " is not there").c_str());
        return;
    }
    const auto n = static_cast<std::uint32_t>(state.range(0));
    const auto placement = static_cast<Placement>(state.range(1));
    state.SetLabel(benchkit::placementName(placement));
    GraphRig rig = makeRig(path, static_cast<std::int32_t>(n), 48000.0f);
    std::string error;
    auto direct = gridwell::host::HostedEffect::load(path, error);
    if (!rig.node || !direct) {
        state.SkipWithError(("cannot load " + path + ": " + error).c_str());
        return;
    }
    direct->start(48000.0f, static_cast<std::int32_t>(n));
    HostBuffers graphIo(n, placement), directIo(n, placement);
    processing::Graph& graph = *rig.graph;
    auto graphBlock = [&] {
        processing::Frames input(graphIo.in, n);
        graph.processBlock(&input, graphIo.out, n);
    };
    auto directBlock = [&] { direct->processReplacing(directIo.in, directIo.out, static_cast<std::int32_t>(n)); };
    // The same road with a pass-through adapter in the plug-in's place.
    auto road = processing::Graph::create(rig.host);
    auto pass = processing::makePObject<PassThrough>(rig.host);
    {
        auto j = road->getJanitor();
        j->addProcessAdapter(pass);
        j->connect(road->getStartNode(), pass->getInputNode(0));
        j->connect(pass->getOutputNode(0), road->getEndNode());
    }
    HostBuffers roadIo(n, placement);
    auto roadBlock = [&] {
        processing::Frames input(roadIo.in, n);
        road->processBlock(&input, roadIo.out, n);
    };
    for (int i = 0; i < 200; ++i) {
        graphBlock();
        directBlock();
        roadBlock();
    }

    std::vector<double> graphNs, directNs, roadNs;
    graphNs.reserve(batches);
    directNs.reserve(batches);
    roadNs.reserve(batches);
    long allocations = 0;
    for (auto _ : state) {
        graphNs.clear();
        directNs.clear();
        roadNs.clear();
        for (int b = 0; b < batches; ++b) {
            const long before = tarsel::com::testing::allocationCounter::total();
            auto t0 = std::chrono::steady_clock::now();
            for (int i = 0; i < batch; ++i) graphBlock();
            auto t1 = std::chrono::steady_clock::now();
            allocations += tarsel::com::testing::allocationCounter::total() - before;
            for (int i = 0; i < batch; ++i) directBlock();
            auto t2 = std::chrono::steady_clock::now();
            for (int i = 0; i < batch; ++i) roadBlock();
            auto t3 = std::chrono::steady_clock::now();
            benchmark::ClobberMemory();
            graphNs.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count() / batch);
            directNs.push_back(std::chrono::duration<double, std::nano>(t2 - t1).count() / batch);
            roadNs.push_back(std::chrono::duration<double, std::nano>(t3 - t2).count() / batch);
        }
    }
    const double graphMedian = benchkit::percentile(graphNs, 0.5), directMedian = benchkit::percentile(directNs, 0.5);
    state.counters["graph_ns_median"] = graphMedian;
    state.counters["graph_ns_p99"] = benchkit::percentile(graphNs, 0.99);
    state.counters["direct_ns_median"] = directMedian;
    state.counters["direct_ns_p99"] = benchkit::percentile(directNs, 0.99);
    state.counters["graph_over_direct"] = graphMedian / directMedian;
    state.counters["graph_over_direct_p99"] = state.counters["graph_ns_p99"] / state.counters["direct_ns_p99"];
    // The graph's road (start, pins, end node's aligned sum) with nothing in it, and what is left
    // for the plug-in node itself.
    const double roadMedian = benchkit::percentile(roadNs, 0.5);
    state.counters["road_ns_median"] = roadMedian;
    state.counters["node_own_ns"] = graphMedian - directMedian - roadMedian;
    state.counters["allocs_after_warmup"] = static_cast<double>(allocations);
    // Both roads must have computed the same signal.
    double difference = 0;
    for (int c = 0; c < 2; ++c)
        for (std::uint32_t k = 0; k < n; ++k)
            difference = std::max<double>(difference, std::fabs(graphIo.out[c][k] - directIo.out[c][k]));
    state.counters["max_output_difference"] = difference;
}

void BM_GainFixture(benchmark::State& state) { compare(state, fixture("gain")); }
void BM_Dpf3BandEQ(benchmark::State& state) { compare(state, "/usr/lib/vst/3BandEQ-vst.so"); }

// Arguments: frames, placement of the host's buffers.
BENCHMARK(BM_GainFixture)->ArgsProduct({{64, 256, 512}, {0, 1, 2}})->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Dpf3BandEQ)->ArgsProduct({{64, 256, 512}, {0, 1, 2}})->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
