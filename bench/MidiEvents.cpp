// A host block of 256 MIDI events on its way to a hosted plug-in: shared by an adapter, copied
// through the channel filter, and copied into the plug-in's own event block. Reports the time per
// event and the allocations made after the first block (which sizes the storage).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "tarsel/com/testing/AllocationCounter.h"
#include "tarsel/dsp/MidiEvents.h"
#include "tarsel/dsp/VstMidiEventAdapter.h"
#include "tarsel/dsp/testing/VstEventBlock.h"

TARSEL_COUNT_OPERATOR_NEW();

namespace {

using namespace tarsel::dsp;

constexpr int eventCount = 256;

struct HostBlock : tarsel::dsp::testing::VstEventBlock {
    HostBlock() {
        for (int i = 0; i < eventCount; ++i) {
            add({static_cast<unsigned char>(0x90 | (i % 4)), static_cast<unsigned char>(i % 128), 100},
                i);  // channels 1 to 4
        }
        build();
    }
};

// Host block → shared adapter → channel filter → the plug-in's own event block.
void BM_AdapterFilterAdapter(benchmark::State& state) {
    HostBlock host;
    VstMidiEventAdapter fromHost(host.block);
    DefaultMidiEvents filtered;
    VstMidiEventAdapter toPlugin(static_cast<VstEvents*>(nullptr));
    auto block = [&] {
        VstMidiEventAdapter shared(host.block);
        filtered.copyFromChannel(shared, 0);
        toPlugin.assign(filtered);
        benchmark::DoNotOptimize(toPlugin.getVstEvents());
    };
    block();  // the first block sizes the storage
    const long before = tarsel::com::testing::allocationCounter::total();
    for (int i = 0; i < 1000; ++i) block();
    const long after = tarsel::com::testing::allocationCounter::total();
    for (auto _ : state) {
        block();
    }
    state.counters["allocs_in_1000_blocks_after_first"] = static_cast<double>(after - before);
    state.counters["ns_per_event"] = benchmark::Counter(static_cast<double>(state.iterations()) * eventCount,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AdapterFilterAdapter);

// The deep copy without the filter, for comparison.
void BM_AdapterCopyAdapter(benchmark::State& state) {
    HostBlock host;
    VstMidiEventAdapter fromHost(host.block);
    DefaultMidiEvents copied;
    VstMidiEventAdapter toPlugin(static_cast<VstEvents*>(nullptr));
    auto block = [&] {
        copied.copyFrom(fromHost);
        toPlugin.assign(copied);
        benchmark::DoNotOptimize(toPlugin.getVstEvents());
    };
    block();
    const long before = tarsel::com::testing::allocationCounter::total();
    for (int i = 0; i < 1000; ++i) block();
    const long after = tarsel::com::testing::allocationCounter::total();
    for (auto _ : state) {
        block();
    }
    state.counters["allocs_in_1000_blocks_after_first"] = static_cast<double>(after - before);
    state.counters["ns_per_event"] = benchmark::Counter(static_cast<double>(state.iterations()) * eventCount,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AdapterCopyAdapter);

// Baseline: copying the 256 events of the host block as raw memory (32 bytes each), between two
// buffers of one allocation set apart by an offset that is not a multiple of 4096.
void BM_MemcpyBaseline(benchmark::State& state) {
    constexpr std::size_t bytes = eventCount * sizeof(VstMidiEvent);
    std::vector<unsigned char> arena(2 * bytes + 4096 + 64);
    unsigned char* from = arena.data();
    unsigned char* to = arena.data() + bytes + 64;
    std::memset(from, 0x5A, bytes);
    for (auto _ : state) {
        std::memcpy(to, from, bytes);
        benchmark::ClobberMemory();
    }
    state.counters["ns_per_event"] = benchmark::Counter(static_cast<double>(state.iterations()) * eventCount,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MemcpyBaseline);

}  // namespace
