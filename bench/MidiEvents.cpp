// A host block of 256 MIDI events on its way to a hosted plug-in: shared by an adapter, copied
// through the channel filter, and copied into the plug-in's own event block. Reports the time per
// event and the allocations made after the first block (which sizes the storage).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "tarsel/dsp/MidiEvents.h"
#include "tarsel/dsp/VstMidiEventAdapter.h"

namespace {
std::atomic<long> allocations{0};
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using namespace tarsel::dsp;

constexpr int eventCount = 256;

struct HostBlock {
    std::vector<VstMidiEvent> events;
    std::vector<std::intptr_t> storage;
    VstEvents* block;

    HostBlock() : events(eventCount), storage(2 + eventCount, 0) {
        block = reinterpret_cast<VstEvents*>(storage.data());
        block->numEvents = eventCount;
        auto** pointers = reinterpret_cast<VstEvent**>(storage.data() + 2);
        for (int i = 0; i < eventCount; ++i) {
            VstMidiEvent& e = events[static_cast<std::size_t>(i)];
            e.type = kVstMidiType;
            e.byteSize = 32;
            e.deltaFrames = i;
            e.midiData[0] = static_cast<char>(0x90 | (i % 4));  // channels 1 to 4
            e.midiData[1] = static_cast<char>(i % 128);
            e.midiData[2] = 100;
            pointers[i] = reinterpret_cast<VstEvent*>(&e);
        }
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
    const long before = allocations.load();
    for (int i = 0; i < 1000; ++i) block();
    const long after = allocations.load();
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
    const long before = allocations.load();
    for (int i = 0; i < 1000; ++i) block();
    const long after = allocations.load();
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
