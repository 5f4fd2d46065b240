// ctest-label: subsystem-3
// Nothing on the audio path allocates once the first block has run. The heap is counted by a
// replaced operator new, on this thread only, while a test asks for it. This file is a test
// program of its own (its own folder) so that the replacement leaves the sanitizers' checks of
// new and delete in the other test programs alone.
#include <gtest/gtest.h>

#include "processing/concreteAdapter/DCTester.h"
#include "processing/concreteAdapter/MidiProcessor.h"
#include "processing/concreteAdapter/Registration.h"
#include "processing/testing/HostFakes.h"
#include "processing/testing/RoundTrip.h"
#include "processing/testing/GraphKit.h"
#include "tarsel/com/testing/AllocationCounter.h"

TARSEL_COUNT_OPERATOR_NEW();

namespace {

using namespace processing;
using namespace processing::testkit;

using tarsel::com::testing::allocationCounter::countOnThisThread;

// One block through the processor, with nothing but the processor's own work.
void block(ProcessAdapter& adapter, Frames& frames, std::uint32_t n) {
    adapter.getInputNode(0)->PushAndCopy(&frames, n);
    adapter.process(n);
    adapter.getOutputNode(0)->popFrames();
}

TEST(AudioPath, ProcessorsAllocateNothingAfterTheFirstBlock) {
    auto host = std::make_shared<TestHostInfo>();
    host->blockSize = 512;
    const std::pair<const char*, std::shared_ptr<ProcessAdapter>> processors[] = {
        {"Volume", createVolume(host)},
        {"Pan", createPan(host)},
        {"PeakTracker", createPeakTracker(host)},
        {"DCTester", createDCTester(host)},
    };
    Frames frames(512);
    for (std::uint32_t k = 0; k < 512; ++k) frames.getChannel(0)[k] = frames.getChannel(1)[k] = 0.5f;
    for (const auto& [name, processor] : processors) {
        auto parameters = std::dynamic_pointer_cast<parameter::HasParameter>(processor);
        ASSERT_TRUE(parameters);
        processor->getInputNode(0)->setOutCount(1);
        processor->getOutputNode(0)->setOutCount(1);
        block(*processor, frames, 512);  // the first block may size what it needs
        long made = 0;
        for (int i = 0; i < 64; ++i) {
            // Parameter changes between blocks: ramps restart, the delay line moves, the level
            // refreshes its output parameter inside the block.
            parameters->getParameter(0)->setValue(static_cast<float>(i % 3) * 0.25f);
            made += countOnThisThread([&, &node = *processor] { block(node, frames, i % 2 ? 512 : 100); });
        }
        EXPECT_EQ(made, 0) << name;
    }
}

// The processors chained in a graph: start -> Volume -> Pan -> DC tester -> peak tracker -> end,
// with a second path start -> end that the graph lines up with the tester's delay.
TEST(AudioPath, ChainInAGraphAllocatesNothingAfterTheFirstBlock) {
    auto host = std::make_shared<TestHostInfo>();
    host->blockSize = 512;
    auto graph = Graph::create(host);
    std::shared_ptr<ProcessAdapter> chain[] = {createVolume(host), createPan(host), createDCTester(host),
                                               createPeakTracker(host)};
    std::dynamic_pointer_cast<parameter::HasParameter>(chain[2])->getParameter(0)->setValue(0.01f);
    std::shared_ptr<ProcessorNode> from = graph->getStartNode();
    for (auto& p : chain) {
        testkit::addAdapter(*graph, p);
        ASSERT_EQ(testkit::connect(*graph, from, p->getInputNode(0)), 0);
        from = p->getOutputNode(0);
    }
    ASSERT_EQ(testkit::connect(*graph, from, graph->getEndNode()), 0);
    ASSERT_EQ(testkit::connect(*graph, graph->getStartNode(), graph->getEndNode()), 0);
    std::vector<float> inL(512, 0.25f), inR(512, -0.25f), outL(512), outR(512);
    testkit::runBlock(*graph, inL, inR, outL, outR, 512);
    auto volume = std::dynamic_pointer_cast<parameter::HasParameter>(chain[0])->getParameter(0);
    long made = 0;
    for (int i = 0; i < 32; ++i) {
        volume->setValue(i % 2 ? 0.25f : 0.75f);
        made += countOnThisThread([&] { testkit::runBlock(*graph, inL, inR, outL, outR, i % 3 ? 512 : 64); });
    }
    EXPECT_EQ(made, 0);
}

// Host automation may set the gain on the audio thread: the retarget is handed over without the heap.
TEST(AudioPath, VolumeRetargetAllocatesNothing) {
    auto volume = createVolume(std::make_shared<TestHostInfo>());
    auto parameter = std::dynamic_pointer_cast<parameter::HasParameter>(volume)->getParameter(0);
    EXPECT_EQ(countOnThisThread([&] {
                  for (int i = 0; i < 100; ++i) parameter->setValue(i * 0.01f);
              }),
              0);
}

TEST(AudioPath, MidiFilteringAllocatesNothing) {
    auto p = createMidiProcessor(std::make_shared<TestHostInfo>());
    auto midi = std::dynamic_pointer_cast<MidiProcessor>(p);
    midi->getChannelParameter()->setValue(0.0f);
    tarsel::dsp::DefaultMidiEvents events;
    unsigned char bytes[3] = {0xB0, 0x07, 0x00};
    for (int i = 0; i < 256; ++i) {
        bytes[0] = static_cast<unsigned char>(0xB0 | (i % 2));
        bytes[2] = static_cast<unsigned char>(i % 128);
        events.addEvent(tarsel::dsp::MidiEvent{3, i, bytes});
    }
    // From the very first list on.
    long made = countOnThisThread([&] {
        for (int i = 0; i < 8; ++i) midi->processMidiEvents(&events);
    });
    EXPECT_EQ(made, 0);
    EXPECT_EQ(midi->getParameter(8)->getValue(), 126 / 127.0f);
}

}  // namespace
