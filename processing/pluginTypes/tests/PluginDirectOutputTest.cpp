// ctest-label: subsystem-5
// A plug-in node that alone feeds the graph's end writes straight into the host's output buffers:
// the host hears the same as through the node's own blocks, also when the host processes in place
// or hands overlapping buffers, for mono plug-ins and for blocks shorter than the block size; a
// second input of the end takes the ordinary road, and the offer of the host's buffers ends with
// the block.
#include <gtest/gtest.h>

#include <vector>

#include "tarsel/dsp/MidiEvents.h"

#include "processing/ProcessorNode.h"
#include "processing/pluginTypes/VST2xImpl.h"
#include "processing/testing/GraphRig.h"

namespace {

using namespace processing::testkit;

std::vector<float> ramp(std::uint32_t n, float scale, float offset = 0.0f) {
    std::vector<float> v(n);
    for (std::uint32_t k = 0; k < n; ++k) v[k] = offset + scale * static_cast<float>(k + 1);
    return v;
}

/// One block through the rig's graph from `in` into `out` (pointers the test chooses).
void runOn(GraphRig& rig, float* in0, float* in1, float* out0, float* out1, std::uint32_t n) {
    float* inputs[2] = {in0, in1};
    float* outputs[2] = {out0, out1};
    processing::Frames input(inputs, n);
    rig.graph->processBlock(&input, outputs, n);
}

TEST(PluginDirectOutput, TheHostHearsTheSameWithSeparateAndInPlaceBuffers) {
    GraphRig rig = makeRig(fixture("gain"));
    ASSERT_TRUE(rig.node);
    rig.node->getParameter(0)->setValue(0.25f);  // gain 0.5
    const auto left = ramp(64, 1.0f), right = ramp(64, -2.0f);

    // Separate buffers.
    std::vector<float> outL(64, 9.0f), outR(64, 9.0f), inL = left, inR = right;
    runOn(rig, inL.data(), inR.data(), outL.data(), outR.data(), 64);
    EXPECT_EQ(outL, ramp(64, 0.5f));
    EXPECT_EQ(outR, ramp(64, -1.0f));
    EXPECT_EQ(inL, left) << "the inputs stay untouched";

    // In place: the host's inputs are its outputs.
    std::vector<float> ioL = left, ioR = right;
    runOn(rig, ioL.data(), ioR.data(), ioL.data(), ioR.data(), 64);
    EXPECT_EQ(ioL, ramp(64, 0.5f));
    EXPECT_EQ(ioR, ramp(64, -1.0f));

    // Crossed: the left output is the right input's memory, shifted by a few samples.
    std::vector<float> shared(80, 0.0f), other(64, 0.0f);
    std::copy(right.begin(), right.end(), shared.begin());
    inL = left;
    runOn(rig, inL.data(), shared.data(), shared.data() + 8, other.data(), 64);
    EXPECT_EQ(std::vector<float>(shared.begin() + 8, shared.begin() + 72), ramp(64, 0.5f));
    EXPECT_EQ(other, ramp(64, -1.0f));
}

TEST(PluginDirectOutput, AShortBlockWritesOnlyItsSamples) {
    GraphRig rig = makeRig(fixture("gain"), 256);
    ASSERT_TRUE(rig.node);
    std::vector<float> inL = ramp(256, 1.0f), inR = ramp(256, 1.0f), outL(256, 7.0f), outR(256, 7.0f);
    runOn(rig, inL.data(), inR.data(), outL.data(), outR.data(), 100);
    EXPECT_EQ(std::vector<float>(outL.begin(), outL.begin() + 100), ramp(100, 1.0f));
    EXPECT_EQ(std::vector<float>(outL.begin() + 100, outL.end()), std::vector<float>(156, 7.0f));
    EXPECT_EQ(std::vector<float>(outR.begin() + 100, outR.end()), std::vector<float>(156, 7.0f));
}

TEST(PluginDirectOutput, AMonoPluginSoundsOnBothChannels) {
    GraphRig rig = makeRig(fixture("synth"));
    ASSERT_TRUE(rig.node);
    tarsel::dsp::DefaultMidiEvents notes;
    const unsigned char noteOn[] = {0x90, 0x3C, 127};
    notes.addEvent({3, 0, noteOn});
    rig.graph->broadcastMidi(&notes);
    std::vector<float> in(64, 0.0f), outL(64, 5.0f), outR(64, 5.0f);
    runOn(rig, in.data(), in.data(), outL.data(), outR.data(), 64);
    EXPECT_EQ(outL, std::vector<float>(64, 1.0f));
    EXPECT_EQ(outR, std::vector<float>(64, 1.0f));
}

TEST(PluginDirectOutput, ASecondInputOfTheEndTakesTheOrdinaryRoad) {
    GraphRig rig = makeRig(fixture("gain"));
    ASSERT_TRUE(rig.node);
    // The start node also feeds the end directly: the end sums the two.
    {
        auto j = rig.graph->getJanitor();
        j->connect(rig.graph->getStartNode(), rig.graph->getEndNode());
    }
    std::vector<float> inL = ramp(64, 1.0f), inR = ramp(64, 1.0f), outL(64, 0.0f), outR(64, 0.0f);
    runOn(rig, inL.data(), inR.data(), outL.data(), outR.data(), 64);
    EXPECT_EQ(outL, ramp(64, 2.0f));
    EXPECT_EQ(outR, ramp(64, 2.0f));
    EXPECT_EQ(rig.node->getOutputNode(0)->getDirectOutputs(), nullptr);
}

TEST(PluginDirectOutput, TheOfferEndsWithTheBlock) {
    GraphRig rig = makeRig(fixture("crasher"));
    ASSERT_TRUE(rig.node);
    std::vector<float> inL = ramp(64, 1.0f), inR = ramp(64, 1.0f), outL(64, 3.0f), outR(64, 3.0f);
    runOn(rig, inL.data(), inR.data(), outL.data(), outR.data(), 64);
    EXPECT_EQ(outL, ramp(64, 1.0f));
    EXPECT_EQ(rig.node->getOutputNode(0)->getDirectOutputs(), nullptr);
    // A failing plug-in leaves silence in the host's buffers, and the offer ends all the same.
    rig.node->getParameter(1)->setValue(0.3f);
    runOn(rig, inL.data(), inR.data(), outL.data(), outR.data(), 64);
    EXPECT_EQ(outL, std::vector<float>(64, 0.0f));
    EXPECT_EQ(outR, std::vector<float>(64, 0.0f));
    EXPECT_EQ(rig.node->getOutputNode(0)->getDirectOutputs(), nullptr);
    // A block too long for the graph fails before anything is offered.
    std::vector<float> big(128, 0.0f);
    EXPECT_ANY_THROW(runOn(rig, big.data(), big.data(), big.data(), big.data(), 128));
    EXPECT_EQ(rig.node->getOutputNode(0)->getDirectOutputs(), nullptr);
}

TEST(PluginDirectOutput, OnlyAPluginThatAddsToItsOutputsGetsThemCleared) {
    // The same fixture called through processReplacing (which writes every channel) and through
    // process (which adds to what the channels hold): the host hears the gain's output either way,
    // whatever its buffers held, block after block.
    for (const bool replacing : {true, false}) {
        GraphRig rig = makeRig(fixture("gain"));
        ASSERT_TRUE(rig.node);
        auto impl = std::dynamic_pointer_cast<gwl::processing::VSTPluginImpl>(rig.node->getImpl());
        ASSERT_TRUE(impl);
        if (!replacing) impl->getEffect()->flags &= ~effFlagsCanReplacing;
        EXPECT_EQ(impl->replacesOutputs(), replacing);
        rig.node->getParameter(0)->setValue(0.25f);  // gain 0.5
        for (int block = 0; block < 3; ++block) {
            std::vector<float> inL = ramp(64, 1.0f), inR = ramp(64, -2.0f), outL(64, 9.0f), outR(64, 9.0f);
            runOn(rig, inL.data(), inR.data(), outL.data(), outR.data(), 64);
            EXPECT_EQ(outL, ramp(64, 0.5f)) << replacing << " block " << block;
            EXPECT_EQ(outR, ramp(64, -1.0f)) << replacing << " block " << block;
            EXPECT_EQ(inL, ramp(64, 1.0f)) << "the inputs stay untouched";
        }
        // Through the node's own blocks (a second input of the end) as well.
        {
            auto j = rig.graph->getJanitor();
            j->connect(rig.graph->getStartNode(), rig.graph->getEndNode());
        }
        std::vector<float> inL = ramp(64, 1.0f), inR = ramp(64, 1.0f), outL(64, 9.0f), outR(64, 9.0f);
        for (int block = 0; block < 2; ++block) {
            runOn(rig, inL.data(), inR.data(), outL.data(), outR.data(), 64);
            EXPECT_EQ(outL, ramp(64, 1.5f)) << replacing << " block " << block;
        }
    }
}

}  // namespace
