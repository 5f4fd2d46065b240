// Cost of the built-in processors per audio block of 512 frames, beside the copy of one stereo
// block of the same size between buffers laid out as the processors' blocks are (the audio
// allocator's page colouring, so no 4K aliasing). Every iteration first refreshes the block from
// a source block (that copy is the baseline), then runs the processor on it: the figure of a
// processor less the baseline is its own cost. Report ns per sample = time / 512.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "processing/Frames.h"
#include "processing/ProcessAdapter.h"
#include "processing/concreteAdapter/MidiProcessor.h"
#include "processing/concreteAdapter/Registration.h"
#include "processing/parameter/HasParameter.h"
#include "processing/parameter/Parameter.h"
#include "processing/testing/HostFakes.h"
#include "processing/testing/TestAdapter.h"
#include "tarsel/dsp/MidiEvents.h"

namespace {

using namespace processing;

constexpr std::uint32_t frames = 512;

struct Blocks {
    Frames source{frames};
    Frames block{frames};
    Blocks() {
        for (std::uint32_t k = 0; k < frames; ++k) {
            source.getChannel(0)[k] = std::sin(0.01f * static_cast<float>(k));
            source.getChannel(1)[k] = std::cos(0.013f * static_cast<float>(k));
        }
    }
    void refresh() {
        std::memcpy(block.getChannel(0), source.getChannel(0), frames * sizeof(float));
        std::memcpy(block.getChannel(1), source.getChannel(1), frames * sizeof(float));
    }
};

void BM_CopyBaseline(benchmark::State& state) {
    Blocks blocks;
    for (auto _ : state) {
        blocks.refresh();
        benchmark::DoNotOptimize(blocks.block.getChannel(0));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * frames);
}

using Creator = std::shared_ptr<ProcessAdapter> (*)(std::shared_ptr<IHostInfo>);

// `change` runs before every block (a parameter change, or nothing).
template <class Change>
void runProcessor(benchmark::State& state, Creator create, Change change) {
    auto host = std::make_shared<testkit::TestHostInfo>();
    host->sampleRate = 48000.0f;
    host->blockSize = frames;
    std::shared_ptr<ProcessAdapter> processor = create(host);
    auto parameters = std::dynamic_pointer_cast<parameter::HasParameter>(processor);
    processor->getInputNode(0)->setOutCount(1);
    processor->getOutputNode(0)->setOutCount(1);
    Blocks blocks;
    int i = 0;
    for (auto _ : state) {
        change(*parameters->getParameter(0), i++);
        blocks.refresh();
        processor->getInputNode(0)->PushAndCopy(&blocks.block, frames);
        processor->process(frames);
        benchmark::DoNotOptimize(processor->getOutputNode(0)->popFrames());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * frames);
}

void nothing(parameter::Parameter&, int) {}

void BM_VolumeSettled(benchmark::State& state) {
    runProcessor(state, createVolume, [](parameter::Parameter& p, int i) {
        if (i == 0) p.setValue(0.7f);  // one ramp at the start, then a constant gain
    });
}
// A new target every block: 240 of the 512 samples ramp.
void BM_VolumeRamping(benchmark::State& state) {
    runProcessor(state, createVolume, [](parameter::Parameter& p, int i) { p.setValue(i % 2 ? 0.9f : 0.5f); });
}
void BM_Pan(benchmark::State& state) {
    runProcessor(state, createPan, [](parameter::Parameter& p, int i) {
        if (i == 0) p.setValue(0.3f);
    });
}
void BM_PeakTracker(benchmark::State& state) { runProcessor(state, createPeakTracker, nothing); }
void BM_DCTester(benchmark::State& state) {
    runProcessor(state, createDCTester, [](parameter::Parameter& p, int i) {
        if (i == 0) p.setValue(0.1f);  // 3,276 samples
    });
}

// The MIDI processor has no audio: its cost is per event, channel-filtered (a copy) or not.
void BM_MidiProcessorPerEvent(benchmark::State& state) {
    auto processor = createMidiProcessor(std::make_shared<testkit::TestHostInfo>());
    auto midi = std::dynamic_pointer_cast<MidiProcessor>(processor);
    midi->getChannelParameter()->setValue(state.range(0) ? 0.0f : 1.0f);
    tarsel::dsp::DefaultMidiEvents events;
    unsigned char bytes[3];
    for (int i = 0; i < 256; ++i) {
        bytes[0] = static_cast<unsigned char>(i % 3 ? 0xB0 : 0xE0);
        bytes[1] = static_cast<unsigned char>(i % 128);
        bytes[2] = static_cast<unsigned char>((i * 7) % 128);
        events.addEvent(tarsel::dsp::MidiEvent{3, i, bytes});
    }
    for (auto _ : state) midi->processMidiEvents(&events);
    state.SetItemsProcessed(state.iterations() * events.getNumEvents());
}

}  // namespace

BENCHMARK(BM_CopyBaseline);
BENCHMARK(BM_VolumeSettled);
BENCHMARK(BM_VolumeRamping);
BENCHMARK(BM_Pan);
BENCHMARK(BM_PeakTracker);
BENCHMARK(BM_DCTester);
BENCHMARK(BM_MidiProcessorPerEvent)->Arg(0)->Arg(1)->ArgName("filtered");
