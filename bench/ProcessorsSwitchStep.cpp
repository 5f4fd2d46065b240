// Cost per sample of the 16-channel switches and steps and of the ADSR trigger at 512 frames,
// beside memcpy baselines measured in the same run on buffers laid out as the processors' blocks
// are (the audio allocator's page colouring, so no 4K aliasing): one stereo block, and sixteen
// stereo blocks (what a 16-channel processor reads or writes at the least).
//
// The input-side processors read 16 input blocks and write one; the output-side ones get the
// input and its 15 copies from the graph's node (that copying is the graph's, and included) and
// scale them in place. "Settled" has one channel at full gain and the rest silent; "fading" has a
// cross-fade running over the whole block; the steps change step about every 100 samples.
// ns per sample = the "ns/sample" counter.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "processing/Frames.h"
#include "processing/ProcessAdapter.h"
#include "processing/concreteAdapter/ADSRTrigger.h"
#include "processing/concreteAdapter/InputStep.h"
#include "processing/concreteAdapter/InputSwitch.h"
#include "processing/concreteAdapter/OutputStep.h"
#include "processing/concreteAdapter/OutputSwitch.h"
#include "processing/testing/HostFakes.h"
#include "processing/testing/TestAdapter.h"

namespace {

using namespace processing;

constexpr std::uint32_t frames = 512;
constexpr int channels = 16;

void perSample(benchmark::State& state) {
    state.counters["ns/sample"] = benchmark::Counter(static_cast<double>(state.iterations()) * frames * 1e-9,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

std::vector<Frames> makeBlocks(int count) {
    std::vector<Frames> blocks;
    blocks.reserve(static_cast<std::size_t>(count));
    for (int b = 0; b < count; ++b) {
        blocks.emplace_back(frames);
        for (std::uint32_t k = 0; k < frames; ++k) {
            blocks.back().getChannel(0)[k] =
                std::sin(0.01f * static_cast<float>(k + 7 * static_cast<std::uint32_t>(b)));
            blocks.back().getChannel(1)[k] = std::cos(0.013f * static_cast<float>(k));
        }
    }
    return blocks;
}

void copyBlock(const Frames& from, Frames& to) {
    std::memcpy(to.getChannel(0), from.getChannel(0), frames * sizeof(float));
    std::memcpy(to.getChannel(1), from.getChannel(1), frames * sizeof(float));
}

void BM_MemcpyOneStereoBlock(benchmark::State& state) {
    auto blocks = makeBlocks(2);
    for (auto _ : state) {
        copyBlock(blocks[0], blocks[1]);
        benchmark::ClobberMemory();
    }
    perSample(state);
}

void BM_Memcpy16StereoBlocks(benchmark::State& state) {
    auto from = makeBlocks(channels), to = makeBlocks(channels);
    for (auto _ : state) {
        for (int c = 0; c < channels; ++c)
            copyBlock(from[static_cast<std::size_t>(c)], to[static_cast<std::size_t>(c)]);
        benchmark::ClobberMemory();
    }
    perSample(state);
}

// The processors keep the host info weakly: it lives as long as the program.
std::shared_ptr<testkit::TestHostInfo> makeHost() {
    static auto host = [] {
        auto h = std::make_shared<testkit::TestHostInfo>();
        h->sampleRate = 48000.0f;
        h->blockSize = frames;
        return h;
    }();
    return host;
}

void activate(ProcessorNode& node, std::uint64_t successors) {
    node.setActive(true);
    node.setOutCount(successors);
    node.setCopyBufferCount(successors > 0 ? successors - 1 : 0);
    node.reserveFrameStack(successors);
}

// A processor with every pin in the processing order, as a graph would run it.
template <class P>
std::shared_ptr<P> inTheOrder(std::shared_ptr<P> processor) {
    activate(*processor->getNode(), processor->getNumOutputNodes());
    for (auto& pin : processor->getInputNodes()) activate(*pin, 1);
    for (auto& pin : processor->getOutputNodes()) activate(*pin, 1);
    // The node's copy buffers get their length on the first block.
    return processor;
}

// Input side: 16 inputs into one output. `change` runs between blocks.
template <class P, class Change>
void runInputSide(benchmark::State& state, std::shared_ptr<P> processor, Change change) {
    auto inputs = makeBlocks(channels);
    int i = 0;
    for (auto _ : state) {
        change(*processor, i++);
        for (int c = 0; c < channels; ++c)
            processor->getInputNode(static_cast<std::uint64_t>(c))
                ->PushAndCopy(&inputs[static_cast<std::size_t>(c)], frames);
        processor->process(frames);
        benchmark::DoNotOptimize(processor->getOutputNode(0)->popFrames());
        benchmark::ClobberMemory();
    }
    perSample(state);
}

// Output side: one input to 16 outputs; the input block is refreshed first (one stereo copy).
template <class P, class Change>
void runOutputSide(benchmark::State& state, std::shared_ptr<P> processor, Change change) {
    auto source = makeBlocks(2);
    int i = 0;
    for (auto _ : state) {
        change(*processor, i++);
        copyBlock(source[0], source[1]);
        processor->getInputNode(0)->PushAndCopy(&source[1], frames);
        processor->process(frames);
        for (int c = 0; c < channels; ++c)
            benchmark::DoNotOptimize(processor->getOutputNode(static_cast<std::uint64_t>(c))->popFrames());
        benchmark::ClobberMemory();
    }
    perSample(state);
}

template <class P>
void settled(P&, int) {}

template <class P>
void fading(P& sw, int i) {
    // A 10 ms fade is 480 samples: a new selection on every block keeps two channels moving.
    sw.setState(static_cast<std::size_t>(i % channels));
}

template <class P>
std::shared_ptr<P> shortSteps(std::shared_ptr<P> processor) {
    for (std::uint64_t k = 0; k < channels; ++k) {
        processor->getParameter(1 + 5 * k)->setValue(0.0f);  // 10 ms, 480 samples
        processor->getParameter(2 + 5 * k)->setValue(0.0001f);
        processor->getParameter(4 + 5 * k)->setValue(0.0001f);
    }
    processor->getStep().reset();
    return processor;
}

void BM_InputSwitch16Settled(benchmark::State& state) {
    runInputSide(state, inTheOrder(makePObject<InputSwitch>(makeHost(), channels)), settled<InputSwitch>);
}
void BM_InputSwitch16Fading(benchmark::State& state) {
    runInputSide(state, inTheOrder(makePObject<InputSwitch>(makeHost(), channels)), fading<InputSwitch>);
}
void BM_OutputSwitch16Settled(benchmark::State& state) {
    runOutputSide(state, inTheOrder(makePObject<OutputSwitch>(makeHost(), channels)), settled<OutputSwitch>);
}
void BM_OutputSwitch16Fading(benchmark::State& state) {
    runOutputSide(state, inTheOrder(makePObject<OutputSwitch>(makeHost(), channels)), fading<OutputSwitch>);
}
void BM_InputStep16(benchmark::State& state) {
    runInputSide(state, inTheOrder(shortSteps(makePObject<InputStep>(makeHost(), channels))), settled<InputStep>);
}
void BM_OutputStep16(benchmark::State& state) {
    runOutputSide(state, inTheOrder(shortSteps(makePObject<OutputStep>(makeHost(), channels))), settled<OutputStep>);
}

void BM_ADSRTrigger(benchmark::State& state) {
    auto trigger = inTheOrder(makePObject<ADSRTrigger>(makeHost()));
    auto source = makeBlocks(2);
    for (auto _ : state) {
        copyBlock(source[0], source[1]);
        trigger->getInputNode(0)->PushAndCopy(&source[1], frames);
        trigger->process(frames);
        benchmark::DoNotOptimize(trigger->getOutputNode(0)->popFrames());
        benchmark::ClobberMemory();
    }
    perSample(state);
}

}  // namespace

BENCHMARK(BM_MemcpyOneStereoBlock);
BENCHMARK(BM_Memcpy16StereoBlocks);
BENCHMARK(BM_InputSwitch16Settled);
BENCHMARK(BM_InputSwitch16Fading);
BENCHMARK(BM_OutputSwitch16Settled);
BENCHMARK(BM_OutputSwitch16Fading);
BENCHMARK(BM_InputStep16);
BENCHMARK(BM_OutputStep16);
BENCHMARK(BM_ADSRTrigger);
